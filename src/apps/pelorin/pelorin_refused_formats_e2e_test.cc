// Pictures of formats Pelorin does not convert, as ImageMagick and Pillow
// write them, and as hand-made first bytes where no Debian program writes
// the format: each fails with a report that names it, keeps an older
// tic.ici and leaves nothing stray. A file's name does not decide its
// format: a JPEG named .png is still refused, a PNG named .jpg converts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/bytes.h"
#include "testing/case_name.h"
#include "testing/child_process.h"
#include "testing/conversion_run.h"
#include "testing/file_bytes.h"
#include "testing/png_fixture.h"
#include "testing/reference_png.h"
#include "testing/temp_dir.h"
#include "testing/tga_fixture.h"

namespace pelorin::testing {
namespace {

const std::string kOlderResult = "an older tic.ici\n\x01\x02";

enum class Maker { kImageMagick, kPillow, kHand };

struct RefusedCase {
  const char* name;
  Maker maker;
  // ImageMagick: its options, the last naming the format ("JPG:"); Pillow:
  // the options of save() (format='JPEG'); by hand: the file's bytes.
  std::vector<std::string> make;
  const char* file_name;
  // Bytes the file must hold at `at`, so that the case tests the signature
  // its name says.
  size_t at;
  std::string signature;
  const char* format;  // as the report names it
};
void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

// A box that names its file's brand, as HEIF and AVIF files begin.
std::string FileTypeBox(const std::string& brand) {
  return Bytes({0, 0, 0, 0x18}) + "ftyp" + brand + Bytes({0, 0, 0, 0}) + "mif1" + brand;
}

// Hand-made files: a signature and a little of what follows it.
const std::string kQoi = "qoif" + Bytes({0, 0, 0, 13, 0, 0, 0, 7, 4, 0}) +
                         Bytes({0xFE, 0xC8, 0x0A, 0x0A, 0xC0 | 61}) +
                         Bytes({0, 0, 0, 0, 0, 0, 0, 1});
const std::string kJpegXlCodestream = Bytes({0xFF, 0x0A, 0xFA, 0x7F, 0x01, 0x90, 0x08, 0x06, 0x01,
                                             0x00, 0x48, 0x01, 0x00, 0x4B, 0x38, 0x41});
const std::string kJpegXlContainer =
    Bytes({0, 0, 0, 0x0C, 'J', 'X', 'L', ' ', 0x0D, 0x0A, 0x87, 0x0A}) + Bytes({0, 0, 0, 0x14}) +
    "ftypjxl " + Bytes({0, 0, 0, 0}) + "jxl " + kJpegXlCodestream;

const RefusedCase kRefusedCases[] = {
    {"ImageMagickJpeg", Maker::kImageMagick, {"JPG:"}, "picture.jpg", 0, "\xFF\xD8\xFF", "JPEG"},
    {"PillowJpeg", Maker::kPillow, {"format='JPEG'"}, "picture.jpg", 0, "\xFF\xD8\xFF", "JPEG"},
    {"JpegNamedPng", Maker::kImageMagick, {"JPG:"}, "picture.png", 0, "\xFF\xD8\xFF", "JPEG"},
    {"ImageMagickBmp",
     Maker::kImageMagick,
     {"BMP:"},
     "picture.bmp",
     14,
     Bytes({124, 0, 0, 0}),
     "BMP"},
    {"ImageMagickBmp3",
     Maker::kImageMagick,
     {"BMP3:"},
     "picture.bmp",
     14,
     Bytes({40, 0, 0, 0}),
     "BMP"},
    {"ImageMagickBmp2",
     Maker::kImageMagick,
     {"BMP2:"},
     "picture.bmp",
     14,
     Bytes({12, 0, 0, 0}),
     "BMP"},
    {"PillowBmp", Maker::kPillow, {"format='BMP'"}, "picture.bmp", 0, "BM", "BMP"},
    {"ImageMagickGif", Maker::kImageMagick, {"GIF:"}, "picture.gif", 0, "GIF89a", "GIF"},
    {"ImageMagickGif87", Maker::kImageMagick, {"GIF87:"}, "picture.gif", 0, "GIF87a", "GIF"},
    {"ImageMagickTiff", Maker::kImageMagick, {"TIFF:"}, "picture.tif", 0, "II*", "TIFF"},
    {"ImageMagickTiffBigEndian",
     Maker::kImageMagick,
     {"-define", "tiff:endian=msb", "TIFF:"},
     "picture.tif",
     0,
     Bytes({'M', 'M', 0, '*'}),
     "TIFF"},
    {"ImageMagickBigTiff", Maker::kImageMagick, {"TIFF64:"}, "picture.tif", 0, "II+", "TIFF"},
    {"ImageMagickBigTiffBigEndian",
     Maker::kImageMagick,
     {"-define", "tiff:endian=msb", "TIFF64:"},
     "picture.tif",
     0,
     Bytes({'M', 'M', 0, '+'}),
     "TIFF"},
    {"PillowTiff", Maker::kPillow, {"format='TIFF'"}, "picture.tif", 0, "II*", "TIFF"},
    {"ImageMagickWebp", Maker::kImageMagick, {"WEBP:"}, "picture.webp", 8, "WEBP", "WebP"},
    {"PillowWebpLossless",
     Maker::kPillow,
     {"format='WEBP'", "lossless=True"},
     "picture.webp",
     8,
     "WEBPVP8L",
     "WebP"},
    {"ImageMagickPsd", Maker::kImageMagick, {"PSD:"}, "picture.psd", 0, "8BPS", "Photoshop"},
    {"ImageMagickPsb", Maker::kImageMagick, {"PSB:"}, "picture.psb", 0, "8BPS", "Photoshop"},
    {"ImageMagickHeic", Maker::kImageMagick, {"HEIC:"}, "picture.heic", 4, "ftypheic", "HEIF"},
    {"ImageMagickAvif", Maker::kImageMagick, {"AVIF:"}, "picture.avif", 4, "ftypavif", "AVIF"},
    // No Debian program writes these; their first bytes, by hand.
    {"Qoi", Maker::kHand, {kQoi}, "picture.qoi", 0, "qoif", "QOI"},
    {"JpegXlCodestream",
     Maker::kHand,
     {kJpegXlCodestream},
     "picture.jxl",
     0,
     "\xFF\x0A",
     "JPEG XL"},
    {"JpegXlContainer", Maker::kHand, {kJpegXlContainer}, "picture.jxl", 4, "JXL ", "JPEG XL"},
    {"HeifBrandHeix", Maker::kHand, {FileTypeBox("heix")}, "picture.heic", 8, "heix", "HEIF"},
    {"HeifBrandMif1", Maker::kHand, {FileTypeBox("mif1")}, "picture.heif", 8, "mif1", "HEIF"},
    {"HeifBrandMsf1", Maker::kHand, {FileTypeBox("msf1")}, "picture.heif", 8, "msf1", "HEIF"},
    {"AvifBrandAvis", Maker::kHand, {FileTypeBox("avis")}, "picture.avif", 8, "avis", "AVIF"},
};

// Pillow saves a small picture with the options that follow the path, each
// a keyword of save() and a Python value: format='JPEG'.
const char kPillowScript[] = R"(
import ast, random, sys
from PIL import Image
random.seed(3)
image = Image.frombytes("RGB", (13, 7), bytes(random.randrange(256) for _ in range(13 * 7 * 3)))
options = (option.split("=", 1) for option in sys.argv[2:])
image.save(sys.argv[1], **{key: ast.literal_eval(value) for key, value in options})
)";

class RefusedFormatE2eTest : public ::testing::TestWithParam<RefusedCase> {
 protected:
  // Writes the case's file; false, having noted why the test skips, when
  // its maker is not installed or cannot write the format here.
  bool Make() {
    const RefusedCase& c = GetParam();
    const std::string path = dir_ / c.file_name;
    switch (c.maker) {
      case Maker::kImageMagick: {
        const std::string convert = FindProgram("convert-im6.q16");
        if (convert.empty()) return Skip("ImageMagick (convert-im6.q16) is not installed");
        // Random pixels with alpha, 13 x 7, from outside the folder.
        WriteFileBytes(work_ / "raw", RandomBytes(size_t{4} * 13 * 7, 8));
        std::vector<std::string> make = {convert,  "-size", "13x7",
                                         "-depth", "8",     "rgba:" + (work_ / "raw")};
        make.insert(make.end(), c.make.begin(), c.make.end() - 1);
        make.push_back(c.make.back() + path);
        const RunResult run = RunProgram(make);
        if (run.exit_status != 0) return Skip("ImageMagick cannot write it here: " + run.err);
        break;
      }
      case Maker::kPillow: {
        const std::string python = FindProgram("python3");
        if (python.empty() || RunProgram({python, "-c", "import PIL"}).exit_status != 0)
          return Skip("Pillow (python3-pil) is not installed");
        std::vector<std::string> make = {python, "-c", kPillowScript, path};
        make.insert(make.end(), c.make.begin(), c.make.end());
        const RunResult run = RunProgram(make);
        if (run.exit_status != 0) return Skip("Pillow cannot write it here: " + run.err);
        break;
      }
      case Maker::kHand:
        WriteFileBytes(path, c.make.front());
        break;
    }
    return true;
  }

