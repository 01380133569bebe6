// Test helper: the built program converting one picture in a folder of its
// own, as a user runs it, and the checks of what such a run shows. The same
// on Linux and on Windows, where the program starts as Explorer starts it
// and ends its lines with CR LF: conversion_run_posix.cc and
// win32/conversion_run_win32.cc start it, CMake picks one.
#ifndef PELORIN_TESTING_CONVERSION_RUN_H_
#define PELORIN_TESTING_CONVERSION_RUN_H_

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "testing/child_process.h"
#include "testing/temp_dir.h"

namespace pelorin::testing {

// The line break the built program writes: "\n", or "\r\n" on Windows.
extern const char kProgramLineBreak[];

// What standard output holds once the built program has shown `lines`.
std::string ScreenText(const std::vector<std::string>& lines);

// Runs the built program on `source_name`, a name in `dir` or a path from
// it, with `dir` as the working directory, and presses Enter.
RunResult ConvertInFolder(const TempDir& dir, const std::string& source_name);

// The same for a run that must fail, which ends without waiting for Enter:
// what it left, or nothing when it has not ended within `limit` (it is
// then ended). A bound against a run that does far too much, not a
// measure of speed.
std::optional<RunResult> ConvertInFolderWithin(const TempDir& dir, const std::string& source_name,
                                               std::chrono::milliseconds limit);

// Whether `run` converted `source_name`: status 0, the whole conversion
// screen, nothing on standard error.
::testing::AssertionResult Converted(const RunResult& run, const std::string& source_name);

// Whether `run` ended with status 1 and exactly a `class_name` report of
// `message` (without its full stop) on standard error. Standard output is
// not looked at: for runs whose screen could not be written, or went on
// past the failure.
::testing::AssertionResult FailedWithReport(const RunResult& run, const std::string& class_name,
                                            const std::string& message);

// Whether `run` failed with a `class_name` report of `message`: status 1,
// the screen up to the failure, no "Finished!".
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
