// testing/conversion_run.h on POSIX systems: the built program as a shell
// starts it.
#include <chrono>
#include <thread>

#include "testing/conversion_run.h"

namespace pelorin::testing {

namespace {

// Starts the built program for the POSIX tests with a test's folder as its working directory.
// ConvertInFolder gives a line feed as standard input for the wait for Enter.
// ConvertInFolderWithin polls the child every 5 ms until it exits or its deadline passes.
RunOptions InFolder(const TempDir& dir) {
  RunOptions options;
  options.working_directory = dir.path();
  return options;
}

}  // namespace

const char kProgramLineBreak[] = "\n";

RunResult ConvertInFolder(const TempDir& dir, const std::string& source_name) {
  RunOptions options = InFolder(dir);
  options.input = "\n";
  return RunProgram({PELORIN_EXECUTABLE, source_name}, options);
}

std::optional<RunResult> ConvertInFolderWithin(const TempDir& dir, const std::string& source_name,
                                               std::chrono::milliseconds limit) {
  ChildProcess child({PELORIN_EXECUTABLE, source_name}, InFolder(dir));
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!child.HasExited()) {
    if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // No input is given, since a failing run is expected to end without waiting for Enter.
  return child.Finish("");
}

}  // namespace pelorin::testing
