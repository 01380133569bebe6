// The tests' reference BMP decoder, held against the BMP rules by worked
// values on small hand-made files, and against every way the rules say a
// file fails, with its exact message and the order of the checks where two
// faults meet. Real makers' files check it against their makers' own
// reading (tools/real-pictures.txt).
#include "testing/reference_bmp.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "testing/bmp_cases.h"
#include "testing/bmp_fixture.h"
#include "testing/bytes.h"
#include "testing/case_name.h"
#include "testing/reference_ici.h"
#include "testing/tga_fixture.h"
#include "testing/worked_values.h"

namespace pelorin::testing {
namespace {

// Writes the low 16 bits of `value` low byte first, so 0x1234 gives the bytes 0x34, 0x12, the
// order in which a BMP stores a 16-bit pixel word.
std::string Little16(uint32_t value) {
  return Bytes({static_cast<int>(value & 0xFF), static_cast<int>(value >> 8 & 0xFF)});
}

class ReferenceBmpWorkedValues : public ::testing::TestWithParam<BmpWorkedCase> {};

// Each worked case is built from its spec and must decode to exactly the case's pixels, with no
// failure class.
TEST_P(ReferenceBmpWorkedValues, DecodeEachPixelByTheRules) {
  const BmpWorkedCase& c = GetParam();
  const std::string bmp = MakeBmp(c.spec);
  const ReferenceBmpOutcome outcome = ReferenceBmpOutcomeOf(bmp);
  ASSERT_TRUE(outcome.bgra) << outcome.message;
  EXPECT_EQ(*outcome.bgra, c.bgra);
  EXPECT_EQ(outcome.width, static_cast<uint32_t>(c.spec.width));
  // Checks the height through the pixel count: width times height times 4 bytes must equal the
  // expected size. It is multiplied in 64 bits so that a large picture cannot wrap.
  EXPECT_EQ(uint64_t{outcome.width} * outcome.height * 4, c.bgra.size());
  EXPECT_EQ(outcome.failure_class, "");
  // The ICI read straight from the file must match the ICI taken from the expected pixels, so both
  // paths agree.
  EXPECT_EQ(ReferenceBmpIci(bmp), ReferenceIciPixels(c.bgra));
}

INSTANTIATE_TEST_SUITE_P(Rules, ReferenceBmpWorkedValues, ::testing::ValuesIn(BmpWorkedCases()),
                         CaseName());

struct HeaderCase {
  const char* name;
  uint32_t size;
};
void PrintTo(const HeaderCase& c, std::ostream* out) { *out << c.name; }

const HeaderCase kHeaderCases[] = {
    {"Os2Core12", kBmpOs2CoreHeader},
    {"Os2Short16", kBmpOs2ShortHeader},
    {"Info40", kBmpInfoHeader},
    {"RgbMasks52", kBmpRgbMasksHeader},
    {"RgbaMasks56", kBmpRgbaMasksHeader},
    {"Os2Whole64", kBmpOs2Header},
    {"V4", kBmpV4Header},
    {"V5", kBmpV5Header},
};

class ReferenceBmpHeaderSize : public ::testing::TestWithParam<HeaderCase> {};

// The same two-by-two picture is written after each known info-header size, and it must come back
// unchanged, so each size's pixel start is found correctly.
TEST_P(ReferenceBmpHeaderSize, FindsThePixelsAfterEveryHeaderSize) {
  const BmpSpec spec = TwoByTwoBmp(GetParam().size);
  const ReferenceBmpOutcome outcome = ReferenceBmpOutcomeOf(MakeBmp(spec));
  ASSERT_TRUE(outcome.bgra) << outcome.message;
  EXPECT_EQ(*outcome.bgra, TwoByTwoBgra());
  EXPECT_EQ(outcome.height, 2u);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ReferenceBmpHeaderSize, ::testing::ValuesIn(kHeaderCases),
                         CaseName());

// Every 16-bit word, 256 x 256 pixels.
std::string EveryWord() {
  // 65536 little-endian words at 2 bytes make 256 rows of 512 bytes each. A row length that is a
  // multiple of 4 leaves no padding, and with the height of -256 used below, the words decode in
  // file order.
  std::string pixels;
  for (uint32_t word = 0; word <= 0xFFFF; ++word) pixels += Little16(word);
  return pixels;
}

// With 565 masks, each word's ICI is that same word followed by the byte 0x1F, so every colour the
// file can hold passes through unchanged.
TEST(ReferenceBmp, FiveSixFiveGivesBackItsOwnColoursInIci) {
  BmpSpec spec = BmpSpecOf(kBmpInfoHeader, 256, -256, 16, kBmpBitfields);
  spec.masks = kBmpMasks565;
  spec.pixels = EveryWord();
  const std::optional<std::string> ici = ReferenceBmpIci(MakeBmp(spec));
  ASSERT_TRUE(ici);
  std::string expected;
  for (uint32_t word = 0; word <= 0xFFFF; ++word) expected += Little16(word) + Bytes({0x1F});
  EXPECT_TRUE(*ici == expected);
}

// 5 bits rounded to 8 and cut to ICI's 6 bits of green: 2v, one more from
// v = 16 on (where the rounded value's low bits reach 4).
TEST(ReferenceBmp, FiveFiveFiveGivesItsBitsInIci) {
  BmpSpec spec = BmpSpecOf(kBmpInfoHeader, 256, -256, 16);
  spec.pixels = EveryWord();
  const std::optional<std::string> ici = ReferenceBmpIci(MakeBmp(spec));
  ASSERT_TRUE(ici);
  std::string expected;
  for (uint32_t word = 0; word <= 0xFFFF; ++word) {
    // In 16-bit BI_RGB, red sits at bit 10, green at bit 5 and blue at bit 0, five bits each.
    const uint32_t red = word >> 10 & 31, green = word >> 5 & 31, blue = word & 31;
    // For example, green 15 gives 30 and green 16 gives 33, while 31 reaches 63, the top of six
    // bits.
    const uint32_t green6 = 2 * green + (green >= 16 ? 1 : 0);
    // Red and blue keep their five bits, and the result is re-packed as a 565 word in which green
    // takes six.
    expected += Little16(red << 11 | green6 << 5 | blue) + Bytes({0x1F});
  }
  EXPECT_TRUE(*ici == expected);
}

TEST(ReferenceBmp, GivesTheIciOfTheWorkedValues) {
  // Eight 32-bit pixels in one row hold the worked values, and their ICI must equal the worked
  // ICI.
  BmpSpec spec = BmpSpecOf(kBmpInfoHeader, 8, 1, 32);
  spec.pixels = WorkedValuesBgra();
  EXPECT_EQ(ReferenceBmpIci(MakeBmp(spec)), WorkedValuesIci());
}

// Random pictures stored two ways that must give the same pixels.
struct StorageCase {
  const char* name;
  BmpSpec plain;
  BmpSpec other;
};
void PrintTo(const StorageCase& c, std::ostream* out) { *out << c.name; }

// Gives `count` palette indices below 2 to the power `bits`, from the same bytes for the same
// seed. A byte divisible by 3 repeats the previous index, which makes runs for the encoder to
// find.
std::vector<uint8_t> RandomIndices(size_t count, unsigned bits, uint32_t seed) {
  const std::string bytes = RandomBytes(count, seed);
  std::vector<uint8_t> indices;
  for (size_t i = 0; i < count; ++i) {
    // Runs of equal indices, for the encoder to find.
    const bool repeat = i > 0 && static_cast<uint8_t>(bytes[i]) % 3 == 0;
    // Otherwise the index is the byte's top `bits` bits, so for 4 bits, 0xB7 gives 11.
    indices.push_back(repeat ? indices.back()
                             : static_cast<uint8_t>(static_cast<uint8_t>(bytes[i]) >> (8 - bits)));
  }
  return indices;
}

// Integer division sets the height, so any indices beyond a whole number of rows are dropped.
BmpSpec IndexedPicture(const std::vector<uint8_t>& indices, int32_t width, uint16_t bits,
                       uint32_t compression) {
  const int32_t height = static_cast<int32_t>(indices.size()) / width;
  BmpSpec spec = BmpSpecOf(kBmpInfoHeader, width, height, bits, compression);
  // The palette is always full, with 2 to the power `bits` entries of 4 bytes each (1024 bytes at
  // 8 bits). Seed 5 makes it the same for both storages of a case.
  spec.palette = RandomBytes(size_t{4} << bits, 5);
  if (compression == kBmpRgb) {
    // Uncompressed indices are packed bottom-up, and any other compression is run-length encoded
    // from the same indices.
    spec.pixels = PackBmpRows(std::vector<uint32_t>(indices.begin(), indices.end()),
                              static_cast<uint64_t>(width), bits, BmpRowOrder::kBottomUp);
  } else {
    spec.pixels = RleEncode(indices, static_cast<uint64_t>(width), bits);
  }
  return spec;
}

// Each case builds both specs from the same seeds and sizes, so any difference in the pixels comes
// only from how they are stored.
const StorageCase kStorageCases[] = {
    {"TopDown", RandomBmpSpec(24, kBmpRgb, 13, 11, 2),
     [] {
       BmpSpec spec = RandomBmpSpec(24, kBmpRgb, 13, 11, 2);
       spec.height = -11;
       const uint64_t row_bytes = BmpRowBytes(13, 24);
       std::string flipped;
       // Counts r down from 10 to 0 to reverse the row order. A negative height then marks the
       // rows top-down, so the reversed rows decode to the same picture.
       for (uint64_t r = 11; r-- > 0;) flipped += spec.pixels.substr(r * row_bytes, row_bytes);
       spec.pixels = flipped;
       return spec;
     }()},
    {"Rle8", IndexedPicture(RandomIndices(size_t{37} * 9, 8, 6), 37, 8, kBmpRgb),
     IndexedPicture(RandomIndices(size_t{37} * 9, 8, 6), 37, 8, kBmpRle8)},
    {"Rle4", IndexedPicture(RandomIndices(size_t{37} * 9, 4, 7), 37, 4, kBmpRgb),
     IndexedPicture(RandomIndices(size_t{37} * 9, 4, 7), 37, 4, kBmpRle4)},
    {"Rgb16AsMasks555", RandomBmpSpec(16, kBmpRgb, 13, 11, 3),
     With(RandomBmpSpec(16, kBmpRgb, 13, 11, 3),
          [](BmpSpec& s) {
            // A V5 header with 555 masks spells out the layout that plain 16-bit BI_RGB implies.
            s.info_header_size = kBmpV5Header;
            s.compression = kBmpBitfields;
            s.masks = kBmpMasks555;
          })},
    {"Rgb32AsMasks8888", RandomBmpSpec(32, kBmpRgb, 13, 11, 4),
     With(RandomBmpSpec(32, kBmpRgb, 13, 11, 4),
          [](BmpSpec& s) {
            // A V4 header with 8888 masks describes the same 32-bit pixels through bitfields.
            s.info_header_size = kBmpV4Header;
            s.compression = kBmpBitfields;
            s.masks = kBmpMasks8888;
          })},
    {"Palette8InOs2Header", IndexedPicture(RandomIndices(size_t{7} * 5, 8, 8), 7, 8, kBmpRgb),
     With(IndexedPicture(RandomIndices(size_t{7} * 5, 8, 8), 7, 8, kBmpRgb),
          [](BmpSpec& s) {
            // The 12-byte OS/2 header takes 3-byte palette entries, so the fourth byte of each
            // entry is dropped (1024 bytes become 768).
            s.info_header_size = kBmpOs2CoreHeader;
            std::string entries;
            for (size_t at = 0; at < s.palette.size(); at += 4) entries += s.palette.substr(at, 3);
            s.palette = entries;
          })},
};

class ReferenceBmpStorage : public ::testing::TestWithParam<StorageCase> {};

// Both specs must decode, and their pixels must be byte for byte equal.
TEST_P(ReferenceBmpStorage, GivesTheSamePixelsHoweverTheyAreStored) {
  const ReferenceBmpOutcome plain = ReferenceBmpOutcomeOf(MakeBmp(GetParam().plain));
  const ReferenceBmpOutcome other = ReferenceBmpOutcomeOf(MakeBmp(GetParam().other));
  ASSERT_TRUE(plain.bgra) << plain.message;
  ASSERT_TRUE(other.bgra) << other.message;
  EXPECT_TRUE(*plain.bgra == *other.bgra);
}

INSTANTIATE_TEST_SUITE_P(Pictures, ReferenceBmpStorage, ::testing::ValuesIn(kStorageCases),
                         CaseName());

// Files that fail, each with its failure class and exact message. Where
// two faults meet, the name says which is found first.

class ReferenceBmpFailure : public ::testing::TestWithParam<BmpFailureCase> {};

// A failing file gives no pixels and no ICI, only its expected class and exact message.
TEST_P(ReferenceBmpFailure, FailsWithItsMessage) {
  const BmpFailureCase& c = GetParam();
  const ReferenceBmpOutcome outcome = ReferenceBmpOutcomeOf(c.bmp);
  EXPECT_FALSE(outcome.bgra);
  EXPECT_EQ(outcome.failure_class, c.failure_class);
  EXPECT_EQ(outcome.message, c.message);
  EXPECT_FALSE(ReferenceBmpIci(c.bmp));
}

INSTANTIATE_TEST_SUITE_P(Files, ReferenceBmpFailure, ::testing::ValuesIn(BmpFailureCases()),
                         CaseName());

// Every way of cutting a good file fails as short.
struct CutCase {
  const char* name;
  BmpSpec spec;
};
void PrintTo(const CutCase& c, std::ostream* out) { *out << c.name; }

const CutCase kCutCases[] = {
    {"Rgb24", TwoByTwoBmp()},
    {"Os2Palette4", With(RandomBmpSpec(4, kBmpRgb, 5, 3),
                         [](BmpSpec& s) {
                           s.info_header_size = kBmpOs2CoreHeader;
                           // Keeps 48 bytes: sixteen 3-byte entries, the full palette at 4 bits.
                           s.palette = s.palette.substr(0, 48);
                         })},
    {"Bitfields16", RandomBmpSpec(16, kBmpBitfields, 3, 2)},
    {"V5AlphaBitfields32", With(RandomBmpSpec(32, kBmpAlphaBitfields, 3, 2),
                                [](BmpSpec& s) { s.info_header_size = kBmpV5Header; })},
    {"Rle8", RandomBmpSpec(8, kBmpRle8, 9, 4)},
    {"Rle4", RandomBmpSpec(4, kBmpRle4, 9, 4)},
};

class ReferenceBmpCut : public ::testing::TestWithParam<CutCase> {};

// Every prefix of a good file, from empty to one byte short, must fail as a read past its end.
TEST_P(ReferenceBmpCut, FailsAsShortWhereverTheFileEnds) {
  const std::string bmp = MakeBmp(GetParam().spec);
  // The whole file must decode first, so each failure comes from the cut alone.
  ASSERT_TRUE(ReferenceBmpOutcomeOf(bmp).bgra);
  for (size_t length = 0; length < bmp.size(); ++length) {
    const ReferenceBmpOutcome outcome = ReferenceBmpOutcomeOf(bmp.substr(0, length));
    EXPECT_EQ(outcome.failure_class, "EInOutError") << length;
    EXPECT_EQ(outcome.message, "Read beyond end of file") << length;
  }
}

INSTANTIATE_TEST_SUITE_P(Files, ReferenceBmpCut, ::testing::ValuesIn(kCutCases), CaseName());

TEST(ReadBmpHeader, ReadsTheFieldsWhereTheHeaderSizePutsThem) {
  BmpSpec spec = RandomBmpSpec(8, kBmpRle8, 300, 7);
  spec.info_header_size = kBmpV5Header;
  spec.colours_used = 200;
  std::optional<ReferenceBmpHeader> header = ReadBmpHeader(MakeBmp(spec));
  ASSERT_TRUE(header);
  EXPECT_EQ(header->info_header_size, 124u);
  EXPECT_EQ(header->width, 300);
  EXPECT_EQ(header->height, 7);
  EXPECT_EQ(header->bit_count, 8);
  EXPECT_EQ(header->compression, 1u);
  EXPECT_EQ(header->colours_used, 200u);
  // 14 bytes of file header, 124 of V5 header and a 256-entry palette of 4 bytes each put the
  // pixels at 1162.
  EXPECT_EQ(header->pixel_offset, 14u + 124 + 1024);

  // 40000 does not fit in a signed 16 bits, so the 12-byte header's width must be read as
  // unsigned.
  header = ReadBmpHeader(MakeBmp(BmpSpecOf(kBmpOs2CoreHeader, 40000, 3, 24)));
  ASSERT_TRUE(header);
  EXPECT_EQ(header->width, 40000);
  EXPECT_EQ(header->bit_count, 24);
  EXPECT_EQ(header->compression, 0u);

  // The 16-byte header still gives a signed height of -2.
  header = ReadBmpHeader(MakeBmp(BmpSpecOf(kBmpOs2ShortHeader, 2, -2, 16, kBmpRle8)));
  ASSERT_TRUE(header);
  EXPECT_EQ(header->height, -2);
  EXPECT_EQ(header->compression, 0u);  // the 16-byte header has no such field

  // 53 bytes falls one short of the 14-byte file header plus the 40-byte info header, so no header
  // is read; a bare signature fails the same way.
  EXPECT_FALSE(ReadBmpHeader(MakeBmp(TwoByTwoBmp()).substr(0, 53)));
  EXPECT_FALSE(ReadBmpHeader("BM"));
}

}  // namespace
}  // namespace pelorin::testing
