// Run-length encoded sources, met by pelorin.exe as a Windows user meets
// them. tic.ici is written from its end back to its front, into a file
// marked sparse where the volume allows, so that NTFS keeps the part not
// yet written as a hole rather than filling it with zeros first. Wine on a
// Linux file system keeps holes either way: what it shows is that the
// bytes stay exact and a broken giant file fails at once.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "testing/case_name.h"
#include "testing/child_process.h"
#include "testing/console_texts.h"
#include "testing/failure_report_check.h"
#include "testing/file_bytes.h"
#include "testing/reference_ici.h"
#include "testing/run_length_sources.h"
#include "testing/temp_dir.h"
#include "testing/win32/launched_program.h"
#include "testing/win32/pelorin_exe.h"
#include "testing/win32/program_folder.h"

namespace pelorin {
namespace {

using testing::BrokenGiantRunLengthTga;
using testing::CaseName;
using testing::ConversionScreen;
using testing::IsProgramFailureReport;
using testing::JoinLines;
using testing::LaunchedProgram;
using testing::LaunchOptions;
using testing::PelorinExePath;
using testing::ReadFileBytes;
using testing::ReferenceConversion;
using testing::RunCommandLine;
using testing::RunLengthSource;
using testing::RunLengthSources;
using testing::RunResult;
using testing::WriteFileBytes;

const char kOlderResult[] = "an older tic.ici, which must keep these bytes";

class RunLengthExe : public testing::ProgramFolderTest {};

class RunLengthConversion : public RunLengthExe,
                            public ::testing::WithParamInterface<RunLengthSource> {};

TEST_P(RunLengthConversion, ConvertsToTheExactBytes) {
  const std::string tga = GetParam().tga();
  const std::optional<std::string> expected = ReferenceConversion(tga);
  ASSERT_TRUE(expected);
  WriteFileBytes(In("x.tga"), tga);
  // Longer than the result, which must not keep its end.
  WriteFileBytes(In("tic.ici"), std::string(expected->size() + 7, 'o'));

  RunResult run = RunCommandLine(PelorinExePath(), "pelorin.exe x.tga", "\r\n", InFolder());

  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.out, JoinLines(ConversionScreen("x.tga"), "\r\n"));
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(ReadFileBytes(In("tic.ici")) == *expected);
  EXPECT_EQ(dir_.Names(), (std::vector<std::string>{"tic.ici", "x.tga"}));
}

INSTANTIATE_TEST_SUITE_P(Sources, RunLengthConversion, ::testing::ValuesIn(RunLengthSources()),
                         CaseName());

// A few KiB that promise 12.9 GB: the first band is written near the end of
// the file and the packets run out in the second. On NTFS without the
// sparse mark, that first write waited for 12.9 GB of zeros.
TEST_F(RunLengthExe, ABrokenGiantFileFailsAtOnceAndKeepsTheOlderTicIci) {
  WriteFileBytes(In("x.tga"), BrokenGiantRunLengthTga());
  WriteFileBytes(In("tic.ici"), kOlderResult);
  LaunchedProgram pelorin(PelorinExePath(), "pelorin.exe x.tga", InFolder());

  // A bound against a run that fills the gap, which takes minutes, not a
  // measure of speed.
  ASSERT_TRUE(pelorin.EndsWithin(1000)) << "still running after a second";
  RunResult run = pelorin.Finish();

  EXPECT_EQ(run.exit_status, 1);
  EXPECT_TRUE(IsProgramFailureReport(run.err, "EInOutError", "Read beyond end of file"));
  EXPECT_EQ(ReadFileBytes(In("tic.ici")), kOlderResult);
  EXPECT_EQ(dir_.Names(), (std::vector<std::string>{"tic.ici", "x.tga"}));
}

}  // namespace
}  // namespace pelorin
