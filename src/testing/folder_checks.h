// Test helpers: what a run of the built program leaves in its folder, on
// Linux and on Windows alike: an older tic.ici that a failure must keep
// byte for byte, and nothing stray beside the files a test expects.
#ifndef PELORIN_TESTING_FOLDER_CHECKS_H_
#define PELORIN_TESTING_FOLDER_CHECKS_H_

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pelorin::testing {

// The bytes of an older tic.ici, put in a folder before a run that must
// keep it: both kinds of line break and bytes that no text holds, so that a
// file rewritten or read back as text shows too.
inline constexpr char kOlderResult[] =
    "an older tic.ici, which must keep these bytes:\r\n\x01\x02\n";

// Whether `folder`'s tic.ici holds exactly kOlderResult.
::testing::AssertionResult KeepsTheOlderResult(const std::string& folder);

// Whether `folder` holds exactly the files and folders `names`, in any
// order: nothing stray is left beside them, such as a temporary file.
::testing::AssertionResult HoldsExactly(const std::string& folder, std::vector<std::string> names);

}  // namespace pelorin::testing

#endif  // PELORIN_TESTING_FOLDER_CHECKS_H_
