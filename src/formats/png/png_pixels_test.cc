/*
 * Checks how stored PNG pixels widen to blue, green, red and alpha. Each case builds a form with
 * PngPixelForm, adds a transparent key when tRNS would give one, widens `count` stored pixels
 * through WidenPixels and compares the result with the expected BGRA bytes. Two further tests
 * cover MakePngPalette's alpha and its pixels past PLTE, and the row sizes StoredBytes gives for
 * packed and wide pixels.
 */
#include "formats/png/png_pixels.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "ici/row_encoder.h"
#include "testing/bytes.h"
#include "testing/case_name.h"

namespace pelorin {
namespace {

using testing::Bytes;
using testing::CaseName;

PixelForm FormOf(PngColourType colour_type, uint8_t bit_depth) {
  return PngPixelForm(colour_type, bit_depth);
}

// Sets the key the way PngSource::Start fills it from tRNS: a grey key in key[0], an RGB key as
// red, green, blue. Each sample is at the file's own bit depth.
PixelForm Keyed(PixelForm form, uint16_t a, uint16_t b = 0, uint16_t c = 0) {
  form.has_key = true;
  form.key[0] = a;
  form.key[1] = b;
  form.key[2] = c;
  return form;
}

std::string Widen(const PixelForm& form, const std::string& stored, size_t count) {
  // Four output bytes a pixel; WidenPixels fills them for `count` pixels.
  std::string bgra(4 * count, '\0');
  WidenPixels(form, reinterpret_cast<const uint8_t*>(stored.data()), count,
              reinterpret_cast<uint8_t*>(bgra.data()));
  return bgra;
}

struct WideningCase {
  const char* name;
  PixelForm format;
  std::string stored;
  size_t count;
  std::string bgra;
};
void PrintTo(const WideningCase& c, std::ostream* out) { *out << c.name; }

// Worked cases: in Grey2BitsTimes85 the byte 1B packs 00 01 10 11, giving 0, 85, 170 and 255. In
// Grey4BitsKeyAtItsOwnDepth the key C matches the second 4-bit pixel before it widens to CC. In
// Rgb16 only the high bytes 12, 56 and 9A remain, in reverse.
const WideningCase kWideningCases[] = {
    {"Grey1BitRepeatsItsBit", FormOf(PngColourType::kGrey, 1), Bytes({0xA0}), 3,
     Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})},
    {"Grey2BitsTimes85", FormOf(PngColourType::kGrey, 2), Bytes({0x1B}), 4,
     Bytes({0, 0, 0, 0xFF, 85, 85, 85, 0xFF, 170, 170, 170, 0xFF, 255, 255, 255, 0xFF})},
    {"Grey4BitsTimes17", FormOf(PngColourType::kGrey, 4), Bytes({0x3C}), 2,
     Bytes({0x33, 0x33, 0x33, 0xFF, 0xCC, 0xCC, 0xCC, 0xFF})},
    {"Grey4BitsKeyAtItsOwnDepth", Keyed(FormOf(PngColourType::kGrey, 4), 0xC), Bytes({0x3C}), 2,
     Bytes({0x33, 0x33, 0x33, 0xFF, 0xCC, 0xCC, 0xCC, 0})},
    {"Grey8", FormOf(PngColourType::kGrey, 8), Bytes({0x12, 0xFE}), 2,
     Bytes({0x12, 0x12, 0x12, 0xFF, 0xFE, 0xFE, 0xFE, 0xFF})},
    // The key picks one 16-bit value, not every value with its high byte.
    {"Grey16KeepsTheHighByteAndMatchesTheWholeKey", Keyed(FormOf(PngColourType::kGrey, 16), 0x1234),
     Bytes({0x12, 0x34, 0x12, 0x35}), 2, Bytes({0x12, 0x12, 0x12, 0, 0x12, 0x12, 0x12, 0xFF})},
    {"Rgb8", FormOf(PngColourType::kRgb, 8), Bytes({0x10, 0x20, 0x30, 0xFF, 0x00, 0x80}), 2,
     Bytes({0x30, 0x20, 0x10, 0xFF, 0x80, 0x00, 0xFF, 0xFF})},
    {"Rgb8Keyed", Keyed(FormOf(PngColourType::kRgb, 8), 0x10, 0x20, 0x30),
     Bytes({0x10, 0x20, 0x30, 0x10, 0x20, 0x31}), 2,
     Bytes({0x30, 0x20, 0x10, 0, 0x31, 0x20, 0x10, 0xFF})},
    {"Rgb16", FormOf(PngColourType::kRgb, 16), Bytes({0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}), 1,
     Bytes({0x9A, 0x56, 0x12, 0xFF})},
    {"Rgb16KeyedOnAllSixBytes", Keyed(FormOf(PngColourType::kRgb, 16), 0x1234, 0x5678, 0x9ABC),
     Bytes({0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBD}), 2,
     Bytes({0x9A, 0x56, 0x12, 0, 0x9A, 0x56, 0x12, 0xFF})},
    {"GreyAlpha8", FormOf(PngColourType::kGreyAlpha, 8), Bytes({0x40, 0x80}), 1,
     Bytes({0x40, 0x40, 0x40, 0x80})},
    {"GreyAlpha16", FormOf(PngColourType::kGreyAlpha, 16), Bytes({0x40, 0xFF, 0x80, 0x01}), 1,
     Bytes({0x40, 0x40, 0x40, 0x80})},
    {"Rgba8", FormOf(PngColourType::kRgba, 8),
     Bytes({0x10, 0x20, 0x30, 0x40, 0xFF, 0x00, 0x01, 0x02}), 2,
     Bytes({0x30, 0x20, 0x10, 0x40, 0x01, 0x00, 0xFF, 0x02})},
    {"Rgba16", FormOf(PngColourType::kRgba, 16),
     Bytes({0x10, 0x01, 0x20, 0x02, 0x30, 0x03, 0x40, 0x04}), 1, Bytes({0x30, 0x20, 0x10, 0x40})},
};

