// TGA variants as a user meets them, made by hand: 1-bit rows of every kind
// of width, colour maps of grey levels, and files that fail. The built
// program converts each in a temporary directory; a failure must leave an
// older tic.ici as it was and nothing else behind.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "testing/bytes.h"
#include "testing/case_name.h"
#include "testing/child_process.h"
#include "testing/console_texts.h"
#include "testing/failure_report_check.h"
#include "testing/file_bytes.h"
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
      if (white)
        stored[stored_row * row_bytes + column / 8] |= static_cast<char>(0x80 >> column % 8);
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
  for (size_t i = 0; i < random.size(); ++i) {
    const int entry = static_cast<uint8_t>(random[i]) % kEntries;
    indices += static_cast<char>(first + entry);
    const int grey = 255 - 5 * entry;
    // The ICI pixel of grey g: 5, 6 and 5 bits of it, and opaque.
    const int value = (grey >> 3) << 11 | (grey >> 2) << 5 | grey >> 3;
    ici += Bytes({value & 0xFF, value >> 8, 0x1F});
  }
  // A single band: the stored rows come out last first.
  std::string ici_rows;
  for (size_t row = kHeight; row-- > 0;) ici_rows += ici.substr(row * kWidth * 3, kWidth * 3);
  const std::string data = image_type == 9 ? RunLengthPackets(indices, 1) : indices;
  return {MakeTgaFile(fields, map, data), ici_rows};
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
};

class TgaE2eTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return dir_ / name; }

  RunResult Pelorin(const std::string& source) {
    RunOptions options;
    options.working_directory = dir_.path();
    options.input = "\n";
    return RunProgram({PELORIN_EXECUTABLE, source}, options);
  }

  TempDir dir_;
};

template <class Case>
class TgaE2eCases : public TgaE2eTest, public ::testing::WithParamInterface<Case> {};

using ConvertingTga = TgaE2eCases<ConvertingCase>;

TEST_P(ConvertingTga, GivesTheIciImageOfThePicture) {
  const Conversion conversion = GetParam().make();
  WriteFileBytes(Path("picture.tga"), conversion.tga);

  RunResult run = Pelorin("picture.tga");

  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.out, JoinLines(ConversionScreen("picture.tga"), "\n"));
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(ReadFileBytes(Path("tic.ici")) == conversion.ici);
  EXPECT_EQ(dir_.Names(), (std::vector<std::string>{"picture.tga", "tic.ici"}));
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

const FailingCase kFailingCases[] = {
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
  const std::string older = "an older result\n\x01\x02";
  WriteFileBytes(Path("picture.tga"), c.tga());
  WriteFileBytes(Path("tic.ici"), older);

  RunResult run = Pelorin("picture.tga");

  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.out, JoinLines(ScreenBeforeFailure("picture.tga"), "\n"));
  EXPECT_TRUE(IsProgramFailureReport(run.err, c.failure_class, c.message));
  EXPECT_EQ(ReadFileBytes(Path("tic.ici")), older);
  EXPECT_EQ(dir_.Names(), (std::vector<std::string>{"picture.tga", "tic.ici"}));
}

INSTANTIATE_TEST_SUITE_P(HandMade, FailingTga, ::testing::ValuesIn(kFailingCases), CaseName());

}  // namespace
}  // namespace pelorin::testing
