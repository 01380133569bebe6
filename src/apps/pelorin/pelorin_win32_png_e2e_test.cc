// PNG pictures through pelorin.exe, started as a Windows user starts it: PNG
// files made here by hand, plain and interlaced, of several colour types
// and depths; the real files ImageMagick, ffmpeg and Pillow write, with
// files of the formats Pelorin refuses; and the ways a PNG breaks. Every
// conversion must give exactly the bytes of the tests' reference decoder,
// the bytes the Linux tests hold the Linux program to; every failure its
// report and status 1, with the older tic.ici as it was and nothing stray.
//
// The real files come from Linux programs, which a Windows test cannot
// run: tools/make-real-pictures makes them beforehand, and the environment
// variable kRealPicturesVariable names their folder (.ci/windows does both).
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/wide_text.h"
#include "testing/bytes.h"
#include "testing/case_name.h"
#include "testing/child_process.h"
#include "testing/console_texts.h"
#include "testing/failure_report_check.h"
#include "testing/file_bytes.h"
#include "testing/png_fixture.h"
#include "testing/reference_png.h"
#include "testing/temp_dir.h"
#include "testing/tga_fixture.h"
#include "testing/win32/launched_program.h"
#include "testing/win32/pelorin_exe.h"
#include "testing/win32/program_folder.h"

namespace pelorin::testing {
namespace {

using namespace std::string_view_literals;

constexpr char kRealPicturesVariable[] = "PELORIN_REAL_PICTURES";
const std::string kOlderResult = "an older tic.ici\r\n\x01\x02";

// What standard output holds once the program has shown `lines`.
std::string Shown(const std::vector<std::string>& lines) { return JoinLines(lines, "\r\n"); }

class PngThroughExe : public testing::ProgramFolderTest {
 protected:
  // Runs pelorin.exe on `name` in the folder, which holds `source` under
  // that name and an older tic.ici.
  RunResult Convert(const std::string& name, const std::string& source) {
    WriteFileBytes(In(name), source);
    WriteFileBytes(In("tic.ici"), kOlderResult);
    return RunCommandLine(PelorinExePath(), "pelorin.exe " + name, "", InFolder());
  }

  void ExpectConvertsToTheReference(const std::string& name, const std::string& png) {
    const std::optional<std::string> expected = ReferencePngIci(png);
    ASSERT_TRUE(expected) << "the reference decoder finds no picture in " << name;
    const RunResult run = Convert(name, png);
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.out, Shown(ConversionScreen(name)));
    EXPECT_EQ(run.err, "");
    const std::string ici = ReadFileBytes(In("tic.ici"));
    // Not EXPECT_EQ, which would print both images.
    EXPECT_TRUE(ici == *expected) << "tic.ici (" << ici.size()
                                  << " bytes) is not the reference's ICI image ("
                                  << expected->size() << " bytes)";
    EXPECT_EQ(dir_.Names(), (std::vector<std::string>{name, "tic.ici"}));
  }

