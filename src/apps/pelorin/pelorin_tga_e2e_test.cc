// TGA variants as a user meets them, made by hand: 1-bit rows of every kind
// of width, colour maps of grey levels, headers read the old way, and files
// that fail: the variants Pelorin refuses by name, corrupt and short ones.
// The built program converts each in a temporary directory, on Linux and on
// Windows; a failure must leave an older tic.ici as it was and nothing else
// behind.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "testing/bytes.h"
#include "testing/case_name.h"
#include "testing/conversion_run.h"
#include "testing/file_bytes.h"
#include "testing/folder_checks.h"
#include "testing/reference_ici.h"
#include "testing/temp_dir.h"
#include "testing/tga_fixture.h"

namespace pelorin::testing {
namespace {

const std::string kWhite = Bytes({0xFF, 0xFF, 0x1F});
const std::string kBlack = Bytes({0x00, 0x00, 0x1F});

// A source and the ICI image it must give.
struct Conversion {
  std::string tga;
  std::string ici;
};

// A black and white picture of `width` x `height`, its pixels drawn from
// `seed`, as a 1-bit TGA (stored bottom row first) and as its ICI image
// (top row first).
Conversion BlackAndWhite(uint16_t width, uint16_t height, uint32_t seed) {
  const std::string random = RandomBytes(size_t{width} * height, seed);
  const size_t row_bytes = (width + 7) / 8;
  std::string stored(row_bytes * height, '\0');
  std::string ici;
  for (size_t top_row = 0; top_row < height; ++top_row) {
    const size_t stored_row = height - 1 - top_row;
    for (size_t column = 0; column < width; ++column) {
      const bool white = random[top_row * width + column] % 2 != 0;
      char& byte = stored[stored_row * row_bytes + column / 8];
      if (white) byte = static_cast<char>(byte | 0x80 >> column % 8);
      ici += white ? kWhite : kBlack;
    }
  }
  return {MakeTgaFile(VariantFields(3, 1, width, height), "", stored), ici};
}

// Grey levels through a colour map of 8-bit entries whose first index is
// `first`: entry i is grey 255 - 5i, so index first + i gives that grey.
Conversion GreyMap(uint8_t image_type, uint16_t first) {
  constexpr uint16_t kEntries = 40, kWidth = 13, kHeight = 6;
  TgaFields fields = MappedFields(kWidth, kHeight, kEntries, 8);
  fields.image_type = image_type;
  fields.map_first = first;
  std::string map;
  for (int i = 0; i < kEntries; ++i) map += static_cast<char>(255 - 5 * i);
  const std::string random = RandomBytes(size_t{kWidth} * kHeight, first);
  std::string indices, ici;
  for (const char draw : random) {
    const int entry = static_cast<uint8_t>(draw) % kEntries;
    indices += static_cast<char>(first + entry);
    const int grey = 255 - 5 * entry;
    // The ICI pixel of grey g: 5, 6 and 5 bits of it, and opaque.
    const int value = (grey >> 3) << 11 | (grey >> 2) << 5 | grey >> 3;
    ici += Bytes({value & 0xFF, value >> 8, 0x1F});
  }
  // A single band: the stored rows come out last first.
  std::string ici_rows;
  const size_t ici_row_bytes = size_t{3} * kWidth;
  for (size_t row = kHeight; row-- > 0;) ici_rows += ici.substr(row * ici_row_bytes, ici_row_bytes);
  const std::string data = image_type == 9 ? RunLengthPackets(indices, 1) : indices;
  return {MakeTgaFile(fields, map, data), ici_rows};
}

// A header that names no TGA image type, its bytes 0 to 11 taken from
// `start`: read the old way, 32-bit pixels from byte 18 on.
Conversion ReadTheOldWay(const std::string& start) {
  std::string tga = MakeTga(2, 2, "");
  tga.replace(0, start.size(), start);
  std::string pixels;
  for (int i = 0; i < 16; ++i) pixels += static_cast<char>(i * 17);
  return {tga + pixels, ReferenceIciPixels(ReverseRows(pixels, 2))};
}

struct ConvertingCase {
  const char* name;
  Conversion (*make)();
};
void PrintTo(const ConvertingCase& c, std::ostream* os) { *os << c.name; }

const ConvertingCase kConvertingCases[] = {
    {"OneBitWidth1", [] { return BlackAndWhite(1, 5, 1); }},
    {"OneBitWidth7", [] { return BlackAndWhite(7, 5, 2); }},
    {"OneBitWidth8", [] { return BlackAndWhite(8, 5, 3); }},
    {"OneBitWidth9", [] { return BlackAndWhite(9, 5, 4); }},
    {"OneBitWidth65535", [] { return BlackAndWhite(65535, 3, 5); }},
    {"GreyMapFromIndex0", [] { return GreyMap(1, 0); }},
    {"GreyMapFromIndex200", [] { return GreyMap(1, 200); }},
    {"RunLengthGreyMapFromIndex100", [] { return GreyMap(9, 100); }},
    {"ZerosUpToTheSize", [] { return ReadTheOldWay(std::string(12, '\0')); }},
    // Image type 1 of 32 bits would be refused, but for its colour-map
    // type, 2; nor does its ID length move the pixels.
    {"ColourMapTypeTwo",
     [] {
       return ReadTheOldWay(Bytes({3, 2, 1, 0, 0, 4, 0, 24}));
     }},
};

class TgaE2eTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return dir_ / name; }

