// Real pictures: the files ImageMagick, GraphicsMagick, netpbm, ffmpeg and
// Pillow write, in the formats Pelorin converts and in those it refuses,
// as tools/real-pictures.txt lists them. Each is converted by the built
// program, on Linux and under Wine, and must end as its line says: with
// exactly the bytes of the tests' reference decoder in tic.ici, or with
// its report, the older tic.ici kept. Before that, the file must be what
// its case is about (its header facts), and the reference must read its
// pixels as their maker meant them: as the maker's own decoding, or as the
// picture the file was made from.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "testing/case_name.h"
#include "testing/conversion_run.h"
#include "testing/file_bytes.h"
#include "testing/folder_checks.h"
#include "testing/real_pictures.h"
#include "testing/reference_bmp.h"
#include "testing/reference_ici.h"
#include "testing/reference_png.h"
#include "testing/temp_dir.h"

namespace pelorin::testing {
namespace {

using Ending = RealPicture::Ending;
using Pixels = RealPicture::Pixels;

// The refusal of every format Pelorin does not convert, for `name` with
// its article ("a JPEG").
std::string Refusal(const std::string& name) {
  return "This is " + name + " image; Pelorin converts TGA, PNG and BMP images";
}

// Little-endian fields of `bytes` at `at`.
uint16_t Word(const std::string& bytes, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1])
                                                                     << 8);
}
uint32_t Long(const std::string& bytes, size_t at) {
  return Word(bytes, at) | uint32_t{Word(bytes, at + 2)} << 16;
}

std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (const char byte : bytes) {
    hex += kDigits[static_cast<uint8_t>(byte) >> 4];
    hex += kDigits[static_cast<uint8_t>(byte) & 15];
  }
  return hex;
}

// What of `bgra` (blue, green, red and alpha, top row first) the line says
// can be compared with the maker's reading.
std::string Comparable(const RealPicture& picture, std::string bgra) {
  using Compared = RealPicture::Compared;
  if (picture.compared == Compared::kAll) return bgra;
  if (picture.compared == Compared::kTopFourBits) {
    for (char& byte : bgra) byte = static_cast<char>(byte & 0xF0);
    return bgra;
  }
  if (picture.compared == Compared::kColoursOnly) {
    for (size_t at = 3; at < bgra.size(); at += 4) bgra[at] = '\0';
    return bgra;
  }
  if (picture.compared == Compared::kIciBitsAlphaSet) {
    for (size_t at = 3; at < bgra.size(); at += 4) bgra[at] = bgra[at] == 0 ? '\0' : '\xFF';
  }
  return ReferenceIciPixels(bgra);
}

// Whether the run-length data of the BMP `file` has a run that reaches into
// a row's padding: past the width, within what an uncompressed row holds.
bool RunsIntoThePadding(const std::string& file, uint32_t width) {
  size_t at = Long(file, 10);
  uint64_t column = 0;
  while (at + 2 <= file.size()) {
    const uint8_t count = static_cast<uint8_t>(file[at]),
                  value = static_cast<uint8_t>(file[at + 1]);
    at += 2;
    if (count > 0) {
      column += count;
    } else if (value == 0) {
      column = 0;
    } else if (value == 1) {
      break;
    } else if (value == 2) {
      column += at < file.size() ? static_cast<uint8_t>(file[at]) : 0;
      at += 2;
    } else {
      column += value;
      at += size_t{value + 1u} / 2 * 2;  // RLE8 indices, padded to a whole word
    }
    if (column > width) return true;
  }
  return false;
}

