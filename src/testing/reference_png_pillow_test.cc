// The tests' reference PNG decoder against Pillow's, on hand-made files of
// every colour type at 8 bits and less, plain and interlaced, with every
// filter type. Pillow's decoding is a fair oracle there; it is not at 16
// bits, where it clips grey instead of keeping the high byte, so 16-bit
// files are left to the worked values of reference_png_test.cc.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>

#include "testing/case_name.h"
#include "testing/child_process.h"
#include "testing/file_bytes.h"
#include "testing/png_fixture.h"
#include "testing/reference_png.h"
#include "testing/temp_dir.h"
#include "testing/tga_fixture.h"

namespace pelorin::testing {
namespace {

// Decodes the file named by the argument to RGBA on standard output.
const char kPillowDecode[] = R"(
import sys
from PIL import Image
sys.stdout.buffer.write(Image.open(sys.argv[1]).convert("RGBA").tobytes())
)";

struct PillowCase {
  const char* name;
  uint8_t colour_type;
  uint8_t bit_depth;
  // With tRNS: for grey and RGB the first pixel's value as the key, for a
  // palette alphas for half of its entries.
  bool transparency;
};
void PrintTo(const PillowCase& c, std::ostream* out) { *out << c.name; }

const PillowCase kPillowCases[] = {
    {"Grey1", kPngGrey, 1, false},           {"Grey2", kPngGrey, 2, false},
    {"Grey4", kPngGrey, 4, false},           {"Grey8", kPngGrey, 8, false},
    {"GreyKey8", kPngGrey, 8, true},         {"Rgb8", kPngRgb, 8, false},
    {"RgbKey8", kPngRgb, 8, true},           {"Palette1", kPngPalette, 1, false},
    {"Palette2", kPngPalette, 2, true},      {"Palette4", kPngPalette, 4, true},
    {"Palette8", kPngPalette, 8, false},     {"PaletteTrns8", kPngPalette, 8, true},
    {"GreyAlpha8", kPngGreyAlpha, 8, false}, {"Rgba8", kPngRgba, 8, false},
};

struct StorageCase {
  const char* name;
  bool interlaced;
};
void PrintTo(const StorageCase& c, std::ostream* out) { *out << c.name; }

const StorageCase kStorageCases[] = {{"Plain", false}, {"Interlaced", true}};

// Random pixels, 13 x 11 so that Adam7's passes come out uneven, every
// filter type in turn. A palette has an entry for every index, since
// Pillow's colours for the others are its own.
PngSpec RandomSpec(const PillowCase& c, bool interlaced) {
  PngSpec spec;
  spec.width = 13;
  spec.height = 11;
  spec.colour_type = c.colour_type;
  spec.bit_depth = c.bit_depth;
  spec.interlaced = interlaced;
  spec.filters = {kFilterNone, kFilterSub, kFilterUp, kFilterAverage, kFilterPaeth};
  spec.samples = RandomBytes(PngStoredRowBytes(13, c.colour_type, c.bit_depth) * 11,
                             c.colour_type * 100 + c.bit_depth);
  const size_t entries = size_t{1} << c.bit_depth;
  if (c.colour_type == kPngPalette) {
    spec.plte = RandomBytes(3 * entries, 11);
    if (c.transparency) spec.trns = RandomBytes(entries / 2, 12);
  } else if (c.transparency && c.colour_type == kPngGrey) {
    spec.trns = std::string(1, '\0') + spec.samples.substr(0, 1);
  } else if (c.transparency) {
    std::string key;
    for (size_t i = 0; i < 3; ++i) key += std::string(1, '\0') + spec.samples[i];
    spec.trns = key;
  }
  return spec;
}

class ReferencePngPillow : public ::testing::TestWithParam<std::tuple<PillowCase, StorageCase>> {};

TEST_P(ReferencePngPillow, ReadsThePixelsAsPillowDoes) {
  const auto& [c, storage] = GetParam();
  const std::string python = FindProgram("python3");
  if (python.empty() || RunProgram({python, "-c", "import PIL"}).exit_status != 0)
    GTEST_SKIP() << "Pillow (python3-pil) is not installed";
  TempDir dir;
  const std::string png = MakePng(RandomSpec(c, storage.interlaced));
  WriteFileBytes(dir / "made.png", png);

  const RunResult run = RunProgram({python, "-c", kPillowDecode, dir / "made.png"});
  ASSERT_EQ(run.exit_status, 0) << run.err;
  std::string bgra = run.out;
  for (size_t i = 0; i + 4 <= bgra.size(); i += 4) std::swap(bgra[i], bgra[i + 2]);

  const std::optional<ReferencePngImage> image = ReferencePngDecode(png);
  ASSERT_TRUE(image);
  ASSERT_EQ(image->bgra.size(), bgra.size());
  EXPECT_TRUE(image->bgra == bgra);
}

INSTANTIATE_TEST_SUITE_P(Files, ReferencePngPillow,
                         ::testing::Combine(::testing::ValuesIn(kPillowCases),
                                            ::testing::ValuesIn(kStorageCases)),
                         CaseName());

}  // namespace
}  // namespace pelorin::testing
