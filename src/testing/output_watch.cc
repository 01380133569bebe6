/*
 * Polls a running child until a file shows up in a directory: at most 2000 tries with 5 ms pauses,
 * about ten seconds, stopping early when the child exits. WaitForFileOpenedIn scans the child's
 * /proc/<pid>/fd links for a file directly inside the directory whose name is not among the known
 * ones. WaitForPath checks only that a path exists.
 */
#include "testing/output_watch.h"

#include <dirent.h>
#include <limits.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "testing/file_bytes.h"
#include "testing/real_path.h"

namespace pelorin::testing {

namespace {

constexpr int kTries = 2000;
constexpr std::chrono::milliseconds kPause(5);

// The path of a file that `pid` has open in `directory` under none of the
// `known` names, or "".
std::string FileOpenedIn(int pid, const std::string& directory,
                         const std::set<std::string>& known) {
  const std::string descriptors = "/proc/" + std::to_string(pid) + "/fd";
  std::string found;
  DIR* dir = opendir(descriptors.c_str());
  if (dir == nullptr) return found;
  while (dirent* entry = readdir(dir)) {
    std::string target(PATH_MAX + 64, '\0');
    ssize_t length = readlinkat(dirfd(dir), entry->d_name, target.data(), target.size());
    if (length <= 0) continue;
    target.resize(static_cast<size_t>(length));
    // Only a file directly in the directory counts: for the directory /d, the link /d/x qualifies,
    // while /dx fails here and /d/sub/x fails the slash check below.
    if (target.size() <= directory.size() + 1 ||
        target.compare(0, directory.size(), directory) != 0 || target[directory.size()] != '/')
      continue;
    const std::string name = target.substr(directory.size() + 1);
    if (name.find('/') == std::string::npos && known.count(name) == 0) found = target;
  }
  closedir(dir);
  return found;
}

}  // namespace

std::string WaitForFileOpenedIn(ChildProcess& child, const std::string& directory,
                                const std::set<std::string>& known) {
  // Resolved because descriptor links hold resolved paths, so a directory reached through a
  // symbolic link would otherwise never match.
  const std::string real_directory = RealPath(directory);
  for (int tries = 0; tries < kTries && !child.HasExited(); ++tries) {
    std::string found = FileOpenedIn(child.pid(), real_directory, known);
    if (!found.empty()) return found;
    std::this_thread::sleep_for(kPause);
  }
  return "";
}

bool WaitForPath(ChildProcess& child, const std::string& path) {
  for (int tries = 0; tries < kTries && !child.HasExited(); ++tries) {
    if (PathExists(path)) return true;
    std::this_thread::sleep_for(kPause);
  }
  // Checked once more after the loop, since the child may have made the path just before it
  // exited.
  return PathExists(path);
}

}  // namespace pelorin::testing