// The header facts of `file`, named as the table names them.
std::map<std::string, std::string> FactsOf(const RealPicture& picture, const std::string& file) {
  std::map<std::string, std::string> facts;
  if (picture.format == "png") {
    const std::optional<PngHeader> header = ReadPngHeader(file);
    if (!header) return facts;
    facts["colour"] = std::to_string(header->colour_type);
    facts["depth"] = std::to_string(header->bit_depth);
    facts["interlaced"] = header->interlaced ? "yes" : "no";
  } else if (picture.format == "tga") {
    if (file.size() < 18) return facts;
    facts["type"] = std::to_string(static_cast<uint8_t>(file[2]));
    facts["depth"] = std::to_string(static_cast<uint8_t>(file[16]));
    facts["map"] = file[1] == 0 ? "none" : std::to_string(static_cast<uint8_t>(file[7]));
  } else if (picture.format == "bmp") {
    const std::optional<ReferenceBmpHeader> header = ReadBmpHeader(file);
    if (!header) return facts;
    facts["header"] = std::to_string(header->info_header_size);
    facts["bits"] = std::to_string(header->bit_count);
    facts["compression"] = std::to_string(header->compression);
    // The masks, where the compression uses them: after a 40-byte header,
    // or in the header's own fields, at byte 54 either way; alpha where the
    // header has room for it or the compression names it.
    if ((header->compression == 3 || header->compression == 6) && file.size() >= 70) {
      const size_t masks = header->info_header_size >= 56 || header->compression == 6 ? 4 : 3;
      std::ostringstream text;
      text << std::hex << std::uppercase;
      for (size_t i = 0; i < masks; ++i) text << (i > 0 ? "," : "") << Long(file, 54 + 4 * i);
      facts["masks"] = text.str();
    }
    // ImageMagick's and GraphicsMagick's RLE8 runs reach into the padding
    // whenever the width is not a multiple of 4: the case shows it does.
    if (header->compression == 1)
      facts["padding-runs"] =
          RunsIntoThePadding(file, static_cast<uint32_t>(header->width)) ? "yes" : "no";
  } else if (picture.format == "other") {
    const std::string& expected = picture.facts.at("hex");
    const size_t at = std::stoul(picture.facts.at("at"));
    facts["at"] = picture.facts.at("at");
    facts["hex"] = at < file.size() ? Hex(file.substr(at, expected.size() / 2)) : "";
  }
  return facts;
}

// How converting `file` must end, as the reference sees it.
struct Expected {
  std::optional<std::string> ici;
  std::string failure_class, message;
};

Expected ReferenceEnding(const RealPicture& picture, const std::string& file) {
  if (picture.format == "png") return {ReferencePngIci(file), "", ""};
  if (picture.format == "tga") {
    const ReferenceOutcome outcome = ReferenceOutcomeOf(file);
    return {outcome.ici, outcome.failure_class, outcome.message};
  }
  if (picture.format == "bmp") {
    const ReferenceBmpOutcome outcome = ReferenceBmpOutcomeOf(file);
    return {ReferenceBmpIci(file), outcome.failure_class, outcome.message};
  }
  return {std::nullopt, "EInvalidGraphic", Refusal(picture.refused_as)};
}

// Whether the reference reads `file`'s pixels as `meant`: blue, green, red
// and alpha, top row first.
::testing::AssertionResult ReadAsMeant(const RealPicture& picture, const std::string& file,
                                       const std::string& meant) {
  if (picture.format == "png" || picture.format == "bmp") {
    std::optional<std::string> bgra;
    if (picture.format == "png") {
      const std::optional<ReferencePngImage> image = ReferencePngDecode(file);
      if (image) bgra = image->bgra;
    } else {
      bgra = ReferenceBmpOutcomeOf(file).bgra;
    }
    if (!bgra) return ::testing::AssertionFailure() << "the reference finds no picture";
    if (Comparable(picture, *bgra) == Comparable(picture, meant))
      return ::testing::AssertionSuccess();
  } else if (picture.format == "tga") {
    const std::optional<std::string> ici = ReferenceConversion(file);
    if (!ici) return ::testing::AssertionFailure() << "the reference finds no picture";
    const uint16_t width = Word(file, 12);
    if (picture.pixels == Pixels::kPicture) {
      // Stored bottom row first unless the header's origin is at the top.
      const bool top_row_first = (file[17] & 0x20) != 0;
      if (*ici == ReferenceIciPixels(top_row_first ? ReverseRows(meant, width) : meant))
        return ::testing::AssertionSuccess();
    } else if (*ici == ReferenceIciPixels(ReverseRows(meant, width)) ||
               *ici == ReferenceIciPixels(meant)) {
      // Makers disagree on the row order they store, whatever the header
      // says; the stored order is what counts, so either order may match.
      return ::testing::AssertionSuccess();
    }
  } else {
    return ::testing::AssertionFailure() << "no reading of " << picture.format << " files";
  }
  const char* const meant_by[] = {"their maker", "ImageMagick", "they were made", ""};
  return ::testing::AssertionFailure() << "the reference reads the pixels otherwise than "
                                       << meant_by[static_cast<int>(picture.pixels)];
}

