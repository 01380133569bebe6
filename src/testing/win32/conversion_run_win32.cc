// testing/conversion_run.h on Windows: pelorin.exe started through
// CreateProcessW with the command line Explorer gives a dropped file, its
// name after the program's, quoted when it holds a blank.
#include <stdexcept>
#include <string>

#include "testing/conversion_run.h"
#include "testing/win32/launched_program.h"
#include "testing/win32/pelorin_exe.h"

namespace pelorin::testing {

namespace {

std::string CommandLine(const std::string& source_name) {
  const bool blank = source_name.find_first_of(" \t") != std::string::npos;
  return "pelorin.exe " + (blank ? "\"" + source_name + "\"" : source_name);
}

LaunchOptions InFolder(const TempDir& dir) {
  LaunchOptions options;
  options.working_directory = dir.path();
  return options;
}

}  // namespace

const char kProgramLineBreak[] = "\r\n";

RunResult ConvertInFolder(const TempDir& dir, const std::string& source_name) {
  LaunchedProgram pelorin(PelorinExePath(), CommandLine(source_name), InFolder(dir));
  try {
    pelorin.WriteInput("\r\n");
  } catch (const std::runtime_error&) {
    // A run that fails ends without waiting for Enter, and may have closed
    // its input already: what it left is what counts.
  }
  return pelorin.Finish();
}

std::optional<RunResult> ConvertInFolderWithin(const TempDir& dir, const std::string& source_name,
                                               std::chrono::milliseconds limit) {
  LaunchedProgram pelorin(PelorinExePath(), CommandLine(source_name), InFolder(dir));
  if (!pelorin.EndsWithin(static_cast<unsigned>(limit.count()))) return std::nullopt;
  return pelorin.Finish();
}

}  // namespace pelorin::testing
