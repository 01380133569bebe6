/*
 * Makes, tests and removes symbolic links for Windows tests, choosing at run time between Linux
 * tools run through Wine and the Windows file API. TheWine looks up Wine's two exports once; each
 * public function checks present() first, and under Wine turns Windows paths into Linux ones with
 * LinuxPath before handing them to ln, test or rm through RunLinux.
 */
#include "testing/win32/symbolic_link.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "platform/win32/wide_text.h"
#include "testing/win32/api_path.h"

namespace pelorin::testing {

namespace {

// Wine's own exports: they run a Linux program and wait for its exit
// status, and give a Windows path's Linux path (allocated on the process
// heap).
using SpawnLinuxProgram = long (*)(char* const argv[], int wait);
using LinuxPathOf = char* (*)(const wchar_t* path);

struct Wine {
  SpawnLinuxProgram spawn = nullptr;
  LinuxPathOf linux_path = nullptr;
  bool present() const { return spawn != nullptr && linux_path != nullptr; }
};

// Looked up only on first call and kept; if either export is absent, both calls fall back to the
// Windows API.
const Wine& TheWine() {
  static const Wine wine = [] {
    Wine found;
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
    if (ntdll == nullptr || kernel32 == nullptr) return found;
    found.spawn = reinterpret_cast<SpawnLinuxProgram>(
        reinterpret_cast<void*>(GetProcAddress(ntdll, "__wine_unix_spawnvp")));
    found.linux_path = reinterpret_cast<LinuxPathOf>(
        reinterpret_cast<void*>(GetProcAddress(kernel32, "wine_get_unix_file_name")));
    return found;
  }();
  return wine;
}

// Returns "" when Wine gives no Linux path; callers treat "" as failure. The returned buffer is
// freed here on the process heap.
std::string LinuxPath(const std::string& windows_path) {
  char* path = TheWine().linux_path(WideFromUtf8(windows_path).c_str());
  if (path == nullptr) return "";
  std::string result = path;
  HeapFree(GetProcessHeap(), 0, path);
  return result;
}

// Runs the Linux program `argv[0]` and returns whether it exited with 0.
bool RunLinux(std::vector<std::string> argv) {
  // argv is taken by value so data() yields writable pointers that stay valid until spawn returns;
  // the trailing nullptr ends the list.
  std::vector<char*> pointers;
  for (std::string& argument : argv) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  return TheWine().spawn(pointers.data(), 1) == 0;
}

// "C:\x" counts by its drive colon, "\\server\x" by its leading pair of backslashes.
bool IsAbsolute(const std::string& path) {
  return (path.size() >= 2 && path[1] == ':') || path.rfind("\\\\", 0) == 0;
}

}  // namespace

bool MakeSymbolicLink(const std::string& link, const std::string& target) {
  if (TheWine().present()) {
    std::string text = target;
    // A relative target is kept relative, with '\' turned to '/', so the link resolves from its
    // own folder.
    if (IsAbsolute(target)) {
      text = LinuxPath(target);
    } else {
      std::replace(text.begin(), text.end(), '\\', '/');
    }
    const std::string linux_link = LinuxPath(link);
    return !text.empty() && !linux_link.empty() &&
           RunLinux({"/bin/ln", "-s", "--", text, linux_link});
  }
  return CreateSymbolicLinkW(ApiPath(link).c_str(), WideFromUtf8(target).c_str(),
                             SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) != 0;
}

bool IsSymbolicLink(const std::string& path) {
  if (TheWine().present()) return RunLinux({"/usr/bin/test", "-L", LinuxPath(path)});
  DWORD attributes = GetFileAttributesW(ApiPath(path).c_str());
  // Any reparse point counts as a link here.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

void RemoveSymbolicLink(const std::string& path) {
  if (TheWine().present()) {
    RunLinux({"/bin/rm", "-f", "--", LinuxPath(path)});
    return;
  }
  DeleteFileW(ApiPath(path).c_str());
}

}  // namespace pelorin::testing