class RealFile : public ::testing::TestWithParam<RealPicture> {
 protected:
  void SetUp() override {
    folder_ = RealPicturesFolder();
    if (folder_.empty())
      GTEST_SKIP() << "PELORIN_REAL_PICTURES is not set: run tools/make-real-pictures DIR on "
                      "Debian, then this test with PELORIN_REAL_PICTURES set to DIR's Windows "
                      "path (Z:\\... under Wine); .ci/windows does both";
    const RealPicture& picture = GetParam();
    if (!PathExists(In(picture.file))) {
      const std::string missing = MissingMaker(picture);
      if (!missing.empty()) GTEST_SKIP() << missing;
      FAIL() << "no " << picture.file << " in " << folder_ << ": tools/make-real-pictures "
             << "made none";
    }
  }

  std::string In(const std::string& name) const { return folder_ + "/" + name; }

  std::string folder_;
  TempDir dir_;
};

TEST_P(RealFile, EndsAsItsLineSays) {
  const RealPicture& picture = GetParam();
  const std::string file = ReadFileBytes(In(picture.file));
  std::map<std::string, std::string> facts = FactsOf(picture, file);
  ASSERT_EQ(facts, picture.facts) << "the maker wrote another kind of file";
  const Expected expected = ReferenceEnding(picture, file);
  if (picture.pixels != Pixels::kNone) {
    EXPECT_TRUE(ReadAsMeant(picture, file, ReadFileBytes(In(picture.file + ".bgra"))));
  }
  WriteFileBytes(dir_ / picture.file, file);
  WriteFileBytes(dir_ / "tic.ici", kOlderResult);

  const RunResult run = ConvertInFolder(dir_, picture.file);

  switch (picture.ending) {
    case Ending::kConverts:
      ASSERT_TRUE(expected.ici) << "the reference ends with " << expected.failure_class << " "
                                << expected.message;
      EXPECT_TRUE(Converted(run, picture.file));
      // Not EXPECT_EQ, which would print both images.
      EXPECT_TRUE(ReadFileBytes(dir_ / "tic.ici") == *expected.ici)
          << "tic.ici is not the reference's ICI image";
      break;
    case Ending::kRefused:
      EXPECT_TRUE(FailedWith(run, picture.file, "EInvalidGraphic", Refusal(picture.refused_as)));
      EXPECT_TRUE(KeepsTheOlderResult(dir_.path()));
      break;
    case Ending::kFails:
      EXPECT_EQ(expected.failure_class, picture.failure_class) << "as the reference sees it";
      EXPECT_EQ(expected.message, picture.message) << "as the reference sees it";
      EXPECT_TRUE(FailedWith(run, picture.file, picture.failure_class, picture.message));
      EXPECT_TRUE(KeepsTheOlderResult(dir_.path()));
      break;
  }
  EXPECT_TRUE(HoldsExactly(dir_.path(), {picture.file, "tic.ici"}));
}

INSTANTIATE_TEST_SUITE_P(Png, RealFile, ::testing::ValuesIn(RealPicturesOf("png")), CaseName());
INSTANTIATE_TEST_SUITE_P(Tga, RealFile, ::testing::ValuesIn(RealPicturesOf("tga")), CaseName());
INSTANTIATE_TEST_SUITE_P(Bmp, RealFile, ::testing::ValuesIn(RealPicturesOf("bmp")), CaseName());
INSTANTIATE_TEST_SUITE_P(Refused, RealFile, ::testing::ValuesIn(RealPicturesOf("other")),
                         CaseName());

// Every file the table lists, each with the pixels it is held to, and
// nothing else: a file of another name would be tested by no case.
TEST(RealPicturesFolder, HoldsEveryFileOfTheTableAndNothingElse) {
  const std::string folder = RealPicturesFolder();
  if (folder.empty()) GTEST_SKIP() << "PELORIN_REAL_PICTURES is not set";
  std::vector<std::string> files;
  for (const RealPicture& picture : RealPictures()) {
    if (!MissingMaker(picture).empty()) continue;
    files.push_back(picture.file);
    if (picture.pixels != Pixels::kNone) files.push_back(picture.file + ".bgra");
  }
  EXPECT_TRUE(HoldsExactly(folder, files));
}

}  // namespace
}  // namespace pelorin::testing
