// The PNG writer of the tests, held against bytes worked out by hand: the
// packing of samples, each filter type, Adam7's passes, chunks and their
// CRCs, and the ways it breaks a file.
#include "testing/png_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/bytes.h"
#include "testing/case_name.h"
#include "testing/file_bytes.h"
#include "testing/reference_png.h"
#include "testing/temp_dir.h"
#include "testing/tga_fixture.h"

namespace pelorin::testing {
namespace {

TEST(PackSamples, PacksSmallSamplesFromTheTopBitAndEndsEachRowOnAByte) {
  // Two rows of three 1-bit pixels, two rows of three 4-bit ones.
  EXPECT_EQ(PackSamples({1, 0, 1, 0, 1, 1}, 3, 1, 1), Bytes({0xA0, 0x60}));
  EXPECT_EQ(PackSamples({3, 0xC, 5, 1, 2, 0xF}, 3, 1, 4), Bytes({0x3C, 0x50, 0x12, 0xF0}));
  EXPECT_EQ(PackSamples({2, 1, 3}, 3, 1, 2), Bytes({0x9C}));
}

TEST(PackSamples, StoresSixteenBitSamplesBigEndian) {
  EXPECT_EQ(PackSamples({0x1234, 0xABCD}, 1, 2, 16), Bytes({0x12, 0x34, 0xAB, 0xCD}));
  EXPECT_EQ(PackSamples({0x12, 0xAB}, 2, 1, 8), Bytes({0x12, 0xAB}));
}

TEST(PngStoredRowBytes, CountsWholeBytes) {
  EXPECT_EQ(PngStoredRowBytes(9, kPngGrey, 1), 2u);
  EXPECT_EQ(PngStoredRowBytes(3, kPngPalette, 2), 1u);
  EXPECT_EQ(PngStoredRowBytes(3, kPngRgb, 16), 18u);
  EXPECT_EQ(PngStoredRowBytes(5, kPngGreyAlpha, 8), 10u);
  EXPECT_EQ(PngStoredRowBytes(70000, kPngRgba, 8), 280000u);
}

// A 3 x 2 grey image, rows 05 05 05 and 0A 14 1E: the second row filtered
// by each type against the first, unfiltered, one.
struct FilterCase {
  const char* name;
  uint8_t type;
  std::string second_scanline;
};
void PrintTo(const FilterCase& c, std::ostream* out) { *out << c.name; }

const FilterCase kFilterCases[] = {
    {"None", kFilterNone, Bytes({0, 10, 20, 30})},
    {"Sub", kFilterSub, Bytes({1, 10, 10, 10})},
    {"Up", kFilterUp, Bytes({2, 5, 15, 25})},
    {"Average", kFilterAverage, Bytes({3, 8, 13, 18})},
    // The predictor picks above (5), then left (10, 20).
    {"Paeth", kFilterPaeth, Bytes({4, 5, 10, 10})},
};

class PngScanlinesFilter : public ::testing::TestWithParam<FilterCase> {};

TEST_P(PngScanlinesFilter, FiltersEachScanlineByItsTypeInTurn) {
  PngSpec spec;
  spec.width = 3;
  spec.height = 2;
  spec.colour_type = kPngGrey;
  spec.samples = Bytes({5, 5, 5, 10, 20, 30});
  spec.filters = {kFilterNone, GetParam().type};
  EXPECT_EQ(PngScanlines(spec), Bytes({0, 5, 5, 5}) + GetParam().second_scanline);
}

INSTANTIATE_TEST_SUITE_P(Types, PngScanlinesFilter, ::testing::ValuesIn(kFilterCases), CaseName());

// Each scanline gets the type whose bytes, read as signed, add up to the
// least: Sub for 05 05 05 (5 against None's 15), Paeth for 0A 14 1E (25),
// Up for 1E 14 0A (20 0 -20: 40; None's 60 would win were the bytes read
// unsigned).
TEST(PngScanlines, AdaptiveFilteringPicksTheTypeOfTheSmallestSignedBytes) {
  PngSpec spec;
  spec.width = 3;
  spec.height = 3;
  spec.colour_type = kPngGrey;
  spec.samples = Bytes({5, 5, 5, 10, 20, 30, 30, 20, 10});
  spec.filters = {kFilterAdaptive};
  EXPECT_EQ(PngScanlines(spec),
            Bytes({kFilterSub, 5, 0, 0, kFilterPaeth, 5, 10, 10, kFilterUp, 20, 0, 0xEC}));
  const std::optional<ReferencePngImage> image = ReferencePngDecode(MakePng(spec));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->bgra.substr(size_t{4} * 6, 4), Bytes({30, 30, 30, 0xFF}));
}

TEST(PngScanlines, FiltersAgainstWholePixelsToTheLeft) {
  // Two 16-bit grey pixels: the left neighbour is two bytes back.
  PngSpec spec;
  spec.width = 2;
  spec.colour_type = kPngGrey;
  spec.bit_depth = 16;
  spec.samples = Bytes({1, 2, 4, 8});
  spec.filters = {kFilterSub};
  EXPECT_EQ(PngScanlines(spec), Bytes({1, 1, 2, 3, 6}));
}

TEST(PngScanlines, SplitsAnInterlacedImageIntoItsPassesLeavingOutEmptyOnes) {
  // 3 x 2 pixels 0 to 5: passes 1, 4 and 6 hold one pixel each of the
  // first row, pass 7 the second row; passes 2, 3 and 5 are empty.
  PngSpec spec;
  spec.width = 3;
  spec.height = 2;
  spec.colour_type = kPngGrey;
  spec.interlaced = true;
  spec.samples = Bytes({0, 1, 2, 3, 4, 5});
  EXPECT_EQ(PngScanlines(spec), Bytes({0, 0, 0, 2, 0, 1, 0, 3, 4, 5}));

  spec.width = spec.height = 1;
  spec.samples = Bytes({7});
  EXPECT_EQ(PngScanlines(spec), Bytes({0, 7}));
}

TEST(PngScanlines, RepacksSmallPixelsForEachPass) {
  // One row of eight 1-bit pixels 1 0 1 1 0 0 1 0: pass 1 takes column 0,
  // pass 2 column 4, pass 4 columns 2 and 6, pass 6 the odd columns.
  PngSpec spec;
  spec.width = 8;
  spec.colour_type = kPngGrey;
  spec.bit_depth = 1;
  spec.interlaced = true;
  spec.samples = Bytes({0xB2});
  EXPECT_EQ(PngScanlines(spec), Bytes({0, 0x80, 0, 0x00, 0, 0xC0, 0, 0x40}));
}

TEST(PngScanlines, CyclesThroughTheFilterTypesAcrossPasses) {
  PngSpec spec;
  spec.width = 3;
  spec.height = 2;
  spec.colour_type = kPngGrey;
  spec.interlaced = true;
  spec.samples = Bytes({0, 1, 2, 3, 4, 5});
  spec.filters = {kFilterNone, kFilterSub};
  // Pass 7's row 3 4 5 is the fourth scanline: filtered by Sub.
  EXPECT_EQ(PngScanlines(spec), Bytes({0, 0, 1, 2, 0, 1, 1, 3, 1, 1}));
}

TEST(PngScanlines, RefusesSamplesThatDoNotFillTheImage) {
  PngSpec spec;
  spec.width = 2;
  spec.samples = std::string(7, '\0');
  EXPECT_THROW(PngScanlines(spec), std::invalid_argument);
}

TEST(PngChunk, CarriesLengthTypeDataAndCrc) {
  EXPECT_EQ(PngChunk("IEND", ""), Bytes({0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82}));
  EXPECT_EQ(PngChunk("IHDR", IhdrData(1, 1, 8, kPngRgba, false)),
            Bytes({0, 0, 0, 13, 'I', 'H', 'D', 'R', 0,    0,    0,    1,   0,
                   0, 0, 1, 8,  6,   0,   0,   0,   0x1F, 0x15, 0xC4, 0x89}));
}

PngSpec SmallRgba() {
  PngSpec spec;
  spec.width = 2;
  spec.height = 2;
  spec.samples = std::string(16, '\x5A');
  return spec;
}

// The types of the chunks of `png` in order, up to IEND; what follows it
// goes into `after_end`.
std::vector<std::string> ChunkTypes(const std::string& png, std::string* after_end) {
  std::vector<std::string> types;
  size_t at = 8;
  while (at + 12 <= png.size() && (types.empty() || types.back() != "IEND")) {
    size_t length = 0;
    for (size_t i = 0; i < 4; ++i) length = length << 8 | static_cast<uint8_t>(png[at + i]);
    types.push_back(png.substr(at + 4, 4));
    at += 12 + length;
  }
  *after_end = png.substr(at);
  return types;
}

TEST(MakePng, LaysOutTheChunksInOrder) {
  PngSpec spec = SmallRgba();
  spec.colour_type = kPngPalette;
  spec.samples = Bytes({0, 1, 1, 0});
  spec.plte = Bytes({1, 2, 3, 4, 5, 6});
  spec.trns = Bytes({7});
  spec.before_idat = PngChunk("teSt", "x");
  spec.after_idat = PngChunk("laSt", "y");
  spec.after_iend = "tail";
  const std::string png = MakePng(spec);

  EXPECT_EQ(png.substr(0, 8), std::string(kPngFileSignature));
  std::string after_end;
  EXPECT_EQ(ChunkTypes(png, &after_end),
            (std::vector<std::string>{"IHDR", "PLTE", "tRNS", "teSt", "IDAT", "laSt", "IEND"}));
  EXPECT_EQ(after_end, "tail");
  EXPECT_EQ(png.substr(*FindPngChunk(png, "PLTE"), 18), PngChunk("PLTE", *spec.plte));
  EXPECT_EQ(png.substr(*FindPngChunk(png, "tRNS"), 13), PngChunk("tRNS", *spec.trns));
}

TEST(MakePng, SplitsTheImageDataIntoChunksOfTheSizeAsked) {
  PngSpec spec = SmallRgba();
  const std::string stream = ZlibStream(PngScanlines(spec));
  spec.idat_bytes = 1;
  const std::string png = MakePng(spec);

  std::string joined;
  for (size_t i = 0; i < stream.size(); ++i) {
    const std::optional<size_t> at = FindPngChunk(png, "IDAT", i);
    ASSERT_TRUE(at) << i;
    EXPECT_EQ(png.substr(*at, 4), Bytes({0, 0, 0, 1}));
    joined += png[*at + 8];
  }
  EXPECT_FALSE(FindPngChunk(png, "IDAT", stream.size()));
  EXPECT_EQ(joined, stream);
}

TEST(PngCorruption, BreaksTheCrcOfTheChunkNamed) {
  PngSpec spec = SmallRgba();
  spec.idat_bytes = 4;
  const std::string png = MakePng(spec);
  const std::string broken = WithWrongCrc(png, "IDAT", 1);

  ASSERT_EQ(broken.size(), png.size());
  const size_t crc_at = *FindPngChunk(png, "IDAT", 1) + 12;
  for (size_t i = 0; i < png.size(); ++i)
    EXPECT_EQ(broken[i] != png[i], i == crc_at) << "byte " << i;
  EXPECT_THROW(WithWrongCrc(png, "PLTE"), std::invalid_argument);
}

TEST(PngCorruption, CutsInsideTheChunkNamed) {
  const std::string png = MakePng(SmallRgba());
  EXPECT_EQ(CutInside(png, "IHDR", 0), png.substr(0, 8));
  EXPECT_EQ(CutInside(png, "IHDR", 10), png.substr(0, 18));
  EXPECT_EQ(CutInside(png, "IEND", 11), png.substr(0, png.size() - 1));
}

// Rows made one at a time give the same file as rows held, but for the
// compression; the image data comes in chunks of the size asked.
TEST(WritePngFile, WritesThePictureRowByRow) {
  for (bool interlaced : {false, true}) {
    PngSpec spec;
    spec.width = 13;
    spec.height = 11;
    spec.colour_type = kPngGrey;
    spec.bit_depth = 4;
    spec.interlaced = interlaced;
    spec.filters = {kFilterPaeth, kFilterSub};
    spec.idat_bytes = 7;
    spec.after_iend = "after";
    const std::string rows = RandomBytes(size_t{7} * 11, 5);
    TempDir dir;
    WritePngFile(dir / "made.png", spec, [&](uint64_t y) { return rows.substr(7 * y, 7); });
    const std::string written = ReadFileBytes(dir / "made.png");

    spec.samples = rows;
    const std::optional<ReferencePngImage> expected = ReferencePngDecode(MakePng(spec));
    const std::optional<ReferencePngImage> image = ReferencePngDecode(written);
    ASSERT_TRUE(image) << interlaced;
    EXPECT_EQ(image->bgra, expected->bgra) << interlaced;
    EXPECT_TRUE(image->header.interlaced == interlaced);
    const size_t chunks = [&] {
      size_t count = 0;
      while (FindPngChunk(written, "IDAT", count)) ++count;
      return count;
    }();
    ASSERT_GT(chunks, 2u);
    for (size_t i = 0; i + 1 < chunks; ++i)
      EXPECT_EQ(written.substr(*FindPngChunk(written, "IDAT", i), 4), Bytes({0, 0, 0, 7})) << i;
    EXPECT_EQ(written.substr(written.size() - 5), "after");
  }
}

// The level and strategy asked for are used: on a picture of one grey,
// level 0 stores more than the rows themselves, and Huffman coding alone
// (strategy 2) takes more room than the default strategy.
TEST(WritePngFile, DeflatesAtTheLevelAndWithTheStrategyAsked) {
  PngSpec spec;
  spec.width = 64;
  spec.height = 64;
  spec.colour_type = kPngGrey;
  std::string row(64, '\x80');
  auto written_bytes = [&](int level, int strategy) {
    spec.write_level = level;
    spec.write_strategy = strategy;
    TempDir dir;
    WritePngFile(dir / "made.png", spec, [&](uint64_t) { return row; });
    const std::string written = ReadFileBytes(dir / "made.png");
    const std::optional<ReferencePngImage> image = ReferencePngDecode(written);
    EXPECT_TRUE(image && image->bgra.substr(0, 4) == Bytes({0x80, 0x80, 0x80, 0xFF}));
    return written.size();
  };
  const size_t fastest = written_bytes(1, 0);
  EXPECT_LT(fastest, 200u);
  EXPECT_GT(written_bytes(0, 0), 64u * 65);
  EXPECT_GT(written_bytes(1, 2), fastest);
}

TEST(AnimationChunks, CarryTheirFields) {
  EXPECT_EQ(ActlChunk(2), PngChunk("acTL", Bytes({0, 0, 0, 2, 0, 0, 0, 0})));
  EXPECT_EQ(FctlChunk(1, 3, 2), PngChunk("fcTL", Bytes({0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0,  2, 0,
                                                        0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 10, 0, 0})));
  EXPECT_EQ(FdatChunk(2, "zz"), PngChunk("fdAT", Bytes({0, 0, 0, 2, 'z', 'z'})));
}

}  // namespace
}  // namespace pelorin::testing
