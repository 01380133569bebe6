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
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "testing/broken_run_length_tga.h"
#include "testing/case_name.h"
#include "testing/child_process.h"
#include "testing/console_texts.h"
#include "testing/failure_report_check.h"
#include "testing/file_bytes.h"
#include "testing/output_naming.h"
#include "testing/process_io.h"
#include "testing/reference_ici.h"
#include "testing/temp_dir.h"
#include "testing/tga_fixture.h"

namespace pelorin::testing {
namespace {

const char kSource[] = "source.tga";

// Each source spans several bands.
std::string TrueColour32() {
  return MakeTgaFile(VariantFields(10, 32, 700, 400), "",
                     RunLengthPackets(RandomBytes(size_t{4} * 700 * 400, 21), 4));
}

// Long runs of one colour, which cross rows and bands.
std::string TrueColour24InRuns() {
  const size_t pixels = size_t{1000} * 700;
  const std::string colours = RandomBytes(3 * (pixels / 300 + 1), 22);
  std::string stored;
  for (size_t pixel = 0; pixel < pixels; ++pixel) stored += colours.substr(3 * (pixel / 300), 3);
  return MakeTgaFile(VariantFields(10, 24, 1000, 700), "", RunLengthPackets(stored, 3));
}

std::string GreyWithAlpha() {
  return MakeTgaFile(VariantFields(11, 16, 999, 600), "",
                     RunLengthPackets(RandomBytes(size_t{2} * 999 * 600, 23), 2));
}

std::string ColourMapped() {
  TgaFields fields = MappedFields(600, 500, 40, 16);
  fields.image_type = 9;
  std::string indices = RandomBytes(size_t{600} * 500, 24);
  for (char& index : indices) index = static_cast<char>(static_cast<uint8_t>(index) % 40);
  return MakeTgaFile(fields, RandomBytes(2 * 40, 25), RunLengthPackets(indices, 1));
}

struct SourceCase {
  const char* name;
  std::string (*tga)();
};
void PrintTo(const SourceCase& c, std::ostream* out) { *out << c.name; }

const SourceCase kSources[] = {
    {"TrueColour32", TrueColour32},
    {"TrueColour24InRuns", TrueColour24InRuns},
    {"GreyWithAlpha", GreyWithAlpha},
    {"ColourMapped", ColourMapped},
};

class RunLengthSource : public ::testing::TestWithParam<std::tuple<Naming, SourceCase>> {
 protected:
  void SetUp() override { SkipUnlessPossible(std::get<0>(GetParam())); }

  TempDir dir_;
};

TEST_P(RunLengthSource, ConvertsToTheExactBytes) {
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

INSTANTIATE_TEST_SUITE_P(Sources, RunLengthSource,
                         ::testing::Combine(::testing::Values(kUnnamed, kNamed),
                                            ::testing::ValuesIn(kSources)),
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
