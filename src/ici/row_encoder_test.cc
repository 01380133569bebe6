/*
 * Checks the widening rules of pixel_form.h through WidenPixels, case by case. It then checks
 * RowEncoder against a reference ICI encoding of those widened pixels, for many forms and row
 * lengths, with every encoder set the CPU supports. Further tests cover the message for an
 * unmapped palette index, MaskFault's verdicts and the limits of BytesFor and AllocateBuffer.
 * Form, Words and Keyed build PixelForms, and Widen and Encode run the pointer-based functions
 * over std::string bytes.
 */
#include "ici/row_encoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "ici/buffer.h"
#include "platform/failure.h"
#include "testing/bytes.h"
#include "testing/case_name.h"
#include "testing/reference_ici.h"
#include "testing/tga_fixture.h"

namespace pelorin {
namespace {

using testing::Bytes;
using testing::CaseName;
using testing::RandomBytes;
using testing::ReferenceIciPixels;

// Everything but layout and bits keeps its default: no key, no palette, zero masks.
PixelForm Form(PixelLayout layout, uint8_t bits = 8) {
  PixelForm form;
  form.layout = layout;
  form.bits = bits;
  return form;
}

PixelForm Words(uint8_t bits, ChannelMasks masks) {
  PixelForm form = Form(PixelLayout::kWord, bits);
  form.masks = masks;
  return form;
}

// For grey only `a` counts; for RGB, a, b and c are red, green and blue.
PixelForm Keyed(PixelForm form, uint16_t a, uint16_t b = 0, uint16_t c = 0) {
  form.has_key = true;
  form.key[0] = a;
  form.key[1] = b;
  form.key[2] = c;
  return form;
}

std::string Widen(const PixelForm& form, const std::string& stored, uint64_t count) {
  std::string bgra(4 * count, '\0');
  WidenPixels(form, reinterpret_cast<const uint8_t*>(stored.data()), count,
              reinterpret_cast<uint8_t*>(bgra.data()));
  return bgra;
}

// Builds a new RowEncoder on each call, so its allocations and tables are part of every test; the
// output is 3 bytes a pixel.
std::string Encode(const PixelForm& form, const std::string& stored, uint64_t count,
                   const Encoders& encoders = ChosenEncoders()) {
  RowEncoder encoder(form, encoders);
  std::string ici(3 * count, '\0');
  encoder.Encode(reinterpret_cast<const uint8_t*>(stored.data()), count,
                 reinterpret_cast<uint8_t*>(ici.data()));
  return ici;
}

// Masks go blue, green, red, alpha. 5-6-5 puts blue in the low 5 bits and red in the top 5;
// 10-10-10-2 puts a 2-bit alpha in the top bits.
constexpr ChannelMasks kMasks565 = {0x001F, 0x07E0, 0xF800, 0};
constexpr ChannelMasks kMasks1010102 = {0x000003FF, 0x000FFC00, 0x3FF00000, 0xC0000000};

// A worked case, Word565Threes: stored 63 18 is word 1863. Blue 3 and red 3 of 5 bits widen to 25,
// and green 3 of 6 bits widens to 12.
struct WideningCase {
  const char* name;
  PixelForm form;
  std::string stored;
  uint64_t count;
  std::string bgra;
};
void PrintTo(const WideningCase& c, std::ostream* out) { *out << c.name; }

// The worked values of pixel_form.h, and the edges of each rule.
const WideningCase kWideningCases[] = {
    {"BgraAsStored", Form(PixelLayout::kBgra), Bytes({0x10, 0x20, 0x30, 0x40}), 1,
     Bytes({0x10, 0x20, 0x30, 0x40})},
    {"BgrxIsOpaque", Form(PixelLayout::kBgrx), Bytes({0x10, 0x20, 0x30, 0x00}), 1,
     Bytes({0x10, 0x20, 0x30, 0xFF})},
    {"BgrIsOpaque", Form(PixelLayout::kBgr), Bytes({0x10, 0x20, 0x30}), 1,
     Bytes({0x10, 0x20, 0x30, 0xFF})},
    {"Rgba8", Form(PixelLayout::kRgba), Bytes({0x10, 0x20, 0x30, 0x40}), 1,
     Bytes({0x30, 0x20, 0x10, 0x40})},
    {"Rgb16KeepsTheHighBytes", Form(PixelLayout::kRgb, 16),
     Bytes({0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}), 1, Bytes({0x9A, 0x56, 0x12, 0xFF})},
    {"Grey4", Form(PixelLayout::kGrey, 4), Bytes({0x3C}), 2,
     Bytes({0x33, 0x33, 0x33, 0xFF, 0xCC, 0xCC, 0xCC, 0xFF})},
    {"Grey16KeyedAtSixteenBits", Keyed(Form(PixelLayout::kGrey, 16), 0x1234),
     Bytes({0x12, 0x34, 0x12, 0x35}), 2, Bytes({0x12, 0x12, 0x12, 0, 0x12, 0x12, 0x12, 0xFF})},
    {"GreyAlpha8", Form(PixelLayout::kGreyAlpha), Bytes({0x5A, 0x33}), 1,
     Bytes({0x5A, 0x5A, 0x5A, 0x33})},
    // 5-6-5: each field widens by round(v · 255 / (2^n − 1)).
    {"Word565White", Words(16, kMasks565), Bytes({0xFF, 0xFF}), 1, Bytes({0xFF, 0xFF, 0xFF, 0xFF})},
    {"Word565Magenta", Words(16, kMasks565), Bytes({0x1F, 0xF8}), 1,
     Bytes({0xFF, 0x00, 0xFF, 0xFF})},
    {"Word565Threes", Words(16, kMasks565), Bytes({0x63, 0x18}), 1, Bytes({25, 12, 25, 0xFF})},
    // 10-10-10-2: 10-bit fields round, the 2-bit alpha is 0, 85, 170, 255.
    {"Word1010102", Words(32, kMasks1010102), Bytes({0x01, 0x0C, 0x30, 0x80}), 1,
     Bytes({0, 1, 1, 170})},
    {"Word1010102TopAlphaOnly", Words(32, kMasks1010102), Bytes({0, 0, 0, 0xC0}), 1,
     Bytes({0, 0, 0, 0xFF})},
    // 2-3-1 in a 16-bit word, and a 1-bit alpha.
    {"Word231", Words(16, {0x0001, 0x000E, 0x0030, 0x8000}), Bytes({0x3F, 0x80, 0x14, 0x00}), 2,
     Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x49, 0x55, 0x00})},
    // No green mask: green is 0; no alpha mask: opaque.
    {"WordWithoutGreen", Words(16, {0x001F, 0, 0x7C00, 0}), Bytes({0xFF, 0x7F}), 1,
     Bytes({0xFF, 0x00, 0xFF, 0xFF})},
    // A field wider than any table: 24 bits of red.
    {"WordOf24BitRed", Words(32, {0, 0, 0x00FFFFFF, 0}), Bytes({0x00, 0x00, 0x80, 0x00}), 1,
     Bytes({0, 0, 0x80, 0xFF})},
};

