/*
 * Compares what a run left in a folder with what a test expects, reporting a mismatch as a gtest
 * assertion result. KeepsTheOlderResult reads tic.ici as bytes and, on a difference, reports only
 * sizes. HoldsExactly compares the folder's names with the expected ones.
 */
#include "testing/folder_checks.h"

#include <algorithm>

#include "testing/file_bytes.h"
#include "testing/temp_dir.h"

namespace pelorin::testing {

::testing::AssertionResult KeepsTheOlderResult(const std::string& folder) {
  const std::string path = folder + "/tic.ici";
  if (!PathExists(path)) return ::testing::AssertionFailure() << "the older tic.ici is gone";
  const std::string bytes = ReadFileBytes(path);
  if (bytes == kOlderResult) return ::testing::AssertionSuccess();
  // Not the bytes themselves, which may be a whole new image.
  return ::testing::AssertionFailure()
         << "tic.ici changed: it holds " << bytes.size() << " bytes, not the older "
         << std::string(kOlderResult).size();
}

::testing::AssertionResult HoldsExactly(const std::string& folder, std::vector<std::string> names) {
  // Sorted so that the order in which a test lists the names does not matter; held is compared
  // exactly as NamesIn returns it.
  std::sort(names.begin(), names.end());
  const std::vector<std::string> held = NamesIn(folder);
  if (held == names) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the folder holds " << ::testing::PrintToString(held)
                                       << ", not " << ::testing::PrintToString(names);
}

}  // namespace pelorin::testing
