// TGA files that netpbm, GraphicsMagick and Pillow make from a picture the
// test draws: black and white, grey, colour, few colours, colour with
// alpha. Each is converted by the built program, and tic.ici must be the
// ICI image of that very picture, its rows in the order the file stores
// them (bottom first unless the header's origin is at the top); the tests'
// reference conversion must read it so too. A file of a variant Pelorin
// cannot decode must be refused by name, an older tic.ici left as it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "testing/case_name.h"
#include "testing/child_process.h"
#include "testing/console_texts.h"
#include "testing/failure_report_check.h"
#include "testing/file_bytes.h"
#include "testing/reference_ici.h"
#include "testing/temp_dir.h"
#include "testing/tga_fixture.h"

namespace pelorin::testing {
namespace {

enum class Picture { kBlackAndWhite, kGrey, kColour, kFewColours, kColourWithAlpha };
enum class Maker { kPamtotga, kGraphicsMagick, kPillow };

struct MadeFileCase {
  const char* name;
  Maker maker;
  Picture picture;
  std::vector<std::string> options;  // pamtotga's, gm convert's; Pillow's save() keywords
  // What the maker must have written, so that the case tests what its name
  // says: image type, pixel depth, colour-map entry size (0: no map).
  int image_type, depth, entry_bits;
  // For a file Pelorin refuses: what its report says after "This TGA
  // variant cannot be converted: ".
  const char* refused_as = nullptr;
};
void PrintTo(const MadeFileCase& c, std::ostream* out) { *out << c.name; }

const MadeFileCase kConvertedCases[] = {
    // netpbm writes a colour map of grey levels for a greyscale picture.
    {"PamtotgaCmapOnGrey", Maker::kPamtotga, Picture::kGrey, {"-cmap"}, 9, 8, 8},
    {"PamtotgaCmap16OnGrey", Maker::kPamtotga, Picture::kGrey, {"-cmap16"}, 9, 8, 8},
    {"PamtotgaCmapNorleOnGrey", Maker::kPamtotga, Picture::kGrey, {"-cmap", "-norle"}, 1, 8, 8},
    {"PamtotgaOnBlackAndWhite", Maker::kPamtotga, Picture::kBlackAndWhite, {}, 11, 8, 0},
    {"PamtotgaNorleOnBlackAndWhite",
     Maker::kPamtotga,
     Picture::kBlackAndWhite,
     {"-norle"},
     3,
     8,
     0},
    {"PamtotgaOnGrey", Maker::kPamtotga, Picture::kGrey, {}, 11, 8, 0},
    {"PamtotgaNorleOnGrey", Maker::kPamtotga, Picture::kGrey, {"-norle"}, 3, 8, 0},
    {"PamtotgaOnColour", Maker::kPamtotga, Picture::kColour, {}, 10, 24, 0},
    {"PamtotgaNorleOnColour", Maker::kPamtotga, Picture::kColour, {"-norle"}, 2, 24, 0},
    // GraphicsMagick, told which type of picture to write.
    {"GmBilevel", Maker::kGraphicsMagick, Picture::kBlackAndWhite, {"-type", "Bilevel"}, 3, 1, 0},
    {"GmGrayscale", Maker::kGraphicsMagick, Picture::kGrey, {"-type", "Grayscale"}, 3, 8, 0},
    {"GmPalette", Maker::kGraphicsMagick, Picture::kFewColours, {"-type", "Palette"}, 1, 8, 24},
    {"GmTrueColor", Maker::kGraphicsMagick, Picture::kColour, {"-type", "TrueColor"}, 2, 24, 0},
    {"GmTrueColorMatte",
     Maker::kGraphicsMagick,
     Picture::kColourWithAlpha,
     {"-type", "TrueColorMatte"},
     2,
     32,
     0},
    // Pillow's mode "1", which a PBM file opens in.
    {"PillowOneBit", Maker::kPillow, Picture::kBlackAndWhite, {}, 3, 1, 0},
};

// Made as compressed 1-bit files, which Pelorin does not decode.
const MadeFileCase kRefusedCases[] = {
    {"PillowOneBitRle",
     Maker::kPillow,
     Picture::kBlackAndWhite,
     {"compression=tga_rle"},
     11,
     1,
     0,
     "image type 11, 1-bit greyscale, run-length encoded"},
};

// Pillow opens the picture and saves it as a TGA file, with the keywords
// given as name=value.
const char kPillowScript[] = R"(
import sys
from PIL import Image
options = dict(option.split("=", 1) for option in sys.argv[3:])
Image.open(sys.argv[1]).save(sys.argv[2], **options)
)";

constexpr uint16_t kWidth = 61, kHeight = 37;

class TgaMakersE2eTest : public ::testing::TestWithParam<MadeFileCase> {
 protected:
  std::string Path(const std::string& name) const { return dir_ / name; }