// Word1010102 traced: bytes 01 0C 30 80 are word 80300C01. That gives blue 1, green 3 and red 3 of
// 10 bits, rounding to 0, 1 and 1, and alpha 2 of 2 bits, which is 170. Word231's second pixel,
// word 0014, has green 2 of 3 bits, giving 73 (49), and red 1 of 2 bits, giving 85 (55).
class WidenPixelsTest : public ::testing::TestWithParam<WideningCase> {};

// WordOf24BitRed takes the path without a table: red 800000 of 24 bits gives round(8388608 · 255 /
// 16777215) = 128.
TEST_P(WidenPixelsTest, FollowsTheRules) {
  const WideningCase& c = GetParam();
  EXPECT_EQ(Widen(c.form, c.stored, c.count), c.bgra);
}

INSTANTIATE_TEST_SUITE_P(Forms, WidenPixelsTest, ::testing::ValuesIn(kWideningCases), CaseName());

// Encoding is widening and then the ICI encoding, whatever the form and
// however many pixels, across the pieces it widens in, with every set of
// encoders this CPU runs.
TEST(RowEncoderTest, EncodesWhatItWidensWithEveryEncoderSet) {
  Palette palette;
  // Every index is mapped, so random 4-bit indices never raise, and each index has its own channel
  // values, so a misplaced pixel shows.
  for (int i = 0; i < 256; ++i) {
    palette.mapped[i] = true;
    for (int channel = 0; channel < 4; ++channel)
      palette.bgra[i][channel] = static_cast<uint8_t>(i * 7 + channel * 60);
  }
  PixelForm index4 = Form(PixelLayout::kIndex, 4);
  index4.palette = &palette;
  // Covers both forms the constructor hands straight to an encoder and forms it widens: 16-bit,
  // keyed, packed, indexed and word pixels.
  const PixelForm forms[] = {
      Form(PixelLayout::kBgra),
      Form(PixelLayout::kBgrx),
      Form(PixelLayout::kBgr),
      Form(PixelLayout::kRgba),
      Form(PixelLayout::kRgb),
      Form(PixelLayout::kRgba, 16),
      Keyed(Form(PixelLayout::kRgb), 1, 2, 3),
      Form(PixelLayout::kGrey, 1),
      Form(PixelLayout::kGreyAlpha, 16),
      index4,
      Words(16, kMasks565),
      Words(32, kMasks1010102),
  };
  const EncodersList all = AllEncoders();
  for (const PixelForm& form : forms) {
    // 2047, 2048 and 2049 sit at the edge of one widening piece, and 5000 takes three pieces.
    for (uint64_t count : {1, 7, 2047, 2048, 2049, 5000}) {
      const std::string stored = RandomBytes(StoredBytes(form, count), 3);
      // The expectation comes from WidenPixels, so this checks the piecing and the direct paths
      // against widening in one go; the widening rules themselves are tested by WidenPixelsTest.
      const std::string expected = ReferenceIciPixels(Widen(form, stored, count));
      for (size_t i = 0; i < all.count; ++i) {
        // Encoder sets this CPU cannot run are skipped.
        if (!all.items[i].supported()) continue;
        // Compared with == so that a failure prints the case below rather than both byte strings.
        EXPECT_TRUE(Encode(form, stored, count, all.items[i]) == expected)
            << "layout " << static_cast<int>(form.layout) << ", " << int{form.bits} << " bits, "
            << count << " pixels, " << all.items[i].name;
      }
    }
  }
}

