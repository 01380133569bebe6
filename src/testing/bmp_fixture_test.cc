// The BMP writer of the tests, held against bytes worked out by hand: the
// headers at every size, where the masks go, the packing and padding of
// rows, the run-length encoder and commands, and the file written row by
// row.
#include "testing/bmp_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "testing/bytes.h"
#include "testing/case_name.h"
#include "testing/file_bytes.h"
#include "testing/reference_bmp.h"
#include "testing/temp_dir.h"

namespace pelorin::testing {
namespace {

// Reads four bytes at `at` as a little-endian number, walking from the top byte down: 36 00 00 00
// gives 54.
uint32_t Little32At(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (size_t i = 4; i-- > 0;) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

TEST(BmpRowBytes, PadsEachRowToFourBytes) {
  EXPECT_EQ(BmpRowBytes(1, 1), 4u);
  // 33 one-bit pixels need 33 bits, which round up to two 32-bit words, or 8 bytes.
  EXPECT_EQ(BmpRowBytes(33, 1), 8u);
  EXPECT_EQ(BmpRowBytes(9, 4), 8u);
  EXPECT_EQ(BmpRowBytes(5, 8), 8u);
  EXPECT_EQ(BmpRowBytes(3, 16), 8u);
  EXPECT_EQ(BmpRowBytes(2, 24), 8u);
  EXPECT_EQ(BmpRowBytes(3, 32), 12u);
  // 0x7FFFFFFF pixels at 32 bits overflow 32-bit arithmetic, and 0x1FFFFFFFC is only reached when
  // the product is taken in 64 bits.
  EXPECT_EQ(BmpRowBytes(0x7FFFFFFF, 32), 0x1FFFFFFFCu);
}

TEST(MakeBmp, WritesAnInfoHeaderFileByteForByte) {
  BmpSpec spec;
  spec.width = 1;
  spec.height = -1;
  spec.pixels = Bytes({1, 2, 3, 0});
  spec.trailing = "x";
  // The file size 59 is 14 + 40 + 4 pixel bytes + 1 trailing byte, and the image size counts only
  // the 4 pixel bytes. Height -1 appears as FF FF FF FF, and 2835 is 0x0B13.
  const std::string expected = Bytes(
      {'B',  'M',  59, 0, 0,    0,    0, 0, 0,    0,    54,   0,    0, 0,         // file header
       40,   0,    0,  0, 1,    0,    0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 24, 0,  // size ... bits
       0,    0,    0,  0, 4,    0,    0, 0,  // compression, size
       0x13, 0x0B, 0,  0, 0x13, 0x0B, 0, 0,  // 2835 pixels a metre
       0,    0,    0,  0, 0,    0,    0, 0,  // colours used, important
       1,    2,    3,  0, 'x'});
  EXPECT_EQ(MakeBmp(spec), expected);
}

TEST(MakeBmp, WritesTheOs2CoreHeaderWithSixteenBitFields) {
  BmpSpec spec;
  spec.info_header_size = kBmpOs2CoreHeader;
  spec.width = 0x1234;
  spec.height = 2;
  spec.bit_count = 1;
  spec.palette = BmpPalette({0xAABBCC, 0x112233}, 3);
  const std::string bmp = MakeBmp(spec);
  // From offset 10 come the pixel offset 32 = 14 + 12 + two 3-byte palette entries, then size 12,
  // width 0x1234 and height 2 in 16 bits, planes 1, bit count 1, and the palette as blue, green,
  // red.
  EXPECT_EQ(bmp.substr(10), Bytes({32, 0, 0, 0, 12, 0,    0,    0,    0x34, 0x12, 2,
                                   0,  1, 0, 1, 0,  0xCC, 0xBB, 0xAA, 0x33, 0x22, 0x11}));
}

struct MaskPlaceCase {
  const char* name;
  uint32_t header;
  uint32_t compression;
  uint32_t pixel_offset;
  // This is the file offset of the red mask; the others follow 4 bytes apart, in the order green,
  // blue, alpha.
  size_t masks_at;  // 0: no masks written anywhere
  size_t mask_count;
};
void PrintTo(const MaskPlaceCase& c, std::ostream* out) { *out << c.name; }

// With no palette or pixels, each offset is also the file's length. The 40-byte header with
// BI_BITFIELDS gives 14 + 40 + 12 = 66, masks at 54 right after the header. The 52- and 56-byte
// headers hold theirs inside, also at 54. The 64-byte OS/2 header gets none even with
// BI_ALPHABITFIELDS: 14 + 64 = 78.
const MaskPlaceCase kMaskPlaceCases[] = {
    {"Info40Bitfields", kBmpInfoHeader, kBmpBitfields, 66, 54, 3},
    {"Info40AlphaBitfields", kBmpInfoHeader, kBmpAlphaBitfields, 70, 54, 4},
    {"Info40Rgb", kBmpInfoHeader, kBmpRgb, 54, 0, 0},
    {"RgbMasks52", kBmpRgbMasksHeader, kBmpRgb, 66, 54, 3},
    {"RgbaMasks56", kBmpRgbaMasksHeader, kBmpBitfields, 70, 54, 4},
    {"Os2Header64", kBmpOs2Header, kBmpAlphaBitfields, 78, 0, 0},
    {"V4", kBmpV4Header, kBmpBitfields, 122, 54, 4},
    {"V5", kBmpV5Header, kBmpRgb, 138, 54, 4},
};

class MakeBmpMasks : public ::testing::TestWithParam<MaskPlaceCase> {};

TEST_P(MakeBmpMasks, GoWhereTheHeaderSizeAndCompressionPutThem) {
  const MaskPlaceCase& c = GetParam();
  BmpSpec spec;
  spec.info_header_size = c.header;
  spec.compression = c.compression;
  spec.bit_count = 32;
  // Each mask is one byte repeated and different from the others, so a read at the wrong mask's
  // offset yields a different value.
  spec.masks = {0x11111111, 0x22222222, 0x44444444, 0x88888888};
  const std::string bmp = MakeBmp(spec);
  // With no pixels, the file ends at the pixel offset, so a size mismatch means the headers or
  // masks took the wrong amount of room.
  ASSERT_EQ(bmp.size(), c.pixel_offset);
  EXPECT_EQ(Little32At(bmp, 10), c.pixel_offset);
  const uint32_t masks[] = {spec.masks.red, spec.masks.green, spec.masks.blue, spec.masks.alpha};
  for (size_t i = 0; i < c.mask_count; ++i)
    EXPECT_EQ(Little32At(bmp, c.masks_at + 4 * i), masks[i]);
  if (c.mask_count == 0) {
    // The red mask is written first wherever masks go, so the absence of its byte pattern shows
    // that no masks were written.
    EXPECT_EQ(bmp.find(std::string(4, '\x11')), std::string::npos) << "a mask was written";
  }
}

INSTANTIATE_TEST_SUITE_P(Headers, MakeBmpMasks, ::testing::ValuesIn(kMaskPlaceCases), CaseName());

TEST(MakeBmp, WritesAnyHeaderSizeAndWhatTheTestSays) {
  BmpSpec spec;
  // A 44-byte header keeps the 40 standard bytes plus the red mask at 40, and with the 3-byte gap
  // the file is 61 bytes long. The offset 7 is written as given even though the pixels start at
  // 61.
  spec.info_header_size = 44;
  spec.bitmap_array = true;
  spec.gap = "gap";
  spec.pixel_offset = 7;
  std::string bmp = MakeBmp(spec);
  EXPECT_EQ(bmp.substr(0, 2), "BA");
  EXPECT_EQ(bmp.size(), 14u + 44 + 3);
  EXPECT_EQ(Little32At(bmp, 10), 7u);
  EXPECT_EQ(bmp.substr(58), "gap");

  spec = BmpSpec();
  // An oversized header is written as 124 bytes whose size field still reads 0xFFFFFFFF.
  spec.info_header_size = 0xFFFFFFFF;
  bmp = MakeBmp(spec);
  EXPECT_EQ(bmp.size(), 14u + 124);
  EXPECT_EQ(Little32At(bmp, 14), 0xFFFFFFFFu);

  spec.info_header_size = kBmpOs2ShortHeader;
  // BI_RLE8 adds no masks, and a 16-byte header stops after the bit count, so the file is 30
  // bytes.
  spec.compression = kBmpRle8;
  bmp = MakeBmp(spec);
  EXPECT_EQ(bmp.size(), 14u + 16) << "the 16-byte header ends after the bit count";
}

TEST(PackBmpRows, PacksFromTheTopBitAndPadsEachRow) {
  // Two rows of three 1-bit, 4-bit, 16-bit and 24-bit pixels.
  EXPECT_EQ(PackBmpRows({1, 0, 1, 0, 1, 1}, 3, 1, BmpRowOrder::kTopDown),
            Bytes({0xA0, 0, 0, 0, 0x60, 0, 0, 0}));
  EXPECT_EQ(PackBmpRows({1, 0, 1, 0, 1, 1}, 3, 1, BmpRowOrder::kBottomUp),
            Bytes({0x60, 0, 0, 0, 0xA0, 0, 0, 0}));
  // Three 4-bit indices take 12 bits, or 2 bytes, so two padding bytes of 0xEE follow, while the
  // unused low nibble of 0x10 stays zero.
  EXPECT_EQ(PackBmpRows({0xF, 2, 1}, 3, 4, BmpRowOrder::kTopDown, '\xEE'),
            Bytes({0xF2, 0x10, 0xEE, 0xEE}));
  // 16-bit words come out low byte first, and the 6 data bytes pad to 8.
  EXPECT_EQ(PackBmpRows({0x1234, 0xABCD, 0x7FFF}, 3, 16, BmpRowOrder::kTopDown),
            Bytes({0x34, 0x12, 0xCD, 0xAB, 0xFF, 0x7F, 0, 0}));
  // Bottom-up with width 1, the second pixel's row is stored first, and each 3-byte pixel is
  // padded to 4.
  EXPECT_EQ(PackBmpRows({0x102030, 0x405060}, 1, 24, BmpRowOrder::kBottomUp),
            Bytes({0x60, 0x50, 0x40, 0, 0x30, 0x20, 0x10, 0}));
  EXPECT_EQ(PackBmpRows({0x80112233}, 1, 32, BmpRowOrder::kTopDown),
            Bytes({0x33, 0x22, 0x11, 0x80}));
}

TEST(BmpPalette, StoresBlueGreenRedAndTheReservedByte) {
  EXPECT_EQ(BmpPalette({0x99102030, 0x405060}),
            Bytes({0x30, 0x20, 0x10, 0x99, 0x60, 0x50, 0x40, 0}));
  // A 3-byte entry drops the colour's top byte.
  EXPECT_EQ(BmpPalette({0x99102030}, 3), Bytes({0x30, 0x20, 0x10}));
}

TEST(BmpRleCommands, AreThePairsBmpDefines) {
  EXPECT_EQ(RleRun(3, 7), Bytes({3, 7}));
  EXPECT_EQ(RleEndOfLine(), Bytes({0, 0}));
  EXPECT_EQ(RleEndOfBitmap(), Bytes({0, 1}));
  EXPECT_EQ(RleDelta(4, 5), Bytes({0, 2, 4, 5}));
  EXPECT_EQ(RleAbsolute(3, Bytes({1, 2, 3})), Bytes({0, 3, 1, 2, 3, 0}));
  EXPECT_EQ(RleAbsolute(4, Bytes({1, 2, 3, 4})), Bytes({0, 4, 1, 2, 3, 4}));
  // 5 RLE4 indices pack into 3 bytes, so a zero pad follows, while the even 4-byte RLE8 run above
  // gets none.
  EXPECT_EQ(RleAbsolute(5, PackNibbles({1, 2, 3, 4, 5})), Bytes({0, 5, 0x12, 0x34, 0x50, 0}));
  EXPECT_EQ(PackNibbles({0xA, 0xB, 0xC}), Bytes({0xAB, 0xC0}));
}

struct EncodeCase {
  const char* name;
  std::vector<uint8_t> row;
  unsigned bits;
  std::string encoded;
};
void PrintTo(const EncodeCase& c, std::ostream* out) { *out << c.name; }

// In Rle4Alternating, 1,2,1,2,1 form one run of 5 stored as 0x12, and the lone 3 becomes 0x33. In
// Rle4Absolute, no run of three starts before the 5s, so 1,2,3,4 go absolute as 0x12 0x34 with no
// pad.
const EncodeCase kEncodeCases[] = {
    // Three repeats make a run; the rest between runs an absolute run.
    {"Rle8RunThenAbsolute",
     {1, 1, 1, 2, 3, 4, 5, 5},
     8,
     RleRun(3, 1) + RleAbsolute(5, Bytes({2, 3, 4, 5, 5}))},
    {"Rle8ShortStretchesAsRunsOfOne",
     {1, 2, 7, 7, 7, 3},
     8,
     RleRun(1, 1) + RleRun(1, 2) + RleRun(3, 7) + RleRun(1, 3)},
    {"Rle8LongRunSplit", std::vector<uint8_t>(300, 9), 8, RleRun(255, 9) + RleRun(45, 9)},
    // RLE4 runs alternate two indices.
    {"Rle4Alternating", {1, 2, 1, 2, 1, 3}, 4, RleRun(5, 0x12) + RleRun(1, 0x33)},
    {"Rle4Absolute",
     {1, 2, 3, 4, 5, 5, 5},
     4,
     RleAbsolute(4, PackNibbles({1, 2, 3, 4})) + RleRun(3, 0x55)},
    {"Rle4PairAsOneRun", {1, 2}, 4, RleRun(2, 0x12)},
};

class BmpRleEncodeRow : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(BmpRleEncodeRow, EncodesAsAnEncoderWould) {
  EXPECT_EQ(RleEncodeRow(GetParam().row, GetParam().bits), GetParam().encoded);
}

INSTANTIATE_TEST_SUITE_P(Rows, BmpRleEncodeRow, ::testing::ValuesIn(kEncodeCases), CaseName());

TEST(BmpRleEncode, StoresTheBottomRowFirstAndEndsEachLine) {
  // With {1,1,1} as the top row and {2,2,2} below it, the bottom row's run comes first.
  EXPECT_EQ(RleEncode({1, 1, 1, 2, 2, 2}, 3, 8),
            RleRun(3, 2) + RleEndOfLine() + RleRun(3, 1) + RleEndOfLine() + RleEndOfBitmap());
}

TEST(RandomBmpSpec, MakesPicturesThatDecode) {
  const struct {
    uint16_t bits;
    uint32_t compression;
  } layouts[] = {{1, kBmpRgb},  {2, kBmpRgb},        {4, kBmpRgb},
                 {8, kBmpRgb},  {16, kBmpRgb},       {24, kBmpRgb},
                 {32, kBmpRgb}, {16, kBmpBitfields}, {32, kBmpAlphaBitfields},
                 {8, kBmpRle8}, {4, kBmpRle4}};
  for (const auto& layout : layouts) {
    // 19 pixels a row leaves the row data short of a multiple of 4 at every depth but 32, so rows
    // carry padding; 24 bits, for example, gives 57 bytes padded to 60. The decoded output holds 4
    // bytes a pixel.
    const BmpSpec spec = RandomBmpSpec(layout.bits, layout.compression, 19, 5, 7);
    const ReferenceBmpOutcome outcome = ReferenceBmpOutcomeOf(MakeBmp(spec));
    ASSERT_TRUE(outcome.bgra) << layout.bits << " " << layout.compression << ": "
                              << outcome.message;
    EXPECT_EQ(outcome.bgra->size(), 4u * 19 * 5);
  }
  // The same seed gives the same bytes, and seed 8 instead of 7 gives different ones.
  EXPECT_EQ(RandomBmpSpec(24, kBmpRgb, 19, 5, 7).pixels,
            RandomBmpSpec(24, kBmpRgb, 19, 5, 7).pixels);
  EXPECT_NE(RandomBmpSpec(24, kBmpRgb, 19, 5, 7).pixels,
            RandomBmpSpec(24, kBmpRgb, 19, 5, 8).pixels);
}

TEST(RandomBmpSpec, RunLengthPicturesHaveEveryKindOfRun) {
  for (uint16_t bits : {8, 4}) {
    const BmpSpec spec = RandomBmpSpec(bits, bits == 8 ? kBmpRle8 : kBmpRle4, 64, 8, 3);
    bool encoded = false, absolute = false;
    // The stream is walked two bytes at a time. A nonzero count is an encoded run, count 0 with 0
    // or 1 is an end of line or of bitmap, and count 0 with 3 or more is an absolute run followed
    // by its data; the encoder writes no deltas.
    for (size_t at = 0; at + 1 < spec.pixels.size();) {
      const unsigned count = static_cast<uint8_t>(spec.pixels[at]);
      const unsigned value = static_cast<uint8_t>(spec.pixels[at + 1]);
      at += 2;
      if (count >= 3) encoded = true;
      if (count == 0 && value >= 3) {
        absolute = true;
        // Absolute data takes one byte per RLE8 index or two RLE4 indices a byte, then a pad to an
        // even length, so 5 RLE4 indices take 3 bytes plus 1.
        const size_t bytes = bits == 8 ? value : (value + 1) / 2;
        at += bytes + bytes % 2;
      }
    }
    EXPECT_TRUE(encoded) << bits;
    EXPECT_TRUE(absolute) << bits;
  }
}

TEST(WriteBmpFile, WritesWhatMakeBmpMakesRowByRow) {
  TempDir dir;
  for (const BmpSpec& spec :
       {RandomBmpSpec(24, kBmpRgb, 7, 5, 2), RandomBmpSpec(4, kBmpRgb, 9, -3, 2)}) {
    const uint64_t row_bytes = BmpRowBytes(static_cast<uint64_t>(spec.width), spec.bit_count);
    WriteBmpFile(dir / "made.bmp", spec,
                 [&](uint64_t r) { return spec.pixels.substr(r * row_bytes, row_bytes); });
    EXPECT_EQ(ReadFileBytes(dir / "made.bmp"), MakeBmp(spec)) << spec.bit_count;
  }
}

TEST(WriteBmpFile, EncodesRunLengthRowsAsTheyCome) {
  TempDir dir;
  for (uint16_t bits : {8, 4}) {
    // RandomBmpSpec supplies the palette and compression, and width is then set to 6. Its pixels
    // go unused, since WriteBmpFile ignores spec.pixels and they are replaced before MakeBmp.
    BmpSpec spec = RandomBmpSpec(bits, bits == 8 ? kBmpRle8 : kBmpRle4, 1, 3, 2);
    spec.width = 6;
    spec.trailing = "end";
    const std::vector<std::string> rows = {Bytes({1, 1, 1, 1, 2, 3}), Bytes({4, 5, 6, 7, 8, 9}),
                                           Bytes({0, 0, 0, 0, 0, 0})};
    // rows[0] is the first stored row, which is the picture's bottom row.
    WriteBmpFile(dir / "made.bmp", spec, [&](uint64_t r) { return rows[r]; });
    std::vector<uint8_t> indices;
    // RleEncode takes the top row first, so the rows are reversed here; it then stores the bottom
    // row first again, matching what WriteBmpFile wrote.
    for (size_t r = rows.size(); r-- > 0;)
      indices.insert(indices.end(), rows[r].begin(), rows[r].end());
    spec.pixels = RleEncode(indices, 6, bits);
    EXPECT_EQ(ReadFileBytes(dir / "made.bmp"), MakeBmp(spec)) << bits;
  }
}

TEST(WriteBmpFile, RefusesARowOfTheWrongLength) {
  TempDir dir;
  const BmpSpec spec = RandomBmpSpec(24, kBmpRgb, 7, 5, 2);
  // Width 7 at 24 bits gives 21 data bytes padded to 24, so an unpadded 21-byte row is refused.
  EXPECT_THROW(WriteBmpFile(dir / "made.bmp", spec, [](uint64_t) { return std::string(21, 'x'); }),
               std::invalid_argument);
}

}  // namespace
}  // namespace pelorin::testing