  bool Skip(const std::string& why) {
    skipped_ = why;
    return false;
  }

  TempDir dir_;
  TempDir work_;  // the makers' own files
  std::string skipped_;
};

TEST_P(RefusedFormatE2eTest, FailsNamingTheFormatAndKeepsTheOlderResult) {
  const RefusedCase& c = GetParam();
  if (!Make()) GTEST_SKIP() << skipped_;
  const std::string file = ReadFileBytes(dir_ / c.file_name);
  ASSERT_EQ(file.substr(c.at, c.signature.size()), c.signature)
      << "the file does not carry the signature the case is about";
  WriteFileBytes(dir_ / "tic.ici", kOlderResult);

  const RunResult run = ConvertInFolder(dir_, c.file_name);

  EXPECT_TRUE(FailedWith(
      run, c.file_name, "EInvalidGraphic",
      std::string("This is a ") + c.format + " image; Pelorin converts TGA and PNG images"));
  EXPECT_TRUE(ReadFileBytes(dir_ / "tic.ici") == kOlderResult) << "tic.ici changed";
  EXPECT_EQ(dir_.Names(), (std::vector<std::string>{c.file_name, "tic.ici"}));
}

INSTANTIATE_TEST_SUITE_P(Formats, RefusedFormatE2eTest, ::testing::ValuesIn(kRefusedCases),
                         CaseName());

TEST(RefusedFormatE2e, APngNamedJpgConverts) {
  TempDir dir;
  PngSpec spec;
  spec.width = 3;
  spec.height = 2;
  spec.samples = RandomBytes(24, 4);
  const std::string png = MakePng(spec);
  WriteFileBytes(dir / "photo.jpg", png);

  const RunResult run = ConvertInFolder(dir, "photo.jpg");

  EXPECT_TRUE(Converted(run, "photo.jpg"));
  EXPECT_EQ(ReadFileBytes(dir / "tic.ici"), ReferencePngIci(png));
}

}  // namespace
}  // namespace pelorin::testing
