// Run-length encoded sources on Linux, beyond what
// pelorin_rle_output_e2e_test.cc shows on both systems: each converts to
// the exact bytes with the output made under a temporary name too
// (testing/output_naming.h; the unnamed file is what a plain run makes), and
// a broken giant file fails having written about one band, with the output
// made either way.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "testing/case_name.h"
#include "testing/child_process.h"
#include "testing/conversion_run.h"
#include "testing/file_bytes.h"
#include "testing/folder_checks.h"
#include "testing/output_naming.h"
#include "testing/process_io.h"
#include "testing/reference_ici.h"
#include "testing/run_length_sources.h"
#include "testing/temp_dir.h"

namespace pelorin::testing {
namespace {

const char kSource[] = "source.tga";

class NamedRunLengthConversion : public ::testing::TestWithParam<RunLengthSource> {
 protected:
  void SetUp() override { SkipUnlessPossible(kNamed); }

  TempDir dir_;
};

TEST_P(NamedRunLengthConversion, ConvertsToTheExactBytes) {
  const std::string tga = GetParam().tga();
  const std::optional<std::string> expected = ReferenceConversion(tga);
  ASSERT_TRUE(expected);
  WriteFileBytes(dir_ / kSource, tga);
  // Longer than the result, which must not keep its end.
  WriteFileBytes(dir_ / "tic.ici", std::string(expected->size() + 7, 'o'));

  const RunResult result =
      RunProgram({PELORIN_EXECUTABLE, kSource}, OptionsFor(kNamed, dir_.path()));

  EXPECT_TRUE(Converted(result, kSource));
  EXPECT_TRUE(ReadFileBytes(dir_ / "tic.ici") == *expected);
  EXPECT_TRUE(HoldsExactly(dir_.path(), {kSource, "tic.ici"}));
}

INSTANTIATE_TEST_SUITE_P(Sources, NamedRunLengthConversion, ::testing::ValuesIn(RunLengthSources()),
                         CaseName());

// A few KiB that promise 12.9 GB: the first band is written near the end of
// the file, the packets run out in the second, and the run fails at once,
// having written about the one band. Both counts of /proc/<pid>/io are
// held to that: "wchar" would show zeros the program wrote into the gap
// itself, "write_bytes" zeros the file system wrote there for it (where the
// temporary directory is on a disk; on tmpfs it stays 0).
using BrokenGiantSource = ::testing::TestWithParam<Naming>;

TEST_P(BrokenGiantSource, FailsAtOnceHavingWrittenLittleAndLeavesNothing) {
  SkipUnlessPossible(GetParam());
  if (IsSkipped()) return;
  TempDir dir;
  WriteFileBytes(dir / kSource, BrokenGiantRunLengthTga());
  ChildProcess child({PELORIN_EXECUTABLE, kSource}, OptionsFor(GetParam(), dir.path()));

  // A bound against a run that fills the gap, which takes minutes, not a
  // measure of speed.
  const std::optional<WrittenBytes> written = WrittenBytesAtEnd(child, std::chrono::seconds(1));
  ASSERT_TRUE(written) << "still running after a second, or /proc/" << child.pid()
                       << "/io could not be read";
  RunResult result = child.Finish("");

  EXPECT_TRUE(FailedWithReport(result, "EInOutError", "Read beyond end of file"));
  EXPECT_LT(written->handed, uint64_t{2} << 20);
  EXPECT_LT(written->stored, uint64_t{2} << 20);
  EXPECT_TRUE(HoldsExactly(dir.path(), {kSource}));
}

INSTANTIATE_TEST_SUITE_P(Output, BrokenGiantSource, ::testing::Values(kUnnamed, kNamed),
                         CaseName());

}  // namespace
}  // namespace pelorin::testing
