// PNG files as other programs write them: ImageMagick, ffmpeg and Pillow,
// in every colour type and depth they offer, interlaced and animated too.
// Each is converted by the built program, and tic.ici must hold exactly the
// bytes of the tests' reference decoder. That the reference reads each
// file as its maker meant it is checked too: the maker decodes the file,
// and its pixels, 16-bit samples cut to their high byte, must be the
// reference's.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "testing/case_name.h"
#include "testing/child_process.h"
#include "testing/conversion_run.h"
#include "testing/file_bytes.h"
#include "testing/reference_png.h"
#include "testing/temp_dir.h"
#include "testing/tga_fixture.h"

namespace pelorin::testing {
namespace {

enum class Maker { kImageMagick, kFfmpeg, kPillow };

// What ImageMagick starts from.
enum class Picture {
  kRandom8,        // random 8-bit pixels with alpha
  kRandom16,       // random 16-bit pixels with alpha
  kTwelveColours,  // 8-bit pixels of twelve colours, for a palette
};

struct RealPngCase {
  const char* name;
  Maker maker;
  // ImageMagick: what it starts from.
  Picture picture;
  // ImageMagick's and ffmpeg's options; Pillow's mode (as the script below
  // names it).
  std::vector<std::string> options;
  // ImageMagick: the format it writes ("PNG8:"...).
  const char* format;
  // What the maker must have written, so that the case tests what its
  // name says.
  int colour_type;
  int bit_depth;
  bool interlaced;
};
void PrintTo(const RealPngCase& c, std::ostream* out) { *out << c.name; }

constexpr auto kMagick = Maker::kImageMagick;
constexpr auto kFfmpeg = Maker::kFfmpeg;
constexpr auto kPillow = Maker::kPillow;
constexpr auto kAny = Picture::kRandom8;
const std::vector<std::string> kGrey16 = {"-alpha", "off", "-colorspace", "Gray", "-depth", "16"};
const std::vector<std::string> kGrey8 = {"-alpha", "off", "-colorspace", "Gray", "-depth", "8"};
const std::vector<std::string> kInterlace = {"-interlace", "PNG"};

const RealPngCase kRealPngCases[] = {
    // ImageMagick; a palette from a picture of twelve colours.
    {"ImageMagickPng8", kMagick, Picture::kTwelveColours, {}, "PNG8:", 3, 8, false},
    {"ImageMagickPng24", kMagick, kAny, {}, "PNG24:", 2, 8, false},
    {"ImageMagickPng32", kMagick, kAny, {}, "PNG32:", 6, 8, false},
    {"ImageMagickPng48", kMagick, Picture::kRandom16, {}, "PNG48:", 2, 16, false},
    {"ImageMagickPng64", kMagick, Picture::kRandom16, {}, "PNG64:", 6, 16, false},
    {"ImageMagickGrey16", kMagick, Picture::kRandom16, kGrey16, "PNG:", 0, 16, false},
    {"ImageMagickGrey8", kMagick, kAny, kGrey8, "PNG:", 0, 8, false},
    {"ImageMagickOneBit", kMagick, kAny, {"-alpha", "off", "-monochrome"}, "PNG:", 0, 1, false},
    {"ImageMagickInterlaced", kMagick, kAny, kInterlace, "PNG32:", 6, 8, true},
    {"ImageMagickInterlaced16", kMagick, Picture::kRandom16, kInterlace, "PNG64:", 6, 16, true},
    {"ImageMagickInterlacedPalette", kMagick, Picture::kTwelveColours, kInterlace, "PNG8:", 3, 8,
     true},
    // ffmpeg, from its test pattern.
    {"FfmpegRgba", kFfmpeg, kAny, {"-pix_fmt", "rgba"}, "", 6, 8, false},
    {"FfmpegRgbaMixedFilters",
     kFfmpeg,
     kAny,
     {"-pix_fmt", "rgba", "-pred", "mixed"},
     "",
     6,
     8,
     false},
    {"FfmpegRgb24", kFfmpeg, kAny, {"-pix_fmt", "rgb24"}, "", 2, 8, false},
    {"FfmpegGray", kFfmpeg, kAny, {"-pix_fmt", "gray"}, "", 0, 8, false},
    {"FfmpegPal8", kFfmpeg, kAny, {"-pix_fmt", "pal8"}, "", 3, 8, false},
    {"FfmpegRgb48be", kFfmpeg, kAny, {"-pix_fmt", "rgb48be"}, "", 2, 16, false},
    {"FfmpegRgba64be", kFfmpeg, kAny, {"-pix_fmt", "rgba64be"}, "", 6, 16, false},
    {"FfmpegGray16be", kFfmpeg, kAny, {"-pix_fmt", "gray16be"}, "", 0, 16, false},
    {"FfmpegYa8", kFfmpeg, kAny, {"-pix_fmt", "ya8"}, "", 4, 8, false},
    {"FfmpegYa16be", kFfmpeg, kAny, {"-pix_fmt", "ya16be"}, "", 4, 16, false},
    {"FfmpegMonob", kFfmpeg, kAny, {"-pix_fmt", "monob"}, "", 0, 1, false},
    // Three frames: the default image is the first.
    {"FfmpegAnimated",
     kFfmpeg,
     kAny,
     {"-pix_fmt", "rgba", "-frames:v", "3", "-f", "apng"},
     "",
     6,
     8,
     false},
    // Pillow, from random pixels of each mode.
    {"PillowRgba", kPillow, kAny, {"RGBA"}, "", 6, 8, false},
    {"PillowRgb", kPillow, kAny, {"RGB"}, "", 2, 8, false},
    {"PillowL", kPillow, kAny, {"L"}, "", 0, 8, false},
    {"PillowLa", kPillow, kAny, {"LA"}, "", 4, 8, false},
    {"PillowOneBit", kPillow, kAny, {"1"}, "", 0, 1, false},
    {"PillowP", kPillow, kAny, {"P"}, "", 3, 8, false},
    {"PillowPTransparent", kPillow, kAny, {"PTransparent"}, "", 3, 8, false},
    {"PillowP4Transparent", kPillow, kAny, {"P4Transparent"}, "", 3, 4, false},
    {"PillowI16", kPillow, kAny, {"I;16"}, "", 0, 16, false},
    {"PillowRgbKey", kPillow, kAny, {"RGBKey"}, "", 2, 8, false},
};

// Pillow writes the file, then decodes it to blue, green, red and alpha on
// standard output; 16-bit grey keeps the high byte, where Pillow's own
// conversion would clip. The RGB key is a colour that repeats, as do a
// third of the pixels.
const char kPillowScript[] = R"(
import random, sys
from PIL import Image
mode, path = sys.argv[1], sys.argv[2]
width, height = int(sys.argv[3]), int(sys.argv[4])
random.seed(7)
def noise(count):
    return bytes(random.randrange(256) for _ in range(count))
options = {}
if mode == "I;16":
    image = Image.frombytes("I;16", (width, height), noise(2 * width * height))
elif mode == "1":
    image = Image.frombytes("1", (width, height), noise((width + 7) // 8 * height))
elif mode.startswith("P"):
    colours = 16 if mode == "P4Transparent" else 256
    image = Image.frombytes("P", (width, height),
                            bytes(random.randrange(colours) for _ in range(width * height)))
    image.putpalette(noise(3 * colours))
    if mode == "P4Transparent":
        options = {"bits": 4, "transparency": noise(9)}
    elif mode == "PTransparent":
        options = {"transparency": noise(100)}
elif mode == "RGBKey":
    colours = [noise(3) for _ in range(12)]
    image = Image.frombytes("RGB", (width, height),
                            b"".join(random.choice(colours) for _ in range(width * height)))
    options = {"transparency": tuple(colours[0])}
    image.putpixel((0, 0), tuple(colours[0]))
else:
    bands = {"RGB": 3, "RGBA": 4, "L": 1, "LA": 2}[mode]
    image = Image.frombytes(mode, (width, height), noise(bands * width * height))
image.save(path, **options)
decoded = Image.open(path)
if decoded.mode in ("I", "I;16"):
    bgra = b"".join(bytes([v >> 8] * 3 + [255]) for v in decoded.getdata())
else:
    rgba = decoded.convert("RGBA").tobytes()
    bgra = bytearray(rgba)
    bgra[0::4], bgra[2::4] = rgba[2::4], rgba[0::4]
sys.stdout.buffer.write(bytes(bgra))
)";

// Blue, green, red and alpha from 16-bit little-endian red, green, blue and
// alpha: the high byte of each.
std::string HighBytesAsBgra(const std::string& rgba64le) {
  std::string bgra;
  bgra.reserve(rgba64le.size() / 2);
  for (size_t at = 0; at + 8 <= rgba64le.size(); at += 8)
    bgra += {rgba64le[at + 5], rgba64le[at + 3], rgba64le[at + 1], rgba64le[at + 7]};
  return bgra;
}

class RealPngE2eTest : public ::testing::TestWithParam<RealPngCase> {
 protected:
  std::string Path(const std::string& name) const { return dir_ / name; }

  // Has the case's maker write "made.png"; returns the maker's own decoding
  // of it (blue, green, red, alpha, top row first), or nothing, having
  // noted why the test skips, when the maker is not installed.
  std::optional<std::string> Make() {
    const RealPngCase& c = GetParam();
    switch (c.maker) {
      case Maker::kImageMagick:
        return MakeWithImageMagick(c);
      case Maker::kFfmpeg:
        return MakeWithFfmpeg(c);
      case Maker::kPillow:
        return MakeWithPillow(c.options.front());
    }
    return std::nullopt;
  }

  std::optional<std::string> MakeWithImageMagick(const RealPngCase& c) {
    const std::string convert = FindProgram("convert-im6.q16");
    if (convert.empty()) return Skip("ImageMagick (convert-im6.q16)");
    const unsigned depth = c.picture == Picture::kRandom16 ? 16 : 8;
    std::string pixels = RandomBytes(size_t{4} * depth / 8 * width_ * height_, 5);
    if (c.picture == Picture::kTwelveColours) {
      const std::string colours = RandomBytes(size_t{4} * 12, 6);
      for (size_t i = 0; i < pixels.size(); i += 4)
        pixels.replace(i, 4, colours, size_t{4} * (static_cast<uint8_t>(pixels[i]) % 12), 4);
    }
    WriteFileBytes(Path("raw"), pixels);
    std::vector<std::string> make = {
        convert, "-size", Size(), "-depth", std::to_string(depth), "rgba:" + Path("raw")};
    make.insert(make.end(), c.options.begin(), c.options.end());
    make.push_back(c.format + Path("made.png"));
    if (!Succeeds(make)) return std::nullopt;
    const std::optional<std::string> rgba64le =
        Decoded({convert, Path("made.png"), "-depth", "16", "-endian", "LSB", "rgba:-"}, 8);
    if (!rgba64le) return std::nullopt;
    return HighBytesAsBgra(*rgba64le);
  }

  std::optional<std::string> MakeWithFfmpeg(const RealPngCase& c) {
    const std::string ffmpeg = FindProgram("ffmpeg");
    if (ffmpeg.empty()) return Skip("ffmpeg");
    // Its test pattern comes in even sizes; a crop makes them odd.
    std::vector<std::string> make = {
        ffmpeg,
        "-v",
        "error",
        "-nostdin",
        "-f",
        "lavfi",
        "-i",
        "testsrc2=rate=5:size=" + std::to_string(width_ + 1) + "x" + std::to_string(height_ + 1),
        "-frames:v",
        "1",
        "-vf",
        "format=rgba,crop=" + std::to_string(width_) + ":" + std::to_string(height_) + ":0:0"};
    make.insert(make.end(), c.options.begin(), c.options.end());
    make.insert(make.end(), {"-y", Path("made.png")});
    if (!Succeeds(make)) return std::nullopt;
    // Its widening of 8-bit samples to 16 bits is not exact (254 becomes
    // FDF0), so 8-bit files are decoded to 8 bits.
    const bool sixteen = c.bit_depth == 16;
    std::optional<std::string> decoded =
        Decoded({ffmpeg, "-v", "error", "-nostdin", "-i", Path("made.png"), "-frames:v", "1", "-f",
                 "rawvideo", "-pix_fmt", sixteen ? "rgba64le" : "bgra", "-"},
                sixteen ? 8 : 4);
    if (!decoded || !sixteen) return decoded;
    return HighBytesAsBgra(*decoded);
  }

  std::optional<std::string> MakeWithPillow(const std::string& mode) {
    const std::string python = FindProgram("python3");
    if (python.empty() || !Succeeds({python, "-c", "import PIL"}))
      return Skip("Pillow (python3-pil)");
    return Decoded({python, "-c", kPillowScript, mode, Path("made.png"), std::to_string(width_),
                    std::to_string(height_)},
                   4);
  }

  std::string Size() const { return std::to_string(width_) + "x" + std::to_string(height_); }

  std::optional<std::string> Skip(const std::string& what) {
    skipped_ = what + " is not installed";
    return std::nullopt;
  }

  static bool Succeeds(const std::vector<std::string>& argv) {
    RunResult run = RunProgram(argv);
    EXPECT_EQ(run.exit_status, 0) << argv.front() << ": " << run.err;
    return run.exit_status == 0;
  }

  // What `argv` writes on standard output: `pixel_bytes` for each pixel.
  std::optional<std::string> Decoded(const std::vector<std::string>& argv,
                                     size_t pixel_bytes) const {
    RunResult run = RunProgram(argv);
    EXPECT_EQ(run.exit_status, 0) << argv.front() << ": " << run.err;
    if (run.exit_status != 0) return std::nullopt;
    EXPECT_EQ(run.out.size(), pixel_bytes * width_ * height_);
    return run.out;
  }

  TempDir dir_;
  // Odd sizes, so that rows are not multiples of any vector width, and
  // Adam7's passes are uneven.
  uint32_t width_ = 61, height_ = 37;
  std::string skipped_;
};

TEST_P(RealPngE2eTest, ConvertsToTheReferenceBytes) {
  const RealPngCase& c = GetParam();
  const std::optional<std::string> decoded = Make();
  if (!skipped_.empty()) GTEST_SKIP() << skipped_;
  ASSERT_TRUE(decoded);
  const std::string png = ReadFileBytes(Path("made.png"));
  const std::optional<PngHeader> header = ReadPngHeader(png);
  ASSERT_TRUE(header) << "the maker wrote no PNG";
  ASSERT_EQ(header->colour_type, c.colour_type) << "the maker wrote another colour type";
  ASSERT_EQ(header->bit_depth, c.bit_depth) << "the maker wrote another bit depth";
  ASSERT_EQ(header->interlaced, c.interlaced) << "the maker interlaced otherwise";
  const std::optional<ReferencePngImage> reference = ReferencePngDecode(png);
  ASSERT_TRUE(reference) << "the reference decoder finds no picture in the file";
  EXPECT_TRUE(reference->bgra == *decoded)
      << "the reference reads the pixels otherwise than their maker";

  const RunResult run = ConvertInFolder(dir_, "made.png");

  EXPECT_TRUE(Converted(run, "made.png"));
  EXPECT_TRUE(ReadFileBytes(Path("tic.ici")) == ReferencePngIci(png));
}

INSTANTIATE_TEST_SUITE_P(Makers, RealPngE2eTest, ::testing::ValuesIn(kRealPngCases), CaseName());

}  // namespace
}  // namespace pelorin::testing
