#include "formats/tga/tga_source.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "testing/bytes.h"
#include "testing/case_name.h"
#include "testing/memory_file.h"
#include "testing/read_beyond_end.h"
#include "testing/tga_fixture.h"

namespace pelorin {
namespace {

using testing::Bytes;
using testing::MakeTga;
using testing::MakeTgaFile;
using testing::MemorySource;
using testing::ReadsBeyondEnd;
using testing::TgaFields;
using testing::VariantFields;

TEST(TgaSourceTest, ReadsWidthAndHeightLittleEndian) {
  std::string header(18, '\0');
  header[12] = '\x40';
  header[13] = '\x01';
  header[14] = '\xF0';
  header[15] = '\x00';
  // Every pixel there, as the source requires of an uncompressed image.
  MemorySource file(header + std::string(size_t{4} * 320 * 240, '\0'));
  ImageSize size = TgaSource(file).layout().size;
  EXPECT_EQ(size.width, 320);
  EXPECT_EQ(size.height, 240);

  // Run-length data, which is measured only as it is decoded.
  MemorySource largest(MakeTgaFile(VariantFields(10, 32, 65535, 65535), "", ""));
  size = TgaSource(largest).layout().size;
  EXPECT_EQ(size.width, 65535);
  EXPECT_EQ(size.height, 65535);
}

struct EmptyCase {
  const char* name;
  std::string file;
};
void PrintTo(const EmptyCase& c, std::ostream* out) { *out << c.name; }

// An image without pixels needs its size fields and nothing else: no pixel
// data, no colour map, not even the rest of the header.
const EmptyCase kEmptyCases[] = {
    {"ZeroByZeroIn16Bytes", MakeTga(0, 0, "").substr(0, 16)},
    {"ZeroWidthIn16Bytes", MakeTga(0, 9, "").substr(0, 16)},
    {"ZeroHeightIn16Bytes", MakeTga(9, 0, "").substr(0, 16)},
    {"RunLengthZeroWidth", MakeTgaFile(VariantFields(10, 32, 0, 500), "", "")},
    {"MappedZeroHeightWithoutItsMap",
     [] {
       TgaFields fields = VariantFields(1, 8, 500, 0);
       fields.map_type = 1;
       fields.map_length = 256;
       fields.entry_bits = 24;
       return MakeTgaFile(fields, "", "");
     }()},
};

class TgaSourceEmptyTest : public ::testing::TestWithParam<EmptyCase> {};

TEST_P(TgaSourceEmptyTest, NeedsNothingBeyondTheSize) {
  MemorySource file(GetParam().file);
  ImageSize size = TgaSource(file).layout().size;
  EXPECT_TRUE(size.width == 0 || size.height == 0);
}

INSTANTIATE_TEST_SUITE_P(Images, TgaSourceEmptyTest, ::testing::ValuesIn(kEmptyCases),
                         testing::CaseName());

TEST(TgaSourceTest, AHeaderCutShortOfTheSizeFieldsIsReadBeyondEnd) {
  for (size_t length : {0u, 1u, 12u, 15u}) {
    MemorySource file(std::string(length, '\0'));
    EXPECT_TRUE(ReadsBeyondEnd([&] { const TgaSource source(file); }));
  }
}

struct SizeCase {
  const char* name;
  std::string file;  // complete: every pixel there, and nothing after
};
void PrintTo(const SizeCase& c, std::ostream* out) { *out << c.name; }

TgaFields WithId(TgaFields fields, const std::string& id) {
  fields.id = id;
  return fields;
}

TgaFields WithMap(TgaFields fields, uint16_t length, uint8_t entry_bits) {
  fields.map_type = 1;
  fields.map_length = length;
  fields.entry_bits = entry_bits;
  return fields;
}

const SizeCase kSizeCases[] = {
    {"Classic", MakeTga(3, 2, std::string(24, 'p'))},
    {"ClassicWithId",
     MakeTgaFile(WithId(VariantFields(2, 32, 3, 2), "an ID"), "", std::string(24, 'p'))},
    {"ClassicWithMap", MakeTgaFile(WithMap(VariantFields(2, 32, 3, 2), 3, 24), std::string(9, 'm'),
                                   std::string(24, 'p'))},
    {"TrueColour24", MakeTgaFile(VariantFields(2, 24, 3, 2), "", std::string(18, 'p'))},
    {"TrueColour15", MakeTgaFile(VariantFields(2, 15, 3, 2), "", std::string(12, 'p'))},
    {"Grey8", MakeTgaFile(VariantFields(3, 8, 3, 2), "", std::string(6, 'p'))},
    {"GreyAlpha16", MakeTgaFile(WithId(VariantFields(3, 16, 3, 2), "x"), "", std::string(12, 'p'))},
    {"Mapped", MakeTgaFile(WithMap(VariantFields(1, 8, 3, 2), 2, 15), std::string(4, 'm'),
                           std::string(6, '\0'))},
    {"MappedGrey", MakeTgaFile(WithMap(VariantFields(1, 8, 3, 2), 2, 8), std::string(2, 'm'),
                               std::string(6, '\0'))},
    // 1-bit rows of whole bytes: one short cuts the last row.
    {"Grey1Width1", MakeTgaFile(VariantFields(3, 1, 1, 3), "", std::string(3, 'p'))},
    {"Grey1Width7", MakeTgaFile(VariantFields(3, 1, 7, 3), "", std::string(3, 'p'))},
    {"Grey1Width8", MakeTgaFile(VariantFields(3, 1, 8, 3), "", std::string(3, 'p'))},
    {"Grey1Width9", MakeTgaFile(WithId(VariantFields(3, 1, 9, 3), "x"), "", std::string(6, 'p'))},
    {"Grey1Width65535", MakeTgaFile(VariantFields(3, 1, 65535, 2), "", std::string(16384, 'p'))},
};

class TgaSourceSizeTest : public ::testing::TestWithParam<SizeCase> {};

// Uncompressed pixels are counted from where they begin, after the ID field
// and the colour map; a file one byte short fails before any work.
TEST_P(TgaSourceSizeTest, RequiresExactlyTheBytesTheHeaderPromises) {
  const std::string& tga = GetParam().file;
  MemorySource exact(tga);
  EXPECT_EQ(TgaFileSizeFor(TgaSource(exact).layout()), tga.size());

  MemorySource longer(tga + "TRUEVISION-XFILE.");
  EXPECT_NO_THROW(TgaSource source(longer));

  MemorySource one_byte_short(tga.substr(0, tga.size() - 1));
  EXPECT_TRUE(ReadsBeyondEnd([&] { const TgaSource source(one_byte_short); }));
}

INSTANTIATE_TEST_SUITE_P(Variants, TgaSourceSizeTest, ::testing::ValuesIn(kSizeCases),
                         testing::CaseName());

TEST(TgaSourceTest, AGiantHeaderOnATinyFileFailsWithoutReading) {
  for (uint8_t depth : {32, 24, 16}) {
    MemorySource file(MakeTgaFile(VariantFields(2, depth, 65535, 65535), "", "ab"));
    EXPECT_TRUE(ReadsBeyondEnd([&] { const TgaSource source(file); }));
    EXPECT_EQ(file.bytes_read, 18u);
  }
}

// Run-length data cannot be measured up front, but a colour map can.
TEST(TgaSourceTest, AColourMapCutShortFailsUpFront) {
  const TgaFields fields = WithMap(VariantFields(9, 8, 4, 4), 10, 32);
  const std::string whole_map(40, 'm');
  MemorySource complete(MakeTgaFile(fields, whole_map, ""));
  EXPECT_NO_THROW(TgaSource source(complete));

  MemorySource cut(MakeTgaFile(fields, whole_map.substr(0, 39), ""));
  EXPECT_TRUE(ReadsBeyondEnd([&] { const TgaSource source(cut); }));
}

TEST(TgaSourceTest, ReadsRowsAsStoredFromWhereThePixelsBegin) {
  std::string pixels;
  for (int i = 0; i < 2 * 2 * 3; ++i) pixels += static_cast<char>(i);
  MemorySource file(
      MakeTgaFile(WithMap(WithId(VariantFields(2, 24, 2, 2), "id"), 1, 16), "mm", pixels));
  TgaSource source(file);
  EXPECT_EQ(source.layout().pixel_offset, 18u + 2 + 2);
  std::vector<uint8_t> row(6);
  source.ReadRows(1, 1, row.data());
  EXPECT_EQ(row, (std::vector<uint8_t>{6, 7, 8, 9, 10, 11}));
}

// A file whose header names no variant keeps the old reading: pixels of 4
// bytes from byte 18 on, whatever its ID length, colour map and depth say.
TEST(TgaSourceTest, AFileOfNoVariantIsReadFromByteEighteen) {
  std::string pixels;
  for (int i = 0; i < 2 * 2 * 4; ++i) pixels += static_cast<char>(i);
  std::string tga = MakeTga(2, 2, pixels);
  tga[0] = 5;   // an ID length
  tga[1] = 1;   // a colour map
  tga[2] = 7;   // an image type TGA does not define
  tga[16] = 7;  // a depth no type allows
  MemorySource file(tga);
  TgaSource source(file);
  std::vector<uint8_t> row(8);
  source.ReadRows(1, 1, row.data());
  EXPECT_EQ(row, (std::vector<uint8_t>{8, 9, 10, 11, 12, 13, 14, 15}));
}

// A header that names a TGA image type Pelorin cannot decode is refused
// from its header alone: neither the pixels nor the image's size count.
TEST(TgaSourceTest, RefusesAnUndecodableVariantByName) {
  for (uint16_t side : {0, 3, 65535}) {
    TgaFields fields = WithMap(VariantFields(1, 16, side, side), 2, 24);
    MemorySource file(MakeTgaFile(fields, std::string(6, 'm'), std::string(18, 'p')));
    try {
      const TgaSource source(file);
      ADD_FAILURE() << "read the header of " << side << " x " << side;
    } catch (const EInvalidGraphic& failure) {
      EXPECT_EQ(failure.message(),
                "This TGA variant cannot be converted: image type 1, 16-bit colour indices");
    }
    EXPECT_EQ(file.bytes_read, 18u);
  }
}

TEST(TgaSourceTest, ARowThatShrankAwayAfterTheCheckIsReadBeyondEnd) {
  MemorySource file(MakeTga(2, 2, std::string(16, 'p')));
  TgaSource source(file);
  file.bytes().resize(file.bytes().size() - 1);
  std::vector<uint8_t> row(8);
  source.ReadRows(0, 1, row.data());
  EXPECT_TRUE(ReadsBeyondEnd([&] { source.ReadRows(1, 1, row.data()); }));
}

TEST(TgaSourceTest, ReadsTheReachablePartOfTheColourMap) {
  TgaFields fields = WithMap(VariantFields(1, 8, 1, 1), 3, 24);
  fields.map_first = 254;  // entries 0 and 1 are indices 254 and 255
  MemorySource file(MakeTgaFile(fields, Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9}), Bytes({255})));
  TgaSource source(file);
  const Palette palette = source.ReadPalette();
  EXPECT_TRUE(palette.mapped[254]);
  EXPECT_TRUE(palette.mapped[255]);
  EXPECT_FALSE(palette.mapped[253]);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(palette.bgra[255]), 4),
            Bytes({4, 5, 6, 0xFF}));
}

}  // namespace
}  // namespace pelorin
