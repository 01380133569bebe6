// Test helper: the built program converting one picture in a folder of its
// own, as a user runs it, and the checks of what such a run shows. POSIX
// only.
#ifndef PELORIN_TESTING_CONVERSION_RUN_H_
#define PELORIN_TESTING_CONVERSION_RUN_H_

#include <gtest/gtest.h>

#include <string>

#include "testing/child_process.h"
#include "testing/temp_dir.h"

namespace pelorin::testing {

// Runs the built program on `source_name` in `dir`, and presses Enter.
RunResult ConvertInFolder(const TempDir& dir, const std::string& source_name);

// Whether `run` converted `source_name`: status 0, the whole conversion
// screen, nothing on standard error.
::testing::AssertionResult Converted(const RunResult& run, const std::string& source_name);

// Whether `run` failed with a `class_name` report of `message` (without its
// full stop): status 1, the screen up to the failure, no "Finished!".
::testing::AssertionResult FailedWith(const RunResult& run, const std::string& source_name,
                                      const std::string& class_name, const std::string& message);

// The same for a message that starts with `prefix` and goes on with a few
// more words of its own.
::testing::AssertionResult FailedWithMessageStarting(const RunResult& run,
                                                     const std::string& source_name,
                                                     const std::string& class_name,
                                                     const std::string& prefix);

}  // namespace pelorin::testing

#endif  // PELORIN_TESTING_CONVERSION_RUN_H_
