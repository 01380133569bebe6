/*
 * Checks the header sorting of tga_format.h on headers built by MakeTgaFile from a few fields.
 * kLayoutCases hold decodable variants with their expected kind, encoding and pixel offset.
 * kClassicLayoutCases hold headers that fall back to the legacy reading. kUndecodableCases name a
 * TGA type and expect the exact refusal text. The layout test also requires that no case in the
 * first two tables gets a refusal, and a separate test requires NamesTgaVariant to split those
 * tables exactly. StoredRowBytes and headers cut short are tested on their own.
 */
#include "formats/tga/tga_format.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "testing/case_name.h"
#include "testing/tga_fixture.h"

namespace pelorin {
namespace {

using testing::MakeTgaFile;
using testing::TgaFields;

// The kind every legacy reading reports, the same as TgaLayoutOf's default.
constexpr TgaPixelKind kLegacy = TgaPixelKind::kBgra32;

// A header and the layout TgaLayoutOf must give for it. pixel_offset counts the header, the ID
// field and any colour map.
struct LayoutCase {
  const char* name;
  TgaFields fields;
  TgaPixelKind kind;
  bool run_length;
  uint64_t pixel_offset;
};
// Lets gtest print a failing case by its name rather than by its bytes.
void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.name; }

// Every case is 3 by 2 pixels, so the size checks in the layout test hold for every table. By
// default there is no map and no ID.
TgaFields Fields(uint8_t image_type, uint8_t depth, uint8_t map_type = 0, uint16_t map_length = 0,
                 uint8_t entry_bits = 0, std::string id = "") {
  TgaFields fields;
  fields.image_type = image_type;
  fields.depth = depth;
  fields.map_type = map_type;
  fields.map_length = map_length;
  fields.entry_bits = entry_bits;
  fields.id = std::move(id);
  fields.width = 3;
  fields.height = 2;
  return fields;
}

// Offsets are written as sums: 18 for the header, then the ID's length, then entries times their
// whole-byte size. For example, 256 entries of 32 bits add 1024, and 5 entries of 15 bits add 10.
const LayoutCase kLayoutCases[] = {
    // The classic file, and its pixels after the ID field and a colour map.
    {"Classic", Fields(2, 32), TgaPixelKind::kBgra32, false, 18},
    {"ClassicWithId", Fields(2, 32, 0, 0, 0, "Truevision(R) Sample Image"), TgaPixelKind::kBgra32,
     false, 18 + 26},
    {"ClassicWithUnusedMap", Fields(2, 32, 1, 10, 24, "id"), TgaPixelKind::kBgra32, false,
     18 + 2 + 30},
    // True colour.
    {"TrueColour24", Fields(2, 24), TgaPixelKind::kBgr24, false, 18},
    {"TrueColour16", Fields(2, 16), TgaPixelKind::kRgb15, false, 18},
    {"TrueColour15", Fields(2, 15), TgaPixelKind::kRgb15, false, 18},
    {"TrueColour15MapOf15BitEntries", Fields(2, 15, 1, 3, 15), TgaPixelKind::kRgb15, false, 18 + 6},
    {"RunLength32", Fields(10, 32), TgaPixelKind::kBgra32, true, 18},
    {"RunLength24WithId", Fields(10, 24, 0, 0, 0, "abc"), TgaPixelKind::kBgr24, true, 21},
    {"RunLength16", Fields(10, 16), TgaPixelKind::kRgb15, true, 18},
    // Greyscale.
    {"Grey8", Fields(3, 8), TgaPixelKind::kGrey8, false, 18},
    {"GreyAlpha16", Fields(3, 16), TgaPixelKind::kGreyAlpha16, false, 18},
    {"RunLengthGrey8", Fields(11, 8), TgaPixelKind::kGrey8, true, 18},
    {"RunLengthGreyWithUnusedMap", Fields(11, 16, 1, 2, 32), TgaPixelKind::kGreyAlpha16, true,
     18 + 8},
    {"Grey1", Fields(3, 1, 0, 0, 0, "id"), TgaPixelKind::kGrey1, false, 18 + 2},
    {"Grey1WithUnusedMap", Fields(3, 1, 1, 2, 24), TgaPixelKind::kGrey1, false, 18 + 6},
    // Colour-mapped: entries of 15 bits take two bytes.
    {"Mapped32", Fields(1, 8, 1, 256, 32), TgaPixelKind::kIndex8, false, 18 + 1024},
    {"Mapped24", Fields(1, 8, 1, 5, 24, "x"), TgaPixelKind::kIndex8, false, 18 + 1 + 15},
    {"Mapped16", Fields(1, 8, 1, 5, 16), TgaPixelKind::kIndex8, false, 18 + 10},
    {"Mapped15", Fields(1, 8, 1, 5, 15), TgaPixelKind::kIndex8, false, 18 + 10},
    {"RunLengthMapped", Fields(9, 8, 1, 300, 24), TgaPixelKind::kIndex8, true, 18 + 900},
    // Entries of 8 bits are grey levels, as netpbm's pamtotga -cmap writes.
    {"MappedGrey", Fields(1, 8, 1, 5, 8, "id"), TgaPixelKind::kIndex8, false, 18 + 2 + 5},
    {"RunLengthMappedGrey", Fields(9, 8, 1, 256, 8), TgaPixelKind::kIndex8, true, 18 + 256},
};

// Headers that name no TGA image type: read the old way, 32 bits from byte
// 18, whatever the ID length says.
const LayoutCase kClassicLayoutCases[] = {
    {"UnknownImageType", Fields(4, 32, 0, 0, 0, "id"), kLegacy, false, 18},
    {"NoImageData", Fields(0, 32, 0, 0, 0, "id"), kLegacy, false, 18},
    {"ZerosUpToTheSize", Fields(0, 0), kLegacy, false, 18},
    {"MapTypeTwo", Fields(2, 24, 2, 0, 0, "id"), kLegacy, false, 18},
    {"ClassicWithMapTypeTwo", Fields(2, 32, 2, 4, 24, "id"), kLegacy, false, 18},
    {"SixteenBitIndicesWithMapTypeTwo", Fields(1, 16, 2, 4, 24, "id"), kLegacy, false, 18},
    {"HuffmanWithMapTypeTwo", Fields(32, 8, 2, 4, 24, "id"), kLegacy, false, 18},
};

// Views a built file's characters as the byte pointer the header functions take.
const uint8_t* Header(const std::string& file) {
  return reinterpret_cast<const uint8_t*>(file.data());
}

// One fixture serves both layout tables, so decodable and legacy headers face the same checks.
class TgaLayoutOfTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(TgaLayoutOfTest, NamesTheVariantOrFallsBackToTheClassicReading) {
  const LayoutCase& c = GetParam();
  const std::string file = MakeTgaFile(c.fields, "", "");
  // Only 18 bytes are passed. TgaLayoutOf reads just the header fields and derives the ID and map
  // sizes from them.
  TgaLayout layout = TgaLayoutOf(Header(file), 18);
  EXPECT_EQ(layout.size.width, 3);
  EXPECT_EQ(layout.size.height, 2);
  EXPECT_EQ(layout.pixel_kind, c.kind);
  EXPECT_EQ(layout.run_length_encoded, c.run_length);
  EXPECT_EQ(layout.pixel_offset, c.pixel_offset);
  // No header that is decodable or read the legacy way may produce a refusal message.
  EXPECT_EQ(UndecodableTgaVariant(Header(file), 18), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Headers, TgaLayoutOfTest, ::testing::ValuesIn(kLayoutCases),
                         testing::CaseName());
// The legacy table runs the same test, so a header that drifts into the decodable group fails on
// its kind or offset.
INSTANTIATE_TEST_SUITE_P(ClassicHeaders, TgaLayoutOfTest, ::testing::ValuesIn(kClassicLayoutCases),
                         testing::CaseName());

// The two layout tables must split exactly: true for every decodable case, false for every legacy
// one.
TEST(NamesTgaVariantTest, IsTrueForVariantsOnly) {
  for (const LayoutCase& c : kLayoutCases) {
    const std::string file = MakeTgaFile(c.fields, "", "");
    EXPECT_TRUE(NamesTgaVariant(Header(file), 18)) << c.name;
  }
  for (const LayoutCase& c : kClassicLayoutCases) {
    const std::string file = MakeTgaFile(c.fields, "", "");
    EXPECT_FALSE(NamesTgaVariant(Header(file), 18)) << c.name;
  }
}

// The ID "ab" puts the map at 18 + 2 = 20, and 40 entries of 15 bits take 2 bytes each, so the
// pixels start at 100.
TEST(TgaLayoutOfTest, GivesTheColourMapOfAMappedFile) {
  TgaFields fields = Fields(9, 8, 1, 40, 15, "ab");
  // Set separately because Fields takes no first index.
  fields.map_first = 7;
  const std::string file = MakeTgaFile(fields, "", "");
  TgaLayout layout = TgaLayoutOf(reinterpret_cast<const uint8_t*>(file.data()), 18);
  EXPECT_EQ(layout.colour_map.offset, 20u);
  EXPECT_EQ(layout.colour_map.first_index, 7);
  EXPECT_EQ(layout.colour_map.length, 40);
  EXPECT_EQ(layout.colour_map.entry_kind, TgaPixelKind::kRgb15);
  EXPECT_EQ(layout.pixel_offset, 20u + 80u);

  // Entries of 8 bits take one byte and become grey levels, so the same 40 entries end at 20 + 40.
  fields.entry_bits = 8;
  const std::string grey = MakeTgaFile(fields, "", "");
  layout = TgaLayoutOf(reinterpret_cast<const uint8_t*>(grey.data()), 18);
  EXPECT_EQ(layout.colour_map.entry_kind, TgaPixelKind::kGrey8);
  EXPECT_EQ(layout.pixel_offset, 20u + 40u);
}

// A pixel count and the stored row bytes expected for it under one kind.
struct RowBytesCase {
  const char* name;
  TgaPixelKind kind;
  uint64_t pixels;
  uint64_t bytes;
};
void PrintTo(const RowBytesCase& c, std::ostream* out) { *out << c.name; }

// A 1-bit row is padded to whole bytes; other rows are whole pixels.
const RowBytesCase kRowBytesCases[] = {
    {"Grey1OfNone", TgaPixelKind::kGrey1, 0, 0},
    {"Grey1OfOne", TgaPixelKind::kGrey1, 1, 1},
    {"Grey1OfSeven", TgaPixelKind::kGrey1, 7, 1},
    {"Grey1OfEight", TgaPixelKind::kGrey1, 8, 1},
    {"Grey1OfNine", TgaPixelKind::kGrey1, 9, 2},
    {"Grey1OfTheWidest", TgaPixelKind::kGrey1, 65535, 8192},
    {"Grey8", TgaPixelKind::kGrey8, 9, 9},
    {"Rgb15", TgaPixelKind::kRgb15, 9, 18},
    {"Bgr24", TgaPixelKind::kBgr24, 65535, uint64_t{3} * 65535},
    {"Bgra32", TgaPixelKind::kBgra32, 65535, uint64_t{4} * 65535},
};

class StoredRowBytesTest : public ::testing::TestWithParam<RowBytesCase> {};

// kGrey1 rounds up, so 65535 pixels give (65535 + 7) / 8 = 8192 bytes; other kinds multiply, so 9
// kRgb15 pixels give 18.
TEST_P(StoredRowBytesTest, CountsWholeBytes) {
  EXPECT_EQ(StoredRowBytes(GetParam().kind, GetParam().pixels), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(Rows, StoredRowBytesTest, ::testing::ValuesIn(kRowBytesCases),
                         testing::CaseName());

// Sixteen or seventeen bytes hold a size but not the whole header: such a
// file is read the old way, whatever its first bytes say.
TEST(TgaLayoutOfTest, AHeaderCutShortIsReadTheOldWay) {
  // At full length this run-length 24-bit header with an ID is decodable, so the legacy results
  // below come from the length alone.
  std::string file = MakeTgaFile(Fields(10, 24, 0, 0, 0, "id"), "", "");
  // 16 and 17 bytes still cover the size fields, which TgaLayoutOf reads before it checks the
  // length.
  for (size_t length : {16u, 17u}) {
    TgaLayout layout = TgaLayoutOf(reinterpret_cast<const uint8_t*>(file.data()), length);
    EXPECT_EQ(layout.pixel_kind, kLegacy) << length;
    EXPECT_FALSE(layout.run_length_encoded) << length;
    EXPECT_EQ(layout.pixel_offset, 18u) << length;
    // The width is still taken from the short header.
    EXPECT_EQ(layout.size.width, 3) << length;
    EXPECT_FALSE(NamesTgaVariant(Header(file), length)) << length;
  }
  // At 18 bytes these 16-bit indices would be refused; cut short, they get no message and are read
  // the legacy way.
  const std::string undecodable = MakeTgaFile(Fields(1, 16, 1, 5, 24), "", "");
  for (size_t length : {16u, 17u})
    EXPECT_EQ(UndecodableTgaVariant(Header(undecodable), length), std::nullopt) << length;
}

// A header that names a TGA type without a variant, and the refusal text expected for it.
struct UndecodableCase {
  const char* name;
  TgaFields fields;
  const char* said;
};
void PrintTo(const UndecodableCase& c, std::ostream* out) { *out << c.name; }

// Image types 1, 2, 3, 9, 10 and 11 whose depth, colour-map type or entry
// size make no variant, and Truevision's compressed types, with colour-map
// type 0 or 1.
const UndecodableCase kUndecodableCases[] = {
    {"TrueColourOf8Bits", Fields(2, 8, 0, 0, 0, "id"), "image type 2, 8-bit true colour"},
    {"TrueColourOf31Bits", Fields(10, 31), "image type 10, 31-bit true colour, run-length encoded"},
    {"GreyOf24Bits", Fields(3, 24, 1, 2, 24), "image type 3, 24-bit greyscale"},
    {"RunLengthGreyOf32Bits", Fields(11, 32),
     "image type 11, 32-bit greyscale, run-length encoded"},
    {"RunLengthGreyOf1Bit", Fields(11, 1), "image type 11, 1-bit greyscale, run-length encoded"},
    {"GreyOfNoBits", Fields(3, 0), "image type 3, 0-bit greyscale"},
    {"MappedWithoutMap", Fields(1, 8, 0, 5, 24, "id"), "image type 1, no colour map"},
    {"MappedOf16BitIndices", Fields(1, 16, 1, 5, 24), "image type 1, 16-bit colour indices"},
    // The indices are named first, then the map.
    {"RunLengthMappedOf16BitIndicesWithoutMap", Fields(9, 16),
     "image type 9, 16-bit colour indices, run-length encoded"},
    {"MappedEntriesOf12Bits", Fields(9, 8, 1, 5, 12, "id"),
     "image type 9, colour-map entries of 12 bits, run-length encoded"},
    {"MappedEntriesOf0Bits", Fields(1, 8, 1, 5, 0), "image type 1, colour-map entries of 0 bits"},
    {"Huffman", Fields(32, 8, 1, 256, 24), "image type 32, Huffman and delta compression"},
    {"HuffmanWithoutMap", Fields(32, 8), "image type 32, Huffman and delta compression"},
    {"HuffmanInFourPasses", Fields(33, 8, 1, 256, 24),
     "image type 33, Huffman and delta compression in four passes"},
};

class UndecodableTgaVariantTest : public ::testing::TestWithParam<UndecodableCase> {};

TEST_P(UndecodableTgaVariantTest, SaysWhatTheHeaderNames) {
  const std::string file = MakeTgaFile(GetParam().fields, "", "");
  // Each case must still count as naming a TGA type, so it is refused by name and not read the
  // legacy way.
  EXPECT_TRUE(NamesTgaVariant(Header(file), 18));
  // Compares the whole message, so the order of its parts matters: type, reason, then any
  // run-length note.
  EXPECT_EQ(UndecodableTgaVariant(Header(file), 18), GetParam().said);
}

INSTANTIATE_TEST_SUITE_P(Headers, UndecodableTgaVariantTest, ::testing::ValuesIn(kUndecodableCases),
                         testing::CaseName());

}  // namespace
}  // namespace pelorin