  // `message` without its full stop.
  void ExpectFails(const std::string& name, const std::string& source, const char* class_name,
                   const std::string& message) {
    const RunResult run = Convert(name, source);
    EXPECT_EQ(run.exit_status, 1);
    // The screen up to the failure: no "Finished!".
    EXPECT_EQ(run.out, Shown(ScreenBeforeFailure(name)));
    EXPECT_TRUE(IsProgramFailureReport(run.err, class_name, message));
    EXPECT_TRUE(ReadFileBytes(In("tic.ici")) == kOlderResult) << "the older tic.ici changed";
    EXPECT_EQ(dir_.Names(), (std::vector<std::string>{name, "tic.ici"}));
  }
};

// ---------------------------------------------------------------- hand-made

// Random samples of `colour_type` and `bit_depth`, every filter type in
// turn; a palette gets 2^depth random entries.
PngSpec RandomPicture(uint8_t colour_type, uint8_t bit_depth, uint32_t width, uint32_t height,
                      bool interlaced) {
  PngSpec spec = RandomPngSpec(colour_type, bit_depth, width, height, 7);
  spec.interlaced = interlaced;
  spec.filters = kAllPngFilters;
  return spec;
}

struct HandMadeCase {
  const char* name;
  PngSpec (*spec)();
};
void PrintTo(const HandMadeCase& c, std::ostream* out) { *out << c.name; }

const HandMadeCase kHandMadeCases[] = {
    {"Grey1", [] { return RandomPicture(kPngGrey, 1, 29, 7, false); }},
    // The key is compared at 2 bits, not as the 170 it widens to.
    {"Grey2KeyInterlaced",
     [] {
       PngSpec spec = RandomPicture(kPngGrey, 2, 13, 11, true);
       spec.trns = Bytes({0, 2});
       return spec;
     }},
    {"Grey16Interlaced", [] { return RandomPicture(kPngGrey, 16, 13, 11, true); }},
    // The key is the first pixel, all 16 bits of each sample.
    {"Rgb16Key",
     [] {
       PngSpec spec = RandomPicture(kPngRgb, 16, 17, 9, false);
       spec.trns = spec.samples.substr(0, 6);
       return spec;
     }},
    // Fewer PLTE entries than indices, and a tRNS shorter than PLTE.
    {"Palette4ShortInterlaced",
     [] {
       PngSpec spec = RandomPicture(kPngPalette, 4, 13, 11, true);
       spec.plte = RandomBytes(3 * 11, 8);
       spec.trns = RandomBytes(5, 9);
       return spec;
     }},
    {"Palette8Transparent",
     [] {
       PngSpec spec = RandomPicture(kPngPalette, 8, 37, 21, false);
       spec.trns = RandomBytes(200, 10);
       return spec;
     }},
    {"GreyAlpha8", [] { return RandomPicture(kPngGreyAlpha, 8, 37, 21, false); }},
    {"GreyAlpha16Interlaced", [] { return RandomPicture(kPngGreyAlpha, 16, 37, 21, true); }},
    {"Rgba8", [] { return RandomPicture(kPngRgba, 8, 37, 21, false); }},
    {"Rgba8InterlacedOneByOne", [] { return RandomPicture(kPngRgba, 8, 1, 1, true); }},
    {"Rgba16Interlaced", [] { return RandomPicture(kPngRgba, 16, 37, 21, true); }},
    {"Rgba8Wide70000x2", [] { return RandomPicture(kPngRgba, 8, 70000, 2, false); }},
    // Large enough for several bands, the interlaced rows put together in
    // the output file itself.
    {"Rgba8InterlacedLarge",
     [] {
       PngSpec spec = RandomPicture(kPngRgba, 8, 700, 500, true);
       spec.idat_bytes = 1 << 16;
       return spec;
     }},
};

class HandMadePng : public PngThroughExe, public ::testing::WithParamInterface<HandMadeCase> {};

TEST_P(HandMadePng, ConvertsToTheReferenceBytes) {
  ExpectConvertsToTheReference("picture.png", MakePng(GetParam().spec()));
}

INSTANTIATE_TEST_SUITE_P(Pictures, HandMadePng, ::testing::ValuesIn(kHandMadeCases), CaseName());

// ---------------------------------------------------------------- failures

// A picture whose image data spans several IDAT chunks of 1000 bytes.
std::string SmallPng() {
  PngSpec spec = RandomPicture(kPngRgba, 8, 40, 30, false);
  spec.idat_bytes = 1000;
  return MakePng(spec);
}

// One of several bands, so that a failure near its end comes after some
// of them have been written.
std::string LargePng() {
  PngSpec spec = RandomPicture(kPngRgba, 8, 700, 500, false);
  spec.idat_bytes = 1 << 16;
  return MakePng(spec);
}

struct FailureCase {
  const char* name;
  const char* file;
  std::string (*source)();
  const char* class_name;
  const char* message;  // without its full stop
};
void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

constexpr char kCutShort[] = "Read beyond end of file";
constexpr char kDamagedSignature[] =
    "Corrupt PNG image: damaged signature (was it transferred as text?)";

const FailureCase kFailureCases[] = {
    {"CutInsideImageData", "picture.png", [] { return CutInside(SmallPng(), "IDAT", 500, 1); },
     "EInOutError", kCutShort},
    {"CutLateInALargePicture", "picture.png",
     [] {
       const std::string png = LargePng();
       return png.substr(0, png.size() - 30000);
     },
     "EInOutError", kCutShort},
    {"IhdrChecksum", "picture.png", [] { return WithWrongCrc(SmallPng(), "IHDR"); },
     "EInvalidGraphic", "Corrupt PNG image: IHDR checksum mismatch"},
    {"SignatureCrLfTurnedIntoLf", "picture.png",
     [] { return "\x89PNG\n\x1A\n" + SmallPng().substr(8); }, "EInvalidGraphic", kDamagedSignature},
    {"SignatureLfTurnedIntoCrLf", "picture.png",
     [] { return "\x89PNG\r\r\n\x1A\r\n" + SmallPng().substr(8); }, "EInvalidGraphic",
     kDamagedSignature},
    // The start of a JFIF file whose density is 1:1, which was once read
    // as a TGA of 1 x 256 pixels.
    {"JpegHeader", "photo.jpg",
     [] {
       return Bytes({0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J',  'F',  'I',  'F',
                     0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00}) +
              RandomBytes(2000, 11);
     },
     "EInvalidGraphic", "This is a JPEG image; Pelorin converts TGA and PNG images"},
};

class BrokenPicture : public PngThroughExe, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(BrokenPicture, FailsAndKeepsTheOlderResult) {
  const FailureCase& c = GetParam();
  ExpectFails(c.file, c.source(), c.class_name, c.message);
}

INSTANTIATE_TEST_SUITE_P(Pictures, BrokenPicture, ::testing::ValuesIn(kFailureCases), CaseName());

// ---------------------------------------------------------------- real files

// PNG files, each NAME.png in the folder, and what their makers must have
// written, so that each case tests what its name says.
struct RealPngCase {
  const char* name;
  uint8_t colour_type;
  uint8_t bit_depth;
  bool interlaced;
};
void PrintTo(const RealPngCase& c, std::ostream* out) { *out << c.name; }

const RealPngCase kRealPngCases[] = {
    {"ImageMagickPng8", kPngPalette, 8, false},
    {"ImageMagickPng24", kPngRgb, 8, false},
    {"ImageMagickPng32", kPngRgba, 8, false},
    {"ImageMagickPng48", kPngRgb, 16, false},
    {"ImageMagickPng64", kPngRgba, 16, false},
    {"ImageMagickGrey16", kPngGrey, 16, false},
    {"ImageMagickGrey8", kPngGrey, 8, false},
    {"ImageMagickOneBit", kPngGrey, 1, false},
    {"ImageMagickInterlaced", kPngRgba, 8, true},
    {"ImageMagickInterlaced16", kPngRgba, 16, true},
    {"ImageMagickInterlacedPalette", kPngPalette, 8, true},
    {"FfmpegRgba", kPngRgba, 8, false},
    {"FfmpegRgbaMixedFilters", kPngRgba, 8, false},
    {"FfmpegRgb24", kPngRgb, 8, false},
    {"FfmpegGray", kPngGrey, 8, false},
    {"FfmpegPal8", kPngPalette, 8, false},
    {"FfmpegRgb48be", kPngRgb, 16, false},
    {"FfmpegRgba64be", kPngRgba, 16, false},
    {"FfmpegGray16be", kPngGrey, 16, false},
    {"FfmpegYa8", kPngGreyAlpha, 8, false},
    {"FfmpegYa16be", kPngGreyAlpha, 16, false},
    {"FfmpegMonob", kPngGrey, 1, false},
    {"FfmpegAnimated", kPngRgba, 8, false},
    {"PillowRgba", kPngRgba, 8, false},
    {"PillowRgb", kPngRgb, 8, false},
    {"PillowL", kPngGrey, 8, false},
    {"PillowLa", kPngGreyAlpha, 8, false},
    {"PillowOneBit", kPngGrey, 1, false},
    {"PillowP", kPngPalette, 8, false},
    {"PillowPTransparent", kPngPalette, 8, false},
    {"PillowP4Transparent", kPngPalette, 4, false},
    {"PillowI16", kPngGrey, 16, false},
    {"PillowRgbKey", kPngRgb, 8, false},
};

// Files of formats Pelorin refuses: the format's name in the report, and
// bytes the maker must have written at `at`, so that each case tests what
// its name says.
struct RefusedFileCase {
  const char* name;
  const char* file;
  const char* format;
  size_t at;
  std::string_view bytes;
};
void PrintTo(const RefusedFileCase& c, std::ostream* out) { *out << c.name; }

const RefusedFileCase kRefusedFileCases[] = {
    {"ImageMagickJpeg", "ImageMagickJpeg.jpg", "JPEG", 0, "\xFF\xD8\xFF"sv},
    {"PillowJpeg", "PillowJpeg.jpg", "JPEG", 0, "\xFF\xD8\xFF"sv},
    // Only the first bytes decide.
    {"JpegNamedPng", "JpegNamedPng.png", "JPEG", 0, "\xFF\xD8\xFF"sv},
    // The DIB header sizes of a version 5, 3 and 2 bitmap.
    {"ImageMagickBmp", "ImageMagickBmp.bmp", "BMP", 14, "\x7C\0\0\0"sv},
    {"ImageMagickBmp3", "ImageMagickBmp3.bmp", "BMP", 14, "\x28\0\0\0"sv},
    {"ImageMagickBmp2", "ImageMagickBmp2.bmp", "BMP", 14, "\x0C\0\0\0"sv},
    {"PillowBmp", "PillowBmp.bmp", "BMP", 0, "BM"sv},
    {"ImageMagickGif", "ImageMagickGif.gif", "GIF", 0, "GIF89a"sv},
    {"ImageMagickGif87", "ImageMagickGif87.gif", "GIF", 0, "GIF87a"sv},
    {"ImageMagickTiff", "ImageMagickTiff.tif", "TIFF", 0, "II*\0"sv},
    {"ImageMagickTiffBigEndian", "ImageMagickTiffBigEndian.tif", "TIFF", 0, "MM\0*"sv},
    {"ImageMagickBigTiff", "ImageMagickBigTiff.tif", "TIFF", 0, "II+\0"sv},
    {"ImageMagickBigTiffBigEndian", "ImageMagickBigTiffBigEndian.tif", "TIFF", 0, "MM\0+"sv},
    {"PillowTiff", "PillowTiff.tif", "TIFF", 0, "II*\0"sv},
    {"ImageMagickWebp", "ImageMagickWebp.webp", "WebP", 8, "WEBP"sv},
    {"PillowWebpLossless", "PillowWebpLossless.webp", "WebP", 8, "WEBPVP8L"sv},
    {"ImageMagickPsd", "ImageMagickPsd.psd", "Photoshop", 0, "8BPS\0\1"sv},
    {"ImageMagickPsb", "ImageMagickPsb.psb", "Photoshop", 0, "8BPS\0\2"sv},
    {"ImageMagickHeic", "ImageMagickHeic.heic", "HEIF", 4, "ftypheic"sv},
    {"ImageMagickAvif", "ImageMagickAvif.avif", "AVIF", 4, "ftypavif"sv},
};

// The folder kRealPicturesVariable names, or "" when it is not set.
std::string RealPicturesFolder() {
  std::wstring value(32768, L'\0');
  const DWORD length = GetEnvironmentVariableW(WideFromUtf8(kRealPicturesVariable).c_str(),
                                               value.data(), static_cast<DWORD>(value.size()));
  if (length == 0 || length >= value.size()) return "";
  value.resize(length);
  return Utf8FromWide(value);
}

// Skips the test when there is no folder of real pictures.
class RealPictures : public PngThroughExe {
 protected:
  void SetUp() override {
    folder_ = RealPicturesFolder();
    if (folder_.empty())
      GTEST_SKIP() << kRealPicturesVariable
                   << " is not set: run tools/make-real-pictures DIR on Debian, then this test "
                      "with "
                   << kRealPicturesVariable
                   << " set to DIR's Windows path (Z:\\... under Wine); .ci/windows does both";
  }

