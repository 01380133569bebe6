// Run-length encoded sources, met by the built program as a user meets
// them. They can only be decoded from their first stored row, which is the
// last row of tic.ici, so tic.ici is written from its end back to its front,
// each band at its offset, and the part not yet written is a hole in the
// file. Each case runs with the output both unnamed and named
// (testing/output_naming.h).

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "testing/case_name.h"
#include "testing/child_process.h"
#include "testing/console_texts.h"
#include "testing/failure_report_check.h"
#include "testing/file_bytes.h"
#include "testing/output_naming.h"
#include "testing/process_io.h"
#include "testing/reference_ici.h"
#include "testing/run_length_sources.h"
#include "testing/temp_dir.h"

namespace pelorin::testing {
namespace {

const char kSource[] = "source.tga";

class RunLengthConversion : public ::testing::TestWithParam<std::tuple<Naming, RunLengthSource>> {
 protected:
  void SetUp() override { SkipUnlessPossible(std::get<0>(GetParam())); }

  TempDir dir_;
};

TEST_P(RunLengthConversion, ConvertsToTheExactBytes) {
  const auto& [naming, source] = GetParam();
  const std::string tga = source.tga();
  const std::optional<std::string> expected = ReferenceConversion(tga);
  ASSERT_TRUE(expected);
  WriteFileBytes(dir_ / kSource, tga);
  // Longer than the result, which must not keep its end.
  WriteFileBytes(dir_ / "tic.ici", std::string(expected->size() + 7, 'o'));

  RunResult result = RunProgram({PELORIN_EXECUTABLE, kSource}, OptionsFor(naming, dir_.path()));

  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.out, JoinLines(ConversionScreen(kSource), "\n"));
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(ReadFileBytes(dir_ / "tic.ici") == *expected);
  EXPECT_EQ(dir_.Names(), (std::vector<std::string>{kSource, "tic.ici"}));
}

INSTANTIATE_TEST_SUITE_P(Sources, RunLengthConversion,
                         ::testing::Combine(::testing::Values(kUnnamed, kNamed),
                                            ::testing::ValuesIn(RunLengthSources())),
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

  EXPECT_EQ(result.exit_status, 1);
  EXPECT_TRUE(IsProgramFailureReport(result.err, "EInOutError", "Read beyond end of file"));
  EXPECT_LT(written->handed, uint64_t{2} << 20);
  EXPECT_LT(written->stored, uint64_t{2} << 20);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{kSource});
}

INSTANTIATE_TEST_SUITE_P(Output, BrokenGiantSource, ::testing::Values(kUnnamed, kNamed),
                         CaseName());

}  // namespace
}  // namespace pelorin::testing
