// Memory the built program needs for large PNG pictures: it streams, so a
// 16384 x 16384 RGBA picture (1 GiB of pixels) and an interlaced 4096 x 4096
// one convert exactly within 16 MiB resident, and a tiny file that claims a
// huge picture ends, either way, without memory growing
// (testing/measured_run.h).

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "testing/case_name.h"
#include "testing/conversion_run.h"
#include "testing/file_bytes.h"
#include "testing/folder_checks.h"
#include "testing/measured_run.h"
#include "testing/png_fixture.h"
#include "testing/temp_dir.h"

namespace pelorin::testing {
namespace {

constexpr char kSource[] = "large.png";

class PngMemoryE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string why_not = WhyMemoryCannotBeMeasured();
    if (!why_not.empty()) GTEST_SKIP() << why_not;
  }

  TempDir dir_;
};

// A picture whose every pixel says where it is: red and alpha the low and
// high bytes of x, green and blue those of y. Filtered by Sub, its rows are
// the same few differences over and over, so that it deflates fast and
// small.
std::string RgbaRow(uint64_t width, uint64_t y) {
  std::string row(4 * width, '\0');
  for (uint64_t x = 0; x < width; ++x) {
    row[4 * x] = static_cast<char>(x & 0xFF);
    row[4 * x + 1] = static_cast<char>(y & 0xFF);
    row[4 * x + 2] = static_cast<char>(y >> 8);
    row[4 * x + 3] = static_cast<char>(x >> 8);
  }
  return row;
}

std::string AsBgra(std::string rgba) {
  for (size_t at = 0; at + 4 <= rgba.size(); at += 4) std::swap(rgba[at], rgba[at + 2]);
  return rgba;
}

struct LargeCase {
  const char* name;
  uint32_t size;  // width and height
  bool interlaced;
};
void PrintTo(const LargeCase& c, std::ostream* out) { *out << c.name; }

const LargeCase kLargeCases[] = {
    {"Rgba16384", 16384, false},
    {"InterlacedRgba4096", 4096, true},
};

class LargePng : public PngMemoryE2eTest, public ::testing::WithParamInterface<LargeCase> {};

TEST_P(LargePng, ConvertsExactlyWithinTheMemoryBound) {
  const LargeCase& c = GetParam();
  PngSpec spec;
  spec.width = spec.height = c.size;
  spec.interlaced = c.interlaced;
  spec.filters = {kFilterSub};
  WritePngFile(dir_ / kSource, spec, [&](uint64_t y) { return RgbaRow(c.size, y); });

  const MeasuredRun measured = ConvertMeasured(dir_, kSource);

  EXPECT_TRUE(Converted(measured.run, kSource));
  EXPECT_GT(measured.peak_bytes, 0u) << "the end of the run was not caught";
  EXPECT_LT(measured.peak_bytes, kMemoryBound);
  EXPECT_TRUE(HoldsIciRows(dir_ / "tic.ici", c.size, c.size,
                           [&](uint64_t y) { return AsBgra(RgbaRow(c.size, y)); }));
  EXPECT_TRUE(HoldsExactly(dir_.path(), {kSource, "tic.ici"}));
}

INSTANTIATE_TEST_SUITE_P(PngMemoryE2e, LargePng, ::testing::ValuesIn(kLargeCases), CaseName());

// A file of a few hundred bytes whose header claims a huge picture: its
// image data is a few rows of zeros.
struct HugeClaimCase {
  const char* name;
  uint32_t width, height;
  uint8_t colour_type, bit_depth;
  bool interlaced;
};
void PrintTo(const HugeClaimCase& c, std::ostream* out) { *out << c.name; }

constexpr uint32_t kLargest = 0x7FFFFFFF;

const HugeClaimCase kHugeClaimCases[] = {
    {"LargestSquare", kLargest, kLargest, kPngRgba, 16, false},
    {"LargestWidth", kLargest, 1, kPngRgba, 16, false},
    {"LargestWidthInterlaced", kLargest, 2, kPngRgba, 16, true},
    {"LargestHeight", 1, kLargest, kPngGrey, 1, false},
    {"WideAndTall", 65535, kLargest, kPngRgba, 16, false},
    {"WideAndTallInterlaced", 65535, kLargest, kPngRgba, 16, true},
};

using HugeClaim = ::testing::WithParamInterface<HugeClaimCase>;
class HugeClaimPng : public PngMemoryE2eTest, public HugeClaim {};

TEST_P(HugeClaimPng, EndsWithoutMemoryGrowing) {
  const HugeClaimCase& c = GetParam();
  PngSpec spec;
  spec.width = c.width;
  spec.height = c.height;
  spec.colour_type = c.colour_type;
  spec.bit_depth = c.bit_depth;
  spec.interlaced = c.interlaced;
  // Four rows of zeros, no wider than 64 KiB, as image data.
  const std::string zeros(
      4 * (1 + std::min<uint64_t>(PngStoredRowBytes(c.width, c.colour_type, c.bit_depth),
                                  uint64_t{1} << 16)),
      '\0');
  const std::string png =
      kPngFileSignature +
      PngChunk("IHDR", IhdrData(c.width, c.height, c.bit_depth, c.colour_type, c.interlaced)) +
      PngChunk("IDAT", ZlibStream(zeros)) + PngChunk("IEND", "");
  ASSERT_LT(png.size(), 1000u);
  WriteFileBytes(dir_ / kSource, png);
  WriteFileBytes(dir_ / "tic.ici", kOlderResult);

  const MeasuredRun measured = ConvertMeasured(dir_, kSource);

  EXPECT_GT(measured.peak_bytes, 0u) << "the end of the run was not caught";
  EXPECT_LT(measured.peak_bytes, kMemoryBound);
  // Such a file cannot convert: its data ends long before its last row.
  // Whether it fails as corrupt, as short or for want of memory is the
  // program's choice.
  EXPECT_TRUE(
      FailedWithMessageStarting(measured.run, kSource, "EInvalidGraphic", "Corrupt PNG image: ") ||
      FailedWith(measured.run, kSource, "EInOutError", "Read beyond end of file") ||
      FailedWith(measured.run, kSource, "EOutOfMemory", "Out of memory"))
      << measured.run.err;
  EXPECT_TRUE(KeepsTheOlderResult(dir_.path()));
  EXPECT_TRUE(HoldsExactly(dir_.path(), {kSource, "tic.ici"}));
}

INSTANTIATE_TEST_SUITE_P(PngMemoryE2e, HugeClaimPng, ::testing::ValuesIn(kHugeClaimCases),
                         CaseName());

}  // namespace
}  // namespace pelorin::testing