class WidenPngPixelsTest : public ::testing::TestWithParam<WideningCase> {};

TEST_P(WidenPngPixelsTest, FollowsTheRules) {
  const WideningCase& c = GetParam();
  EXPECT_EQ(Widen(c.format, c.stored, c.count), c.bgra);
}

INSTANTIATE_TEST_SUITE_P(Kinds, WidenPngPixelsTest, ::testing::ValuesIn(kWideningCases),
                         CaseName());

TEST(MakePngPaletteTest, TakesAlphaFromTrnsAndGivesOpaqueBlackPastPlte) {
  const uint8_t plte[] = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80, 0x90};
  const uint8_t trns[] = {0x00, 0x7F};  // shorter than PLTE
  // Two tRNS entries for three PLTE entries: index 0 gets alpha 00, index 1 gets 7F, index 2 stays
  // opaque, and index 3, past PLTE, is opaque black.
  const Palette palette = MakePngPalette(plte, 3, trns, 2);
  const PixelForm format = PngPixelForm(PngColourType::kPalette, 2, &palette);
  // Indices 0, 1, 2 and 3 of a 2-bit row: 3 lies past PLTE's three entries.
  EXPECT_EQ(Widen(format, Bytes({0x1B}), 4), Bytes({0x30, 0x20, 0x10, 0x00, 0x60, 0x50, 0x40, 0x7F,
                                                    0x90, 0x80, 0x70, 0xFF, 0, 0, 0, 0xFF}));
}

TEST(PngRowBytesTest, PacksSmallPixelsAndRoundsUpToAWholeByte) {
  // Nine 1-bit pixels take 9 bits and round up to 2 bytes; three 4-bit pixels take 12 bits, also 2
  // bytes.
  EXPECT_EQ(StoredBytes(FormOf(PngColourType::kGrey, 1), 9), 2u);
  EXPECT_EQ(StoredBytes(FormOf(PngColourType::kPalette, 4), 3), 2u);
  EXPECT_EQ(StoredBytes(FormOf(PngColourType::kRgb, 8), 5), 15u);
  // 8 bytes a pixel times 0x7FFFFFFF pixels is beyond 32 bits, so the count must come out whole in
  // 64 bits.
  EXPECT_EQ(StoredBytes(FormOf(PngColourType::kRgba, 16), 0x7FFFFFFF), 8ull * 0x7FFFFFFF);
}

}  // namespace
}  // namespace pelorin