  // Draws the case's picture, writes it for the maker and has the maker
  // make "made.tga" of it. Returns the picture (blue, green, red and alpha,
  // top row first), or nothing, having set skipped_, when the maker is not
  // installed.
  std::optional<std::string> Make() {
    const MadeFileCase& c = GetParam();
    const std::string picture =
        Draw(c.picture, static_cast<uint32_t>(c.image_type * 100 + c.depth));
    const std::string source = Path("picture." + NetpbmExtension(c.picture));
    WriteFileBytes(source, AsNetpbm(c.picture, picture));
    std::vector<std::string> argv;
    switch (c.maker) {
      case Maker::kPamtotga: {
        const std::string pamtotga = FindProgram("pamtotga");
        if (pamtotga.empty()) return Skip("netpbm (pamtotga)");
        argv = {pamtotga};
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        argv.push_back(source);  // it writes the TGA file on standard output
        break;
      }
      case Maker::kGraphicsMagick: {
        const std::string gm = FindProgram("gm");
        if (gm.empty()) return Skip("GraphicsMagick (gm)");
        argv = {gm, "convert", source};
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        argv.push_back(Path("made.tga"));
        break;
      }
      case Maker::kPillow: {
        const std::string python = FindProgram("python3");
        if (python.empty() || RunProgram({python, "-c", "import PIL"}).exit_status != 0)
          return Skip("Pillow (python3-pil)");
        argv = {python, "-c", kPillowScript, source, Path("made.tga")};
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        break;
      }
    }
    RunResult run = RunProgram(argv);
    EXPECT_EQ(run.exit_status, 0) << argv.front() << ": " << run.err;
    if (run.exit_status != 0) return std::nullopt;
    if (c.maker == Maker::kPamtotga) WriteFileBytes(Path("made.tga"), run.out);
    return picture;
  }

  // A picture of `kind`, blue, green, red and alpha, top row first.
  static std::string Draw(Picture kind, uint32_t seed) {
    const std::string random = RandomBytes(size_t{4} * kWidth * kHeight, seed);
    const std::string colours = RandomBytes(size_t{3} * 12, seed + 1);
    std::string bgra;
    for (size_t i = 0; i < random.size(); i += 4) {
      std::string pixel = random.substr(i, 4);
      switch (kind) {
        case Picture::kBlackAndWhite:
          pixel = std::string(3, pixel[0] % 2 != 0 ? '\xFF' : '\0');
          break;
        case Picture::kGrey:
          pixel = std::string(3, pixel[0]);
          break;
        case Picture::kColour:
          pixel.resize(3);
          break;
        case Picture::kFewColours:
          pixel = colours.substr(size_t{3} * (static_cast<uint8_t>(pixel[0]) % 12), 3);
          break;
        case Picture::kColourWithAlpha:
          break;
      }
      pixel.resize(4, '\xFF');
      bgra += pixel;
    }
    return bgra;
  }

  static std::string NetpbmExtension(Picture kind) {
    switch (kind) {
      case Picture::kBlackAndWhite:
        return "pbm";
      case Picture::kGrey:
        return "pgm";
      case Picture::kColourWithAlpha:
        return "pam";
      default:
        return "ppm";
    }
  }

