// Memory the built program needs for large BMP pictures: it streams, so a
// 16384 x 16384 picture converts exactly within 16 MiB resident, stored
// bottom-up (read from its last band) and run-length encoded (decoded from
// its first row, written from the back), as testing/measured_run.h
// measures it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "testing/bmp_fixture.h"
#include "testing/case_name.h"
#include "testing/conversion_run.h"
#include "testing/folder_checks.h"
#include "testing/measured_run.h"
#include "testing/temp_dir.h"

namespace pelorin::testing {
namespace {

constexpr char kSource[] = "large.bmp";
constexpr uint32_t kSide = 16384;

// Palette entry i: blue i, green 255 - i, red i ^ 0x5A.
std::vector<uint32_t> Colours() {
  std::vector<uint32_t> colours;
  for (uint32_t i = 0; i < 256; ++i) colours.push_back((i ^ 0x5A) << 16 | (255 - i) << 8 | i);
  return colours;
}

std::string ColourBgra(uint8_t index) {
  return {static_cast<char>(index), static_cast<char>(255 - index), static_cast<char>(index ^ 0x5A),
          '\xFF'};
}

struct LargeCase {
  const char* name;
  uint32_t compression;
  // The index of pixel x of row y, counted from the top: every row
  // differs from its neighbours, and the rows' order shows.
  uint8_t (*index)(uint64_t x, uint64_t y);
};
void PrintTo(const LargeCase& c, std::ostream* out) { *out << c.name; }

const LargeCase kLargeCases[] = {
    {"BottomUp8Bits", kBmpRgb,
     [](uint64_t x, uint64_t y) { return static_cast<uint8_t>(x + 3 * y); }},
    // Runs of 64 pixels, so that the data stays small.
    {"RunLength8Bits", kBmpRle8,
     [](uint64_t x, uint64_t y) { return static_cast<uint8_t>(x / 64 + 5 * y); }},
};

class LargeBmp : public ::testing::TestWithParam<LargeCase> {
 protected:
  void SetUp() override {
    const std::string why_not = WhyMemoryCannotBeMeasured();
    if (!why_not.empty()) GTEST_SKIP() << why_not;
  }

  TempDir dir_;
};

TEST_P(LargeBmp, ConvertsExactlyWithinTheMemoryBound) {
  const LargeCase& c = GetParam();
  BmpSpec spec;
  spec.width = spec.height = kSide;
  spec.bit_count = 8;
  spec.compression = c.compression;
  spec.palette = BmpPalette(Colours());
  // Stored row r is row kSide - 1 - r from the top.
  WriteBmpFile(dir_ / kSource, spec, [&](uint64_t r) {
    std::string row(kSide, '\0');
    for (uint64_t x = 0; x < kSide; ++x) row[x] = static_cast<char>(c.index(x, kSide - 1 - r));
    return row;
  });

  const MeasuredRun measured = ConvertMeasured(dir_, kSource);

  EXPECT_TRUE(Converted(measured.run, kSource));
  EXPECT_GT(measured.peak_bytes, 0u) << "the end of the run was not caught";
  EXPECT_LT(measured.peak_bytes, kMemoryBound);
  EXPECT_TRUE(HoldsIciRows(dir_ / "tic.ici", kSide, kSide, [&](uint64_t y) {
    std::string bgra;
    for (uint64_t x = 0; x < kSide; ++x) bgra += ColourBgra(c.index(x, y));
    return bgra;
  }));
  EXPECT_TRUE(HoldsExactly(dir_.path(), {kSource, "tic.ici"}));
}

INSTANTIATE_TEST_SUITE_P(BmpMemoryE2e, LargeBmp, ::testing::ValuesIn(kLargeCases), CaseName());

}  // namespace
}  // namespace pelorin::testing
