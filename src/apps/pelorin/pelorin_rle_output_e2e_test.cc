// Run-length encoded sources, met by the built program as a user meets
// them, on Linux and on Windows. They can only be decoded from their first
// stored row, which is the last row of tic.ici, so tic.ici is written from
// its end back to its front, each band at its offset, and the part not yet
// written is a hole in the file (on Windows, in a file marked sparse where
// the volume allows, so that NTFS does not fill it with zeros first; Wine on
// a Linux file system keeps holes either way). What both show: the bytes
// stay exact, and a broken giant file fails at once. How much such a run
// writes, and the output made under a temporary name, are Linux's to show
// (pelorin_linux_rle_output_e2e_test.cc).
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "testing/case_name.h"
#include "testing/conversion_run.h"
#include "testing/file_bytes.h"
#include "testing/folder_checks.h"
#include "testing/reference_ici.h"
#include "testing/run_length_sources.h"
#include "testing/temp_dir.h"

namespace pelorin::testing {
namespace {

const char kSource[] = "source.tga";

class RunLengthConversion : public ::testing::TestWithParam<RunLengthSource> {
 protected:
  TempDir dir_;
};

TEST_P(RunLengthConversion, ConvertsToTheExactBytes) {
  const std::string tga = GetParam().tga();
  const std::optional<std::string> expected = ReferenceConversion(tga);
  ASSERT_TRUE(expected);
  WriteFileBytes(dir_ / kSource, tga);
  // Longer than the result, which must not keep its end.
  WriteFileBytes(dir_ / "tic.ici", std::string(expected->size() + 7, 'o'));

  const RunResult run = ConvertInFolder(dir_, kSource);

  EXPECT_TRUE(Converted(run, kSource));
  EXPECT_TRUE(ReadFileBytes(dir_ / "tic.ici") == *expected);
  EXPECT_TRUE(HoldsExactly(dir_.path(), {kSource, "tic.ici"}));
}

INSTANTIATE_TEST_SUITE_P(Sources, RunLengthConversion, ::testing::ValuesIn(RunLengthSources()),
                         CaseName());

// A few KiB that promise 12.9 GB: the first band is written near the end of
// the file and the packets run out in the second. On NTFS without the
// sparse mark, that first write waited for 12.9 GB of zeros.
TEST(BrokenGiantRunLengthSource, FailsAtOnceAndKeepsTheOlderTicIci) {
  TempDir dir;
  WriteFileBytes(dir / kSource, BrokenGiantRunLengthTga());
  WriteFileBytes(dir / "tic.ici", kOlderResult);

  // A bound against a run that fills the gap, which takes minutes.
  const std::optional<RunResult> run = ConvertInFolderWithin(dir, kSource, std::chrono::seconds(1));

  ASSERT_TRUE(run) << "still running after a second";
  EXPECT_TRUE(FailedWith(*run, kSource, "EInOutError", "Read beyond end of file"));
  EXPECT_TRUE(KeepsTheOlderResult(dir.path()));
  EXPECT_TRUE(HoldsExactly(dir.path(), {kSource, "tic.ici"}));
}

}  // namespace
}  // namespace pelorin::testing