  // `bgra` as a netpbm file: PBM (1 is black), PGM, PPM or PAM with alpha.
  static std::string AsNetpbm(Picture kind, const std::string& bgra) {
    const std::string size = std::to_string(kWidth) + " " + std::to_string(kHeight);
    std::string file;
    switch (kind) {
      case Picture::kBlackAndWhite: {
        file = "P4\n" + size + "\n";
        const size_t row_bytes = (kWidth + 7) / 8;
        for (size_t row = 0; row < kHeight; ++row) {
          std::string bits(row_bytes, '\0');
          for (size_t column = 0; column < kWidth; ++column) {
            if (bgra[4 * (row * kWidth + column)] == '\0')
              bits[column / 8] = static_cast<char>(bits[column / 8] | 0x80 >> column % 8);
          }
          file += bits;
        }
        return file;
      }
      case Picture::kGrey:
        file = "P5\n" + size + "\n255\n";
        for (size_t i = 0; i < bgra.size(); i += 4) file += bgra[i];
        return file;
      case Picture::kColourWithAlpha:
        file = "P7\nWIDTH " + std::to_string(kWidth) + "\nHEIGHT " + std::to_string(kHeight) +
               "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
        for (size_t i = 0; i < bgra.size(); i += 4)
          file += {bgra[i + 2], bgra[i + 1], bgra[i], bgra[i + 3]};
        return file;
      default:
        file = "P6\n" + size + "\n255\n";
        for (size_t i = 0; i < bgra.size(); i += 4) file += {bgra[i + 2], bgra[i + 1], bgra[i]};
        return file;
    }
  }

  std::optional<std::string> Skip(const std::string& what) {
    skipped_ = what + " is not installed";
    return std::nullopt;
  }

  // The made file, having checked that it is what the case says.
  std::string MadeFile() const {
    const MadeFileCase& c = GetParam();
    std::string tga = ReadFileBytes(Path("made.tga"));
    EXPECT_GE(tga.size(), 18u);
    if (tga.size() < 18) return tga;
    EXPECT_EQ(tga[2], c.image_type) << "the maker wrote another kind of file";
    EXPECT_EQ(tga[16], c.depth) << "the maker wrote another pixel depth";
    EXPECT_EQ(tga[1], c.entry_bits != 0 ? 1 : 0) << "the maker wrote a colour map or none";
    if (c.entry_bits != 0) {
      EXPECT_EQ(tga[7], c.entry_bits) << "the maker wrote another colour-map entry size";
    }
    return tga;
  }

  RunResult Pelorin() const {
    RunOptions options;
    options.working_directory = dir_.path();
    options.input = "\n";
    return RunProgram({PELORIN_EXECUTABLE, "made.tga"}, options);
  }

  TempDir dir_;
  std::string skipped_;
};

using ConvertedMadeFile = TgaMakersE2eTest;

TEST_P(ConvertedMadeFile, GivesTheIciImageOfThePicture) {
  const std::optional<std::string> picture = Make();
  if (!skipped_.empty()) GTEST_SKIP() << skipped_;
  ASSERT_TRUE(picture);
  const std::string tga = MadeFile();
  ASSERT_GE(tga.size(), 18u);
  const bool top_row_first = (tga[17] & 0x20) != 0;
  const std::string expected =
      ReferenceIciPixels(top_row_first ? ReverseRows(*picture, kWidth) : *picture);
  EXPECT_TRUE(ReferenceConversion(tga) == expected)
      << "the reference reads the file otherwise than it was made";

  RunResult run = Pelorin();

  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.out, JoinLines(ConversionScreen("made.tga"), "\n"));
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(ReadFileBytes(Path("tic.ici")) == expected);
}

INSTANTIATE_TEST_SUITE_P(Makers, ConvertedMadeFile, ::testing::ValuesIn(kConvertedCases),
                         CaseName());

using RefusedMadeFile = TgaMakersE2eTest;

TEST_P(RefusedMadeFile, IsRefusedByName) {
  const std::optional<std::string> picture = Make();
  if (!skipped_.empty()) GTEST_SKIP() << skipped_;
  ASSERT_TRUE(picture);
  const std::string tga = MadeFile();
  const std::string message =
      std::string("This TGA variant cannot be converted: ") + GetParam().refused_as;
  const ReferenceOutcome reference = ReferenceOutcomeOf(tga);
  EXPECT_EQ(reference.failure_class, "EInvalidGraphic");
  EXPECT_EQ(reference.message, message);
  WriteFileBytes(Path("tic.ici"), "an older result");

  RunResult run = Pelorin();

  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.out, JoinLines(ScreenBeforeFailure("made.tga"), "\n"));
  EXPECT_TRUE(IsProgramFailureReport(run.err, "EInvalidGraphic", message));
  EXPECT_EQ(ReadFileBytes(Path("tic.ici")), "an older result");
}

INSTANTIATE_TEST_SUITE_P(Makers, RefusedMadeFile, ::testing::ValuesIn(kRefusedCases), CaseName());

}  // namespace
}  // namespace pelorin::testing