  TempDir dir_;
};

template <class Case>
class TgaE2eCases : public TgaE2eTest, public ::testing::WithParamInterface<Case> {};

using ConvertingTga = TgaE2eCases<ConvertingCase>;

TEST_P(ConvertingTga, GivesTheIciImageOfThePicture) {
  const Conversion conversion = GetParam().make();
  WriteFileBytes(Path("picture.tga"), conversion.tga);

  const RunResult run = ConvertInFolder(dir_, "picture.tga");

  EXPECT_TRUE(Converted(run, "picture.tga"));
  EXPECT_TRUE(ReadFileBytes(Path("tic.ici")) == conversion.ici);
  EXPECT_TRUE(HoldsExactly(dir_.path(), {"picture.tga", "tic.ici"}));
}

INSTANTIATE_TEST_SUITE_P(HandMade, ConvertingTga, ::testing::ValuesIn(kConvertingCases),
                         CaseName());

struct FailingCase {
  const char* name;
  std::string (*tga)();
  const char* failure_class;
  const char* message;
};
void PrintTo(const FailingCase& c, std::ostream* os) { *os << c.name; }

constexpr char kReadBeyondEnd[] = "Read beyond end of file";
constexpr char kIndexOutsideTheMap[] = "Corrupt TGA image: colour index outside the colour map";

// Several bands' worth of colour indices, one of which, in the first stored
// row (the last band written), picks no entry of the map.
std::string IndexOutsideTheColourMap() {
  std::string indices(size_t{2000} * 600, '\x05');
  indices[1234] = 9;
  TgaFields fields = MappedFields(2000, 600, 4);
  fields.map_first = 5;
  return MakeTgaFile(fields, std::string(size_t{4} * 3, 'm'), indices);
}

// Run-length encoded, so that the bands before it (the ICI image's last
// rows) are written before the index is met.
std::string RunLengthIndexBelowTheColourMap() {
  std::string indices(size_t{2000} * 600, '\x06');
  indices[size_t{2000} * 599 + 7] = 4;
  TgaFields fields = MappedFields(2000, 600, 4, 8);
  fields.image_type = 9;
  fields.map_first = 5;
  return MakeTgaFile(fields, "mmmm", RunLengthPackets(indices, 1));
}

// A header of `image_type` and `depth` over a complete 3 x 2 image, with a
// colour map of `entry_bits` (none when 0).
std::string Undecodable(uint8_t image_type, uint8_t depth, uint8_t entry_bits, uint16_t side = 3) {
  TgaFields fields = VariantFields(image_type, depth, side, side);
  std::string map;
  if (entry_bits != 0) {
    fields.map_type = 1;
    fields.map_length = 16;
    fields.entry_bits = entry_bits;
    map = std::string(size_t{16} * ((entry_bits + 7) / 8), 'm');
  }
  return MakeTgaFile(fields, map, std::string(size_t{4} * side * side, 'p'));
}