TEST(RowEncoderTest, AnUnmappedIndexFailsWithThePalettesWords) {
  Palette palette;
  // Only index 1 is mapped, and at 8 bits each byte is one index, so the second row's index 2
  // raises with the palette's own words.
  palette.mapped[1] = true;
  palette.unmapped_failure = "Corrupt XYZ image: no such colour";
  PixelForm form = Form(PixelLayout::kIndex);
  form.palette = &palette;
  EXPECT_EQ(Encode(form, Bytes({1, 1}), 2).size(), 6u);
  // Caught by hand so that the message itself can be compared.
  try {
    Encode(form, Bytes({1, 2}), 2);
    ADD_FAILURE() << "index 2 named an entry";
  } catch (const EInvalidGraphic& failure) {
    EXPECT_EQ(failure.message(), "Corrupt XYZ image: no such colour");
  }
}

struct MaskCase {
  const char* name;
  ChannelMasks masks;
  const char* fault;
};
void PrintTo(const MaskCase& c, std::ostream* out) { *out << c.name; }

// 0x0015 and 0x80000001 have gaps, while 0xFFFFFFFF plus its lowest bit wraps to 0 and counts as a
// run. Gaps between masks are allowed, and alpha 0x8000 overlaps red 0xF800.
const MaskCase kMaskCases[] = {
    {"Rgb565", kMasks565, ""},
    {"Argb8888", {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000}, ""},
    {"AllZero", {0, 0, 0, 0}, ""},
    {"WholeWord", {0xFFFFFFFF, 0, 0, 0}, ""},
    {"Gap", {0x001F, 0x07C0, 0xF800, 0}, ""},
    {"NotARun", {0x0015, 0x07E0, 0xF800, 0}, "colour mask that is not a run of bits"},
    {"TopAndBottomBit", {0x80000001, 0, 0, 0}, "colour mask that is not a run of bits"},
    {"Overlapping", {0x003F, 0x07E0, 0xF800, 0}, "colour masks that overlap"},
    {"AlphaOverlapping", {0x001F, 0x07E0, 0xF800, 0x8000}, "colour masks that overlap"},
};

class MaskFaultTest : public ::testing::TestWithParam<MaskCase> {};

TEST_P(MaskFaultTest, SaysWhyMasksCannotDescribeAPixel) {
  EXPECT_EQ(MaskFault(GetParam().masks), GetParam().fault);
}

INSTANTIATE_TEST_SUITE_P(Masks, MaskFaultTest, ::testing::ValuesIn(kMaskCases), CaseName());

TEST(BytesForTest, RefusesSizesBeyondWhatCanBeAddressed) {
  // BytesFor multiplies: 0 times anything is 0, and UINT64_MAX / 2 · 3, past 64 bits, raises
  // EOutOfMemory.
  EXPECT_EQ(BytesFor(3, 5), 15u);
  EXPECT_EQ(BytesFor(0, UINT64_MAX), 0u);
  EXPECT_THROW(BytesFor(UINT64_MAX / 2, 3), EOutOfMemory);
  EXPECT_THROW(AllocateBuffer(UINT64_MAX), EOutOfMemory);
}

}  // namespace
}  // namespace pelorin