  std::string Real(const std::string& file) const { return ReadFileBytes(folder_ + "\\" + file); }

  std::string folder_;
};

TEST_F(RealPictures, TheFolderHoldsEveryCaseAndNothingElse) {
  std::vector<std::string> files;
  for (const RealPngCase& c : kRealPngCases) files.push_back(c.name + std::string(".png"));
  for (const RefusedFileCase& c : kRefusedFileCases) files.push_back(c.file);
  std::sort(files.begin(), files.end());
  EXPECT_EQ(NamesIn(folder_), files);
}

class RealPng : public RealPictures, public ::testing::WithParamInterface<RealPngCase> {};

TEST_P(RealPng, ConvertsToTheReferenceBytes) {
  const RealPngCase& c = GetParam();
  const std::string file = c.name + std::string(".png");
  const std::string png = Real(file);
  const std::optional<PngHeader> header = ReadPngHeader(png);
  ASSERT_TRUE(header) << "the maker wrote no PNG";
  EXPECT_EQ(header->colour_type, c.colour_type) << "the maker wrote another colour type";
  EXPECT_EQ(header->bit_depth, c.bit_depth) << "the maker wrote another bit depth";
  EXPECT_EQ(header->interlaced, c.interlaced) << "the maker interlaced otherwise";
  ExpectConvertsToTheReference(file, png);
}

INSTANTIATE_TEST_SUITE_P(Makers, RealPng, ::testing::ValuesIn(kRealPngCases), CaseName());

class RefusedRealFile : public RealPictures,
                        public ::testing::WithParamInterface<RefusedFileCase> {};

TEST_P(RefusedRealFile, FailsNamingItsFormat) {
  const RefusedFileCase& c = GetParam();
  const std::string source = Real(c.file);
  ASSERT_EQ(std::string_view(source).substr(c.at, c.bytes.size()), c.bytes)
      << "the maker wrote another kind of file";
  ExpectFails(c.file, source, "EInvalidGraphic",
              std::string("This is a ") + c.format + " image; Pelorin converts TGA and PNG images");
}

INSTANTIATE_TEST_SUITE_P(Makers, RefusedRealFile, ::testing::ValuesIn(kRefusedFileCases),
                         CaseName());

}  // namespace
}  // namespace pelorin::testing