const FailingCase kFailingCases[] = {
    {"SixteenBitColourIndices", [] { return Undecodable(1, 16, 24); }, "EInvalidGraphic",
     "This TGA variant cannot be converted: image type 1, 16-bit colour indices"},
    {"ColourMappedWithoutAMap", [] { return Undecodable(1, 8, 0); }, "EInvalidGraphic",
     "This TGA variant cannot be converted: image type 1, no colour map"},
    {"TrueColourOf8Bits", [] { return Undecodable(2, 8, 0); }, "EInvalidGraphic",
     "This TGA variant cannot be converted: image type 2, 8-bit true colour"},
    {"RunLengthGreyOf32Bits", [] { return Undecodable(11, 32, 0); }, "EInvalidGraphic",
     "This TGA variant cannot be converted: image type 11, 32-bit greyscale, run-length encoded"},
    {"RunLengthOneBit", [] { return Undecodable(11, 1, 0); }, "EInvalidGraphic",
     "This TGA variant cannot be converted: image type 11, 1-bit greyscale, run-length encoded"},
    {"MapEntriesOf12Bits", [] { return Undecodable(9, 8, 12); }, "EInvalidGraphic",
     "This TGA variant cannot be converted: image type 9, colour-map entries of 12 bits, "
     "run-length encoded"},
    {"HuffmanAndDelta", [] { return Undecodable(32, 8, 24); }, "EInvalidGraphic",
     "This TGA variant cannot be converted: image type 32, Huffman and delta compression"},
    {"HuffmanAndDeltaInFourPasses", [] { return Undecodable(33, 8, 24); }, "EInvalidGraphic",
     "This TGA variant cannot be converted: image type 33, Huffman and delta compression in four "
     "passes"},
    {"UndecodableWithoutPixels", [] { return Undecodable(1, 16, 24, 0); }, "EInvalidGraphic",
     "This TGA variant cannot be converted: image type 1, 16-bit colour indices"},
    {"UndecodableGiantHeaderOver18Bytes",
     [] { return MakeTgaFile(VariantFields(3, 24, 65535, 65535), "", ""); }, "EInvalidGraphic",
     "This TGA variant cannot be converted: image type 3, 24-bit greyscale"},

    {"IndexOutsideTheColourMap", IndexOutsideTheColourMap, "EInvalidGraphic", kIndexOutsideTheMap},
    {"RunLengthIndexBelowTheColourMap", RunLengthIndexBelowTheColourMap, "EInvalidGraphic",
     kIndexOutsideTheMap},
    {"OneBitCutInsideARow", [] { return BlackAndWhite(20, 4, 6).tga.substr(0, 18 + 3 * 4 - 1); },
     "EInOutError", kReadBeyondEnd},
    {"OneBitOfTheWidestRowCutInsideIt",
     [] { return BlackAndWhite(65535, 2, 7).tga.substr(0, 18 + 8192 + 4000); }, "EInOutError",
     kReadBeyondEnd},
    {"GreyMapCutShort", [] { return GreyMap(1, 3).tga.substr(0, 18 + 39); }, "EInOutError",
     kReadBeyondEnd},
};

using FailingTga = TgaE2eCases<FailingCase>;

TEST_P(FailingTga, FailsAndKeepsTheOlderResult) {
  const FailingCase& c = GetParam();
  WriteFileBytes(Path("picture.tga"), c.tga());
  WriteFileBytes(Path("tic.ici"), kOlderResult);

  const RunResult run = ConvertInFolder(dir_, "picture.tga");

  EXPECT_TRUE(FailedWith(run, "picture.tga", c.failure_class, c.message));
  EXPECT_TRUE(KeepsTheOlderResult(dir_.path()));
  EXPECT_TRUE(HoldsExactly(dir_.path(), {"picture.tga", "tic.ici"}));
}

INSTANTIATE_TEST_SUITE_P(HandMade, FailingTga, ::testing::ValuesIn(kFailingCases), CaseName());

}  // namespace
}  // namespace pelorin::testing
