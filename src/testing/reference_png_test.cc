// The tests' reference PNG decoder, held against the conversion's rules by
// their worked values on small hand-made files, and against the ways a
// file can be incomplete or broken. Pillow's decoding checks it on real
// variety in reference_png_pillow_test.cc.
#include "testing/reference_png.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "testing/bytes.h"
#include "testing/case_name.h"
#include "testing/png_fixture.h"
#include "testing/reference_ici.h"
#include "testing/tga_fixture.h"

namespace pelorin::testing {
namespace {

// Height is fixed at 1, so `samples` holds a single row; callers that need more rows set height
// afterwards.
PngSpec Spec(uint32_t width, uint8_t colour_type, uint8_t bit_depth, const std::string& samples) {
  PngSpec spec;
  spec.width = width;
  spec.height = 1;
  spec.colour_type = colour_type;
  spec.bit_depth = bit_depth;
  spec.samples = samples;
  return spec;
}

// Takes the spec by value, so it can wrap a Spec() call inline inside the case tables.
PngSpec WithTransparency(PngSpec spec, const std::string& trns) {
  spec.trns = trns;
  return spec;
}

PngSpec Palette(uint32_t width, uint8_t bit_depth, const std::string& samples,
                const std::string& plte, const std::string& trns = "") {
  // `trns` is assigned only when it is non-empty, so leaving out the argument keeps the field as
  // Spec() left it.
  PngSpec spec = Spec(width, kPngPalette, bit_depth, samples);
  spec.plte = plte;
  if (!trns.empty()) spec.trns = trns;
  return spec;
}

// A pixel: blue, green, red, alpha.
std::string Bgra(int blue, int green, int red, int alpha) {
  // The bytes are in the same order as the decoder's bgra output, so expected strings can be
  // compared byte for byte.
  return Bytes({blue, green, red, alpha});
}
// All three colour bytes are equal, and alpha defaults to opaque.
std::string Grey(int value, int alpha = 0xFF) { return Bgra(value, value, value, alpha); }

// Three palette entries, red green blue each: 10 20 30, 40 50 60, 70 80 90.
const std::string kThreeEntries = Bytes({0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80, 0x90});

// A named spec with the exact BGRA bytes it must decode to; PrintTo shows only the name when a
// case fails.
struct WorkedCase {
  const char* name;
  PngSpec spec;
  std::string bgra;
};
void PrintTo(const WorkedCase& c, std::ostream* out) { *out << c.name; }

// Every expected string is traced by hand. Grey2 splits 0x1B into the 2-bit samples 0, 1, 2 and 3,
// which times 85 give 0, 0x55, 0xAA and 0xFF. Palette1 splits 0x40 into the indices 0, 1 and 0.
// Palette4 splits 0x2F into the indices 2 and 15, and 15 lies past the three entries, so that
// pixel is opaque black.
const WorkedCase kWorkedCases[] = {
    // Grey widens by bit replication: x255, x85, x17.
    {"Grey1", Spec(8, kPngGrey, 1, Bytes({0xA1})),
     Grey(0xFF) + Grey(0) + Grey(0xFF) + Grey(0) + Grey(0) + Grey(0) + Grey(0) + Grey(0xFF)},
    {"Grey2", Spec(4, kPngGrey, 2, Bytes({0x1B})), Grey(0) + Grey(0x55) + Grey(0xAA) + Grey(0xFF)},
    {"Grey4", Spec(2, kPngGrey, 4, Bytes({0x3C})), Grey(0x33) + Grey(0xCC)},
    {"Grey8", Spec(1, kPngGrey, 8, Bytes({0x7F})), Grey(0x7F)},
    // 16-bit samples keep their high byte.
    {"Grey16", Spec(2, kPngGrey, 16, Bytes({0x12, 0x34, 0xFF, 0xFF})), Grey(0x12) + Grey(0xFF)},
    // A key picks one value at the file's own depth: 2 of 2 bits, not the
    // 170 it widens to; all 16 bits, not the high byte alone.
    {"GreyKey2", WithTransparency(Spec(4, kPngGrey, 2, Bytes({0x1B})), Bytes({0, 2})),
     Grey(0) + Grey(0x55) + Grey(0xAA, 0) + Grey(0xFF)},
    {"GreyKey8", WithTransparency(Spec(2, kPngGrey, 8, Bytes({7, 8})), Bytes({0, 7})),
     Grey(7, 0) + Grey(8)},
    {"GreyKey16",
     WithTransparency(Spec(2, kPngGrey, 16, Bytes({0x12, 0x34, 0x12, 0x35})), Bytes({0x12, 0x34})),
     Grey(0x12, 0) + Grey(0x12)},
    {"Rgb8", Spec(1, kPngRgb, 8, Bytes({0x10, 0x20, 0x30})), Bgra(0x30, 0x20, 0x10, 0xFF)},
    {"Rgb16", Spec(1, kPngRgb, 16, Bytes({0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC})),
     Bgra(0x9A, 0x56, 0x12, 0xFF)},
    {"RgbKey8",
     WithTransparency(Spec(2, kPngRgb, 8, Bytes({0x10, 0x20, 0x30, 0x10, 0x20, 0x31})),
                      Bytes({0, 0x10, 0, 0x20, 0, 0x30})),
     Bgra(0x30, 0x20, 0x10, 0) + Bgra(0x31, 0x20, 0x10, 0xFF)},
    {"RgbKey16",
     WithTransparency(
         Spec(2, kPngRgb, 16,
              Bytes({0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBD})),
         Bytes({0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC})),
     Bgra(0x9A, 0x56, 0x12, 0) + Bgra(0x9A, 0x56, 0x12, 0xFF)},
    // tRNS shorter than PLTE: the entries past its end are opaque; an index
    // past the end of PLTE is opaque black.
    {"Palette8", Palette(4, 8, Bytes({0, 1, 2, 3}), kThreeEntries, Bytes({0x00, 0x99})),
     Bgra(0x30, 0x20, 0x10, 0) + Bgra(0x60, 0x50, 0x40, 0x99) + Bgra(0x90, 0x80, 0x70, 0xFF) +
         Bgra(0, 0, 0, 0xFF)},
    {"Palette1", Palette(3, 1, Bytes({0x40}), kThreeEntries.substr(0, 6)),
     Bgra(0x30, 0x20, 0x10, 0xFF) + Bgra(0x60, 0x50, 0x40, 0xFF) + Bgra(0x30, 0x20, 0x10, 0xFF)},
    {"Palette2", Palette(4, 2, Bytes({0x1B}), kThreeEntries, Bytes({0x80})),
     Bgra(0x30, 0x20, 0x10, 0x80) + Bgra(0x60, 0x50, 0x40, 0xFF) + Bgra(0x90, 0x80, 0x70, 0xFF) +
         Bgra(0, 0, 0, 0xFF)},
    {"Palette4", Palette(2, 4, Bytes({0x2F}), kThreeEntries),
     Bgra(0x90, 0x80, 0x70, 0xFF) + Bgra(0, 0, 0, 0xFF)},
    {"GreyAlpha8", Spec(1, kPngGreyAlpha, 8, Bytes({0x40, 0x80})), Grey(0x40, 0x80)},
    {"GreyAlpha16", Spec(1, kPngGreyAlpha, 16, Bytes({0x12, 0x34, 0xAB, 0xCD})), Grey(0x12, 0xAB)},
    {"Rgba8", Spec(1, kPngRgba, 8, Bytes({0x10, 0x20, 0x30, 0x40})), Bgra(0x30, 0x20, 0x10, 0x40)},
    {"Rgba16", Spec(1, kPngRgba, 16, Bytes({0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88})),
     Bgra(0x55, 0x33, 0x11, 0x77)},
};

class ReferencePngWorkedValues : public ::testing::TestWithParam<WorkedCase> {};

// Each case checks the pixels and the width taken from IHDR. It also checks that ReferencePngIci
// of the file equals what ReferenceIciPixels gives for the expected pixels, so both paths agree on
// every rule.
TEST_P(ReferencePngWorkedValues, WidenEachPixelByTheRules) {
  const std::string png = MakePng(GetParam().spec);
  const std::optional<ReferencePngImage> image = ReferencePngDecode(png);
  // ASSERT ends the test here, so the lines below never dereference an empty optional.
  ASSERT_TRUE(image);
  EXPECT_EQ(image->bgra, GetParam().bgra);
  EXPECT_EQ(image->header.width, GetParam().spec.width);
  EXPECT_EQ(ReferencePngIci(png), ReferenceIciPixels(GetParam().bgra));
}

INSTANTIATE_TEST_SUITE_P(Rules, ReferencePngWorkedValues, ::testing::ValuesIn(kWorkedCases),
                         CaseName());

// A different value in each row makes any reversal or reordering of rows visible.
TEST(ReferencePng, KeepsTheRowsInStoredOrder) {
  PngSpec spec = Spec(1, kPngGrey, 8, Bytes({1, 2, 3}));
  spec.height = 3;
  EXPECT_EQ(ReferencePngDecode(MakePng(spec))->bgra, Grey(1) + Grey(2) + Grey(3));
}

// Random samples of every colour type and depth, in a size that leaves
// Adam7's passes uneven; an 8-bit palette of fewer entries than its
// indices name.
PngSpec RandomSpec(const PngLayout& layout, uint32_t width, uint32_t height) {
  // The fixed seed 3 gives the same pixels on every run. The 600 bytes make 200 entries, so random
  // 8-bit indices from 200 to 255 point past the table. Other layouts keep RandomPngSpec's spec
  // unchanged.
  PngSpec spec = RandomPngSpec(layout.colour_type, layout.bit_depth, width, height, 3);
  if (layout.colour_type == kPngPalette && layout.bit_depth == 8)
    spec.plte = RandomBytes(size_t{3} * 200, 3);
  return spec;
}

class ReferencePngLayout : public ::testing::TestWithParam<PngLayout> {};

// The same pixels stored every way give the same image: each filter type,
// Adam7, the image data in chunks of a byte.
TEST_P(ReferencePngLayout, GivesTheSamePixelsHoweverTheyAreStored) {
  // The plain spec, decoded once, gives the expected image; every stored variant below must match
  // it byte for byte.
  const PngSpec plain = RandomSpec(GetParam(), 13, 11);
  const std::optional<ReferencePngImage> expected = ReferencePngDecode(MakePng(plain));
  ASSERT_TRUE(expected);
  // Every colour type comes out as 4 bytes per pixel: 4 × 13 × 11 = 572.
  ASSERT_EQ(expected->bgra.size(), 4u * 13 * 11);
  // Each of the five filter types is given as a one-entry filter list, with and without Adam7,
  // which makes ten files.
  for (uint8_t filter = kFilterNone; filter <= kFilterPaeth; ++filter) {
    for (bool interlaced : {false, true}) {
      PngSpec spec = plain;
      spec.filters = {filter};
      spec.interlaced = interlaced;
      const std::optional<ReferencePngImage> image = ReferencePngDecode(MakePng(spec));
      ASSERT_TRUE(image) << int{filter} << (interlaced ? " interlaced" : "");
      EXPECT_TRUE(image->bgra == expected->bgra)
          << int{filter} << (interlaced ? " interlaced" : "");
    }
  }
  // One more file combines everything: five filter types in turn, Adam7, and IDAT chunks of one
  // byte each, so chunk boundaries fall throughout the compressed stream.
  PngSpec mixed = plain;
  mixed.filters = {kFilterPaeth, kFilterNone, kFilterAverage, kFilterSub, kFilterUp};
  mixed.interlaced = true;
  mixed.idat_bytes = 1;
  EXPECT_TRUE(ReferencePngDecode(MakePng(mixed))->bgra == expected->bgra);
}

INSTANTIATE_TEST_SUITE_P(ColourTypes, ReferencePngLayout, ::testing::ValuesIn(kPngLayouts),
                         CaseName());

// A 2 × 2 RGBA file with 8 bits per sample, built from 16 random bytes of seed 9. It is the base
// file for the ancillary, animation, truncation and broken cases.
PngSpec TwoByTwo() {
  PngSpec spec = Spec(2, kPngRgba, 8, RandomBytes(16, 9));
  spec.height = 2;
  return spec;
}

TEST(ReferencePng, IgnoresAncillaryChunksAndWhatFollowsIend) {
  const PngSpec plain = TwoByTwo();
  const std::string expected = ReferencePngDecode(MakePng(plain))->bgra;
  PngSpec spec = plain;
  // None of these chunks may change the result: the expected pixels come from the same file
  // without them.
  spec.before_idat = PngChunk("gAMA", Bytes({0, 0, 0x3A, 0x98})) + PngChunk("sRGB", Bytes({0})) +
                     PngChunk("sBIT", Bytes({1, 1, 1, 1})) + PngChunk("prVt", "anything");
  // The explicit length of 9 ("Comment", a NUL, then "x") keeps the NUL that separates tEXt's
  // keyword from its text.
  spec.after_idat = PngChunk("tEXt", std::string("Comment\0x", 9));
  spec.after_iend = "trailing bytes";
  const std::optional<ReferencePngImage> image = ReferencePngDecode(MakePng(spec));
  ASSERT_TRUE(image);
  EXPECT_TRUE(image->bgra == expected);
}

// With its CRC wrong, prVt is dropped and the key still applies, so the first pixel stays
// transparent. With tRNS's CRC wrong, the key itself is dropped, so both pixels come out opaque
// instead of the file failing.
TEST(ReferencePng, DropsAnAncillaryChunkWithAWrongCrc) {
  PngSpec spec = Spec(2, kPngGrey, 8, Bytes({7, 8}));
  spec.trns = Bytes({0, 7});
  spec.before_idat = PngChunk("prVt", "x");
  const std::string png = MakePng(spec);
  EXPECT_EQ(ReferencePngDecode(WithWrongCrc(png, "prVt"))->bgra, Grey(7, 0) + Grey(8));
  EXPECT_EQ(ReferencePngDecode(WithWrongCrc(png, "tRNS"))->bgra, Grey(7) + Grey(8));
}

TEST(ReferencePng, GivesTheDefaultImageOfAnAnimation) {
  const PngSpec first = TwoByTwo();
  PngSpec second = first;
  second.samples = RandomBytes(16, 10);
  PngSpec animated = first;
  // The fcTL with sequence number 0 sits before IDAT, so IDAT is frame 0 and the default image.
  // The second frame's fdAT carries different pixels, which must not appear in the result.
  animated.before_idat = ActlChunk(2) + FctlChunk(0, 2, 2);
  animated.after_idat = FctlChunk(1, 2, 2) + FdatChunk(2, ZlibStream(PngScanlines(second)));
  const std::optional<ReferencePngImage> image = ReferencePngDecode(MakePng(animated));
  ASSERT_TRUE(image);
  EXPECT_TRUE(image->bgra == ReferencePngDecode(MakePng(first))->bgra);
}

TEST(ReferencePng, FindsNothingInAFileCutAnywhereBeforeIendEnds) {
  const std::string png = MakePng(TwoByTwo());
  // Every prefix, from empty up to one byte short of the whole file, must fail, including the one
  // missing only IEND's last CRC byte.
  for (size_t length = 0; length < png.size(); ++length)
    EXPECT_FALSE(ReferencePngDecode(png.substr(0, length))) << length;
}

// Files that are not valid PNG, each made from a valid one.
struct BrokenCase {
  const char* name;
  std::string png;
};
void PrintTo(const BrokenCase& c, std::ostream* out) { *out << c.name; }

// Applies `change` to a fresh TwoByTwo spec, so each case differs from the base only in what its
// lambda sets.
std::string PngWith(const std::function<void(PngSpec&)>& change) {
  PngSpec spec = TwoByTwo();
  change(spec);
  return MakePng(spec);
}

// A 2 x 2 RGBA file with an IHDR of `ihdr_data` in place of its own.
std::string WithHeader(const std::string& ihdr_data) {
  const std::string png = MakePng(TwoByTwo());
  // The first 8 bytes are the signature and the next 25 are the IHDR chunk (4 length, 4 type, 13
  // data, 4 CRC); everything after them is kept.
  return png.substr(0, 8) + PngChunk("IHDR", ihdr_data) + png.substr(8 + 25);
}

// The image data of TwoByTwo(), compressed, after `scanlines` changed it.
std::string WithScanlines(const std::function<void(std::string&)>& change) {
  // The scanlines are edited before compression, so the zlib stream stays well-formed and only the
  // data it holds is wrong. The file is cut at IDAT and closed with a fresh IEND, which drops
  // whatever followed.
  std::string scanlines = PngScanlines(TwoByTwo());
  change(scanlines);
  const std::string png = MakePng(TwoByTwo());
  const size_t idat = *FindPngChunk(png, "IDAT");
  return png.substr(0, idat) + PngChunk("IDAT", ZlibStream(scanlines)) + PngChunk("IEND", "");
}

// Each case breaks one thing in a valid file. WithoutIend drops IEND's 12 bytes (its data is
// empty). NoIhdr skips IHDR's 25 bytes after the signature. NoIdat keeps only those first 33
// bytes. FilterType5 sets the first row's filter byte one past Paeth's 4.
const BrokenCase kBrokenCases[] = {
    {"WithoutIend", MakePng(TwoByTwo()).substr(0, MakePng(TwoByTwo()).size() - 12)},
    {"IhdrCrc", WithWrongCrc(MakePng(TwoByTwo()), "IHDR")},
    {"IdatCrc", WithWrongCrc(PngWith([](PngSpec& s) { s.idat_bytes = 5; }), "IDAT", 2)},
    {"PlteCrc", WithWrongCrc(MakePng(Palette(2, 8, Bytes({0, 1}), kThreeEntries)), "PLTE")},
    {"IendCrc", WithWrongCrc(MakePng(TwoByTwo()), "IEND")},
    {"DamagedSignature", "\x89PNG\n\x1A\n" + MakePng(TwoByTwo()).substr(8)},
    {"NoIhdr", "\x89PNG\r\n\x1A\n" + MakePng(TwoByTwo()).substr(8 + 25)},
    {"ZeroWidth", WithHeader(IhdrData(0, 2, 8, kPngRgba, false))},
    {"ZeroHeight", WithHeader(IhdrData(2, 0, 8, kPngRgba, false))},
    {"ColourType5", WithHeader(IhdrData(2, 2, 8, 5, false))},
    {"BitDepth3", WithHeader(IhdrData(2, 2, 3, kPngGrey, false))},
    {"Rgb4", WithHeader(IhdrData(2, 2, 4, kPngRgb, false))},
    {"Palette16", WithHeader(IhdrData(2, 2, 16, kPngPalette, false))},
    {"InterlaceMethod2", WithHeader(IhdrData(2, 2, 8, kPngRgba, false).substr(0, 12) + "\x02")},
    {"NoPlte", PngWith([](PngSpec& s) {
       // Four zero indices fill 2 × 2 at 8 bits, so the only fault in this file is the missing
       // PLTE.
       s.colour_type = kPngPalette;
       s.samples = Bytes({0, 0, 0, 0});
     })},
    {"PlteLongerThanTheDepthNames", MakePng(Palette(2, 1, Bytes({0x40}), kThreeEntries))},
    {"NoIdat", MakePng(TwoByTwo()).substr(0, 33) + PngChunk("IEND", "")},
    {"UnknownCriticalChunk", PngWith([](PngSpec& s) { s.before_idat = PngChunk("CRIT", "x"); })},
    {"FilterType5", WithScanlines([](std::string& s) { s[0] = 5; })},
    {"DataEndsEarly", WithScanlines([](std::string& s) { s.pop_back(); })},
    {"DataGoesOn", WithScanlines([](std::string& s) { s += '\0'; })},
    {"StreamWithoutItsAdlerCheck",
     [] {
       // Drops the last four bytes of the stream, the Adler-32 checksum that ends a zlib stream,
       // and closes the file right after the shortened IDAT.
       const std::string png = MakePng(TwoByTwo());
       const std::string stream = ZlibStream(PngScanlines(TwoByTwo()));
       return png.substr(0, *FindPngChunk(png, "IDAT")) +
              PngChunk("IDAT", stream.substr(0, stream.size() - 4)) + PngChunk("IEND", "");
     }()},
    {"PlteInAGreyImage", MakePng([] {
       // A greyscale image carrying a PLTE chunk, which PNG's rules do not allow for greyscale.
       PngSpec spec = Spec(2, kPngGrey, 8, Bytes({1, 2}));
       spec.plte = kThreeEntries;
       return spec;
     }())},
    {"TrnsOfTheWrongLength", MakePng(WithTransparency(Spec(2, kPngGrey, 8, Bytes({1, 2})),
                                                      Bytes({0, 1, 0})))},
    {"TrnsWithAlpha", PngWith([](PngSpec& s) { s.trns = Bytes({0, 1, 0, 2, 0, 3}); })},
    {"TrnsLongerThanPlte",
     MakePng(Palette(2, 8, Bytes({0, 1}), kThreeEntries, Bytes({1, 2, 3, 4})))},
    {"DeflateDataBroken",
     [] {
       // Keeps the file up to IDAT, then puts in image data whose deflate stream cannot be
       // inflated.
       std::string png = MakePng(TwoByTwo());
       const size_t idat = *FindPngChunk(png, "IDAT");
       return png.substr(0, idat) + PngChunk("IDAT", "\x78\x9C\xFF\xFF\xFF") + PngChunk("IEND", "");
     }()},
};

class ReferencePngBroken : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(ReferencePngBroken, FindsNothing) { EXPECT_FALSE(ReferencePngDecode(GetParam().png)); }

INSTANTIATE_TEST_SUITE_P(Files, ReferencePngBroken, ::testing::ValuesIn(kBrokenCases), CaseName());

// Files whose fate PNG's rules leave open, each beside the plain file whose
// pixels the program gives for it.
struct OpenCase {
  const char* name;
  std::string png;
  // The well-formed file whose decoded pixels are the expected result of the lenient read.
  std::string plain;
};
void PrintTo(const OpenCase& c, std::ostream* out) { *out << c.name; }

// Six of these seven files are byte-identical to kBrokenCases entries of the same name. The last,
// a chunk type with two NUL bytes where letters belong, appears only here.
const OpenCase kOpenCases[] = {
    {"DataGoesOn", WithScanlines([](std::string& s) { s += '\0'; }), MakePng(TwoByTwo())},
    {"StreamWithoutItsAdlerCheck",
     [] {
       const std::string png = MakePng(TwoByTwo());
       const std::string stream = ZlibStream(PngScanlines(TwoByTwo()));
       return png.substr(0, *FindPngChunk(png, "IDAT")) +
              PngChunk("IDAT", stream.substr(0, stream.size() - 4)) + PngChunk("IEND", "");
     }(),
     MakePng(TwoByTwo())},
    {"PlteInAGreyImage", MakePng([] {
       PngSpec spec = Spec(2, kPngGrey, 8, Bytes({1, 2}));
       spec.plte = kThreeEntries;
       return spec;
     }()),
     MakePng(Spec(2, kPngGrey, 8, Bytes({1, 2})))},
    {"TrnsOfTheWrongLength",
     MakePng(WithTransparency(Spec(2, kPngGrey, 8, Bytes({1, 2})), Bytes({0, 1, 0}))),
     MakePng(Spec(2, kPngGrey, 8, Bytes({1, 2})))},
    {"TrnsWithAlpha", PngWith([](PngSpec& s) {
       s.trns = Bytes({0, 1, 0, 2, 0, 3});
     }),
     MakePng(TwoByTwo())},
    {"TrnsLongerThanPlte",
     MakePng(Palette(2, 8, Bytes({0, 1}), kThreeEntries, Bytes({1, 2, 3, 4}))),
     MakePng(Palette(2, 8, Bytes({0, 1}), kThreeEntries))},
    {"AncillaryTypeOfNoLetters",
     PngWith([](PngSpec& s) { s.before_idat = PngChunk(std::string("tR\0\0", 4), "x"); }),
     MakePng(TwoByTwo())},
};

class ReferencePngOpenCase : public ::testing::TestWithParam<OpenCase> {};

// The same bytes must fail under kPngRules, yet decode under kAsConverted to exactly the pixels of
// `plain`.
TEST_P(ReferencePngOpenCase, IsInvalidByPngsRulesAndReadAsTheProgramReadsIt) {
  const OpenCase& c = GetParam();
  EXPECT_FALSE(ReferencePngDecode(c.png, PngLeniency::kPngRules));
  const std::optional<ReferencePngImage> lenient =
      ReferencePngDecode(c.png, PngLeniency::kAsConverted);
  ASSERT_TRUE(lenient);
  EXPECT_EQ(lenient->bgra, ReferencePngDecode(c.plain)->bgra);
}

INSTANTIATE_TEST_SUITE_P(Files, ReferencePngOpenCase, ::testing::ValuesIn(kOpenCases), CaseName());

TEST(ReferencePng, ReadLenientlyAFileThatBreaksPngsRulesIsStillInvalid) {
  for (const BrokenCase& broken : kBrokenCases) {
    // Matches by bytes rather than by name: a broken case counts as open only if some open case
    // holds the identical file.
    const bool open = std::any_of(std::begin(kOpenCases), std::end(kOpenCases),
                                  [&](const OpenCase& c) { return c.png == broken.png; });
    if (open) continue;
    // Every other broken file must still fail under kAsConverted, so leniency covers nothing
    // beyond the open cases.
    EXPECT_FALSE(ReferencePngDecode(broken.png, PngLeniency::kAsConverted)) << broken.name;
  }
}

// The IHDR fields come back as stored, including the interlace flag; a signature with no chunk
// after it gives no header.
TEST(ReadPngHeader, ReadsIhdrAsItStands) {
  PngSpec spec = TwoByTwo();
  spec.interlaced = true;
  const std::optional<PngHeader> header = ReadPngHeader(MakePng(spec));
  ASSERT_TRUE(header);
  EXPECT_EQ(header->width, 2u);
  EXPECT_EQ(header->height, 2u);
  EXPECT_EQ(header->bit_depth, 8);
  EXPECT_EQ(header->colour_type, kPngRgba);
  EXPECT_TRUE(header->interlaced);
  EXPECT_FALSE(ReadPngHeader("\x89PNG\r\n\x1A\n"));
}

}  // namespace
}  // namespace pelorin::testing
