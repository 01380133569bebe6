// The tests' reference BMP decoder against real makers: each case has a
// program Debian ships (ImageMagick, GraphicsMagick, ffmpeg, Pillow,
// netpbm) write a BMP of one kind, checks that the headers say that kind,
// and compares the reference's pixels with the maker's own decoding of the
// same file, or with another decoder's where the maker's is not fair.
//
// What the makers write (ImageMagick 6.9, GraphicsMagick 1.3, ffmpeg 5.1,
// Pillow 9.4, netpbm 11):
//   - ImageMagick: BMP3: a 40-byte header; BMP: a V5 header (108 for grey);
//     BMP2: the OS/2 12-byte header with 3-byte palette entries. A palette
//     picture is RLE8 by default, and its runs (never absolute ones) go on
//     into the rows' padding, one run often lying wholly in it; no RLE4,
//     even at 16 colours. Grey pictures are 24-bit. Alpha is 32-bit
//     BI_BITFIELDS with a V5 header, or BI_RGB with bmp3:alpha=true.
//     bmp:subtype=RGB565 and RGB555 are ignored for a picture with alpha,
//     ARGB4444 and ARGB1555 for one without. Palettes: 2, 16 or 256
//     entries, colours used saying so.
//   - GraphicsMagick: BMP: a 40-byte header for an opaque picture, a V4
//     header and 32-bit BI_BITFIELDS for one with alpha; BMP2: the 12-byte
//     header. Palette pictures RLE8 by default, run as ImageMagick's.
//   - ffmpeg: 40-byte headers only; 32-bit BI_RGB with alpha; rgb565le and
//     rgb444le as BI_BITFIELDS (three masks after the header), rgb555le as
//     BI_RGB; full palettes with colours used 0.
//   - Pillow: 40-byte headers; RGBA as 32-bit BI_RGB with the alpha in the
//     fourth byte, all zero for a transparent picture; full palettes,
//     colours used saying so.
//   - netpbm: 40- or 12-byte headers, full palettes, colours used 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "testing/bmp_fixture.h"
#include "testing/case_name.h"
#include "testing/child_process.h"
#include "testing/file_bytes.h"
#include "testing/png_fixture.h"
#include "testing/reference_bmp.h"
#include "testing/reference_ici.h"
#include "testing/temp_dir.h"
#include "testing/tga_fixture.h"

namespace pelorin::testing {
namespace {

// An odd width, so that every depth pads its rows.
constexpr size_t kWidth = 37;
constexpr size_t kHeight = 9;

// The source picture: `colours` colours (0: any) in runs, as a maker's
// palette and run-length encoder meet them in real pictures.
enum class Alpha { kOpaque, kVarying, kClear };
struct Source {
  unsigned colours;
  Alpha alpha;
};

// Pixels as red, green, blue, alpha, top row first.
std::string SourceRgba(const Source& source) {
  const std::string draws = RandomBytes(8 * kWidth * kHeight, 41 + source.colours);
  const std::string palette = RandomBytes(size_t{4} * std::max(source.colours, 1u), 42);
  std::string rgba;
  for (size_t i = 0; i < kWidth * kHeight; ++i) {
    const auto draw = [&](size_t k) { return static_cast<uint8_t>(draws[8 * i + k]); };
    std::string pixel;
    if (i % kWidth > 0 && draw(0) % 2 == 0) {
      pixel = rgba.substr(rgba.size() - 4);  // the run goes on
    } else if (source.colours == 0) {
      pixel = draws.substr(8 * i + 1, 4);
    } else {
      pixel = palette.substr(size_t{4} * (draw(1) % source.colours), 4);
    }
    if (source.alpha == Alpha::kOpaque) pixel[3] = '\xFF';
    if (source.alpha == Alpha::kClear) pixel[3] = '\0';
    rgba += pixel;
  }
  return rgba;
}

// An opaque source is an RGB PNG: the makers take any RGBA picture for
// one with alpha, however opaque.
std::string SourcePng(const Source& source) {
  PngSpec spec;
  spec.width = static_cast<uint32_t>(kWidth);
  spec.height = static_cast<uint32_t>(kHeight);
  spec.colour_type = kPngRgba;
  spec.samples = SourceRgba(source);
  if (source.alpha == Alpha::kOpaque) {
    spec.colour_type = kPngRgb;
    std::string rgb;
    for (size_t i = 0; i < spec.samples.size(); i += 4) rgb += spec.samples.substr(i, 3);
    spec.samples = rgb;
  }
  return MakePng(spec);
}

std::string SourcePpm(const Source& source) {
  const std::string rgba = SourceRgba(source);
  std::string ppm = "P6\n" + std::to_string(kWidth) + " " + std::to_string(kHeight) + "\n255\n";
  for (size_t i = 0; i < rgba.size(); i += 4) ppm += rgba.substr(i, 3);
  return ppm;
}

// Who decodes a maker's file for the comparison.
enum class Decoder { kImageMagick, kGraphicsMagick, kFfmpeg, kPillow, kNetpbm };

// How much of the decoded pixels is fair to compare.
enum class Fair {
  kWhole,
  // ImageMagick, ffmpeg and Pillow widen 5 and 6 bits by bit replication,
  // which differs from the rounding of the rules by one at a few values
  // (5 bits: 3, 7, 24, 28); both give the same ICI bits.
  kIciBits,
  // As kIciBits, but ImageMagick and GraphicsMagick read a set 1-bit alpha
  // as 128, not 255: alpha is compared as zero or not.
  kIciBitsOneBitAlpha,
  // ImageMagick and ffmpeg widen 4 bits by shifting them up (v << 4, not
  // v x 17): only each channel's top four bits are comparable.
  kTopFourBits,
};

// Anything more a maker's file is expected to show.
enum class Quirk { kNone, kRunIntoThePadding };

struct MakerCase {
  const char* name;
  // The maker's command: its program (found with FindProgram), then its
  // arguments, "{in}" standing for the source and "{out}" for the BMP. A
  // command without "{out}" writes the BMP on standard output.
  std::vector<std::string> command;
  Source source;
  uint32_t header_size;
  uint16_t bit_count;
  uint32_t compression;
  Decoder decoder;
  Fair fair = Fair::kWhole;
  Quirk quirk = Quirk::kNone;
};
void PrintTo(const MakerCase& c, std::ostream* out) { *out << c.name; }

const char kImageMagick[] = "convert-im6.q16";
const char kGraphicsMagick[] = "gm";
const char kFfmpeg[] = "ffmpeg";
const char kPython[] = "python3";
const char kPpmToBmp[] = "ppmtobmp";

// Converts argv[2] to the mode argv[1] and saves it as the BMP argv[3].
const char kPillowSave[] = R"(
import sys
from PIL import Image
Image.open(sys.argv[2]).convert(sys.argv[1]).save(sys.argv[3], "BMP")
)";
// Decodes argv[1] to RGBA on standard output.
const char kPillowDecode[] = R"(
import sys
from PIL import Image
sys.stdout.buffer.write(Image.open(sys.argv[1]).convert("RGBA").tobytes())
)";

const Source kAnyOpaque = {0, Alpha::kOpaque};
const Source kAnyAlpha = {0, Alpha::kVarying};
const Source kTwoColours = {2, Alpha::kOpaque};
const Source kTwelveColours = {12, Alpha::kOpaque};
const Source kManyColours = {200, Alpha::kOpaque};

std::vector<std::string> Magick(std::vector<std::string> options, const std::string& format) {
  options.insert(options.begin(), {kImageMagick, "{in}"});
  options.push_back(format + ":{out}");
  return options;
}
std::vector<std::string> Gm(std::vector<std::string> options, const std::string& format) {
  options.insert(options.begin(), {kGraphicsMagick, "convert", "{in}"});
  options.push_back(format + ":{out}");
  return options;
}
std::vector<std::string> Ffmpeg(const std::string& pixel_format) {
  return {kFfmpeg, "-v", "error", "-y", "-i", "{in}", "-pix_fmt", pixel_format, "{out}"};
}
std::vector<std::string> Pillow(const std::string& mode) {
  return {kPython, "-c", kPillowSave, mode, "{in}", "{out}"};
}
std::vector<std::string> Netpbm(const std::string& bits, const std::string& flavour) {
  return {kPpmToBmp, "-bpp", bits, flavour, "{in}"};
}

const MakerCase kMakerCases[] = {
    {"ImBmp2TrueColor", Magick({}, "BMP2"), kAnyOpaque, 12, 24, 0, Decoder::kImageMagick},
    {"ImBmp2Palette", Magick({"-type", "Palette"}, "BMP2"), kManyColours, 12, 8, 0,
     Decoder::kImageMagick},
    {"ImBmp3TrueColor", Magick({"-type", "TrueColor"}, "BMP3"), kAnyOpaque, 40, 24, 0,
     Decoder::kImageMagick},
    // ImageMagick reads the fourth byte of 32-bit BI_RGB by the same rule
    // as the reference: alpha unless every one is 0.
    {"ImBmp3TrueColorAlpha", Magick({"-define", "bmp3:alpha=true"}, "BMP3"), kAnyAlpha, 40, 32, 0,
     Decoder::kImageMagick},
    {"ImBmp3Palette", Magick({"-type", "Palette"}, "BMP3"), kManyColours, 40, 8, 1,
     Decoder::kImageMagick, Fair::kWhole, Quirk::kRunIntoThePadding},
    {"ImBmp3PaletteUncompressed", Magick({"-type", "Palette", "-compress", "None"}, "BMP3"),
     kManyColours, 40, 8, 0, Decoder::kImageMagick},
    {"ImBmp3Palette16", Magick({"-type", "Palette"}, "BMP3"), kTwelveColours, 40, 4, 0,
     Decoder::kImageMagick},
    {"ImBmp3Bilevel", Magick({"-type", "Palette"}, "BMP3"), kTwoColours, 40, 1, 0,
     Decoder::kImageMagick},
    {"ImBmp3Grayscale", Magick({"-type", "Grayscale"}, "BMP3"), kAnyOpaque, 40, 24, 0,
     Decoder::kImageMagick},
    {"ImBmpTrueColor", Magick({"-type", "TrueColor"}, "BMP"), kAnyOpaque, 124, 24, 0,
     Decoder::kImageMagick},
    {"ImBmpTrueColorAlpha", Magick({"-type", "TrueColorAlpha"}, "BMP"), kAnyAlpha, 124, 32, 3,
     Decoder::kImageMagick},
    {"ImBmpPalette", Magick({"-type", "Palette"}, "BMP"), kManyColours, 124, 8, 1,
     Decoder::kImageMagick, Fair::kWhole, Quirk::kRunIntoThePadding},
    {"ImBmpGrayscale", Magick({"-type", "Grayscale"}, "BMP"), kAnyOpaque, 108, 24, 0,
     Decoder::kImageMagick},
    {"ImRgb565", Magick({"-define", "bmp:subtype=RGB565"}, "BMP"), kAnyOpaque, 124, 16, 3,
     Decoder::kImageMagick, Fair::kIciBits},
    {"ImRgb555", Magick({"-define", "bmp:subtype=RGB555"}, "BMP"), kAnyOpaque, 124, 16, 3,
     Decoder::kImageMagick, Fair::kIciBits},
    // ImageMagick sets the alpha bit only for a fully opaque pixel. Neither
    // ffmpeg nor Pillow would do as the decoder here: both ignore a 16-bit
    // alpha mask.
    {"ImArgb1555", Magick({"-define", "bmp:subtype=ARGB1555"}, "BMP"), kAnyAlpha, 124, 16, 3,
     Decoder::kImageMagick, Fair::kIciBitsOneBitAlpha},
    {"ImArgb4444", Magick({"-define", "bmp:subtype=ARGB4444"}, "BMP"), kAnyAlpha, 124, 16, 3,
     Decoder::kImageMagick, Fair::kTopFourBits},
    {"ImRle8", Magick({"-type", "Palette", "-compress", "RLE"}, "BMP3"), kManyColours, 40, 8, 1,
     Decoder::kImageMagick, Fair::kWhole, Quirk::kRunIntoThePadding},
    // Asked for RLE at 16 colours, ImageMagick writes RLE8 all the same.
    {"ImRle8OfSixteenColours", Magick({"-type", "Palette", "-compress", "RLE"}, "BMP3"),
     kTwelveColours, 40, 8, 1, Decoder::kImageMagick, Fair::kWhole, Quirk::kRunIntoThePadding},
    {"ImRle8V5", Magick({"-type", "Palette", "-compress", "RLE"}, "BMP"), kManyColours, 124, 8, 1,
     Decoder::kImageMagick, Fair::kWhole, Quirk::kRunIntoThePadding},

    // GraphicsMagick widens 4 and 5 bits its own way (one less than the
    // bits shifted up), but writes no such file.
    {"GmAlpha", Gm({}, "BMP"), kAnyAlpha, 108, 32, 3, Decoder::kGraphicsMagick},
    {"GmOpaque", Gm({}, "BMP"), kAnyOpaque, 40, 24, 0, Decoder::kGraphicsMagick},
    {"GmBmp2", Gm({}, "BMP2"), kAnyOpaque, 12, 24, 0, Decoder::kGraphicsMagick},
    {"GmBmp2Palette", Gm({"-type", "Palette"}, "BMP2"), kManyColours, 12, 8, 0,
     Decoder::kGraphicsMagick},
    {"GmPalette", Gm({"-type", "Palette"}, "BMP3"), kManyColours, 40, 8, 1,
     Decoder::kGraphicsMagick, Fair::kWhole, Quirk::kRunIntoThePadding},
    {"GmPalette16", Gm({"-type", "Palette"}, "BMP3"), kTwelveColours, 40, 4, 0,
     Decoder::kGraphicsMagick},
    {"GmBilevel", Gm({"-type", "Palette"}, "BMP3"), kTwoColours, 40, 1, 0,
     Decoder::kGraphicsMagick},

    // ffmpeg reads the fourth byte of 32-bit BI_RGB as the reference does.
    {"FfmpegBgra", Ffmpeg("bgra"), kAnyAlpha, 40, 32, 0, Decoder::kFfmpeg},
    {"FfmpegBgr24", Ffmpeg("bgr24"), kAnyOpaque, 40, 24, 0, Decoder::kFfmpeg},
    {"FfmpegRgb555", Ffmpeg("rgb555le"), kAnyOpaque, 40, 16, 0, Decoder::kFfmpeg, Fair::kIciBits},
    {"FfmpegRgb565", Ffmpeg("rgb565le"), kAnyOpaque, 40, 16, 3, Decoder::kFfmpeg, Fair::kIciBits},
    {"FfmpegRgb444", Ffmpeg("rgb444le"), kAnyOpaque, 40, 16, 3, Decoder::kFfmpeg,
     Fair::kTopFourBits},
    {"FfmpegPal8", Ffmpeg("pal8"), kManyColours, 40, 8, 0, Decoder::kFfmpeg},
    {"FfmpegGray", Ffmpeg("gray"), kAnyOpaque, 40, 8, 0, Decoder::kFfmpeg},
    {"FfmpegMonob", Ffmpeg("monob"), kAnyOpaque, 40, 1, 0, Decoder::kFfmpeg},

    {"Pillow1", Pillow("1"), kAnyOpaque, 40, 1, 0, Decoder::kPillow},
    {"PillowL", Pillow("L"), kAnyOpaque, 40, 8, 0, Decoder::kPillow},
    {"PillowP", Pillow("P"), kManyColours, 40, 8, 0, Decoder::kPillow},
    {"PillowRgb", Pillow("RGB"), kAnyOpaque, 40, 24, 0, Decoder::kPillow},
    // Pillow reads its own RGBA file back opaque: it takes 32-bit BI_RGB
    // for blue, green, red and padding. ImageMagick reads the alpha.
    {"PillowRgba", Pillow("RGBA"), kAnyAlpha, 40, 32, 0, Decoder::kImageMagick},
    // Every fourth byte 0: opaque, by the reference's rule as by
    // ImageMagick's.
    {"PillowRgbaTransparent", Pillow("RGBA"), {0, Alpha::kClear}, 40, 32, 0, Decoder::kImageMagick},

    {"Netpbm1Windows", Netpbm("1", "-windows"), kTwoColours, 40, 1, 0, Decoder::kNetpbm},
    {"Netpbm4Windows", Netpbm("4", "-windows"), kTwelveColours, 40, 4, 0, Decoder::kNetpbm},
    {"Netpbm8Windows", Netpbm("8", "-windows"), kManyColours, 40, 8, 0, Decoder::kNetpbm},
    {"Netpbm24Windows", Netpbm("24", "-windows"), kAnyOpaque, 40, 24, 0, Decoder::kNetpbm},
    {"Netpbm1Os2", Netpbm("1", "-os2"), kTwoColours, 12, 1, 0, Decoder::kNetpbm},
    {"Netpbm4Os2", Netpbm("4", "-os2"), kTwelveColours, 12, 4, 0, Decoder::kNetpbm},
    {"Netpbm8Os2", Netpbm("8", "-os2"), kManyColours, 12, 8, 0, Decoder::kNetpbm},
    {"Netpbm24Os2", Netpbm("24", "-os2"), kAnyOpaque, 12, 24, 0, Decoder::kNetpbm},
};

// The pixels of a binary PPM, as red, green, blue and an opaque alpha.
std::optional<std::string> PpmRgba(const std::string& ppm) {
  size_t at = 0;
  std::vector<std::string> fields;
  while (fields.size() < 4 && at < ppm.size()) {
    while (at < ppm.size() && std::isspace(static_cast<unsigned char>(ppm[at]))) ++at;
    const size_t start = at;
    while (at < ppm.size() && !std::isspace(static_cast<unsigned char>(ppm[at]))) ++at;
    fields.push_back(ppm.substr(start, at - start));
  }
  if (fields.size() < 4 || fields[0] != "P6" || fields[3] != "255") return std::nullopt;
  std::string rgba;
  for (size_t i = at + 1; i + 3 <= ppm.size(); i += 3) rgba += ppm.substr(i, 3) + '\xFF';
  return rgba;
}

// The pixels of `bmp_path` as the case's decoder gives them, blue green
// red alpha, or why it could not.
std::optional<std::string> Decode(Decoder decoder, const std::string& bmp_path,
                                  std::string& problem) {
  RunResult run;
  if (decoder == Decoder::kNetpbm) {
    const std::string bmptopnm = FindProgram("bmptopnm"), ppmtoppm = FindProgram("ppmtoppm");
    if (bmptopnm.empty() || ppmtoppm.empty()) {
      problem = "netpbm's bmptopnm and ppmtoppm are not installed";
      return std::nullopt;
    }
    const RunResult pnm = RunProgram({bmptopnm, bmp_path});
    if (pnm.exit_status != 0) {
      problem = "bmptopnm failed: " + pnm.err;
      return std::nullopt;
    }
    RunOptions options;
    options.input = pnm.out;
    run = RunProgram({ppmtoppm}, options);
    run.out = PpmRgba(run.out).value_or("");
  } else {
    std::vector<std::string> argv;
    switch (decoder) {
      case Decoder::kImageMagick:
        argv = {FindProgram(kImageMagick), bmp_path, "-depth", "8", "rgba:-"};
        break;
      case Decoder::kGraphicsMagick:
        argv = {FindProgram(kGraphicsMagick), "convert", bmp_path, "-depth", "8", "rgba:-"};
        break;
      case Decoder::kFfmpeg:
        argv = {FindProgram(kFfmpeg), "-v",       "error", "-i", bmp_path, "-f",
                "rawvideo",           "-pix_fmt", "rgba",  "-"};
        break;
      default:
        argv = {FindProgram(kPython), "-c", kPillowDecode, bmp_path};
        break;
    }
    if (argv[0].empty()) {
      problem = "the decoder is not installed";
      return std::nullopt;
    }
    run = RunProgram(argv);
  }
  if (run.exit_status != 0) {
    problem = "the decoder failed: " + run.err;
    return std::nullopt;
  }
  std::string bgra = run.out;
  for (size_t i = 0; i + 4 <= bgra.size(); i += 4) std::swap(bgra[i], bgra[i + 2]);
  return bgra;
}

// Every alpha other than 0 made 255.
std::string AlphaAsOneBit(std::string bgra) {
  for (size_t i = 3; i < bgra.size(); i += 4)
    if (bgra[i] != '\0') bgra[i] = '\xFF';
  return bgra;
}

// Each channel's top four bits.
std::string TopFourBits(std::string bgra) {
  for (char& byte : bgra) byte = static_cast<char>(static_cast<uint8_t>(byte) >> 4);
  return bgra;
}

// Whether some run of the run-length data in `bmp` reaches past the
// picture's width, into the rows' padding.
bool RunsIntoThePadding(const std::string& bmp, const ReferenceBmpHeader& header) {
  const bool rle4 = header.compression == kBmpRle4;
  uint64_t x = 0;
  for (size_t at = header.pixel_offset; at + 1 < bmp.size();) {
    const unsigned count = static_cast<uint8_t>(bmp[at]);
    const unsigned value = static_cast<uint8_t>(bmp[at + 1]);
    at += 2;
    if (count == 0 && value == 0) {
      x = 0;
      continue;
    }
    if (count == 0 && value == 1) break;
    if (count == 0 && value == 2) {
      x += static_cast<uint8_t>(bmp[at]);
      at += 2;
      continue;
    }
    const unsigned pixels = count > 0 ? count : value;
    if (count == 0) {
      const size_t bytes = rle4 ? (value + 1) / 2 : value;
      at += bytes + bytes % 2;
    }
    x += pixels;
    if (x > static_cast<uint64_t>(header.width)) return true;
  }
  return false;
}

class ReferenceBmpMakers : public ::testing::TestWithParam<MakerCase> {};

TEST_P(ReferenceBmpMakers, ReadsThePixelsAsTheMakersDecoderDoes) {
  const MakerCase& c = GetParam();
  std::vector<std::string> argv = c.command;
  const std::string program = argv[0];
  argv[0] = FindProgram(program);
  if (argv[0].empty())
    GTEST_SKIP() << program << " is not installed (tools/install-deps producers)";
  const std::string python = FindProgram(kPython);
  const bool pillow_needed = program == kPython || c.decoder == Decoder::kPillow;
  if (pillow_needed &&
      (python.empty() || RunProgram({python, "-c", "import PIL"}).exit_status != 0))
    GTEST_SKIP() << "Pillow (python3-pil) is not installed";
  if (c.decoder == Decoder::kImageMagick && FindProgram(kImageMagick).empty())
    GTEST_SKIP() << "ImageMagick, the decoder of this case, is not installed";

  TempDir dir;
  const bool netpbm = program == kPpmToBmp;
  const std::string source = dir / (netpbm ? "source.ppm" : "source.png");
  WriteFileBytes(source, netpbm ? SourcePpm(c.source) : SourcePng(c.source));
  const std::string bmp_path = dir / "made.bmp";
  bool to_standard_output = true;
  for (std::string& argument : argv) {
    if (argument == "{in}") argument = source;
    const size_t out = argument.find("{out}");
    if (out != std::string::npos) {
      argument.replace(out, 5, bmp_path);
      to_standard_output = false;
    }
  }
  const RunResult made = RunProgram(argv);
  ASSERT_EQ(made.exit_status, 0) << made.err;
  if (to_standard_output) WriteFileBytes(bmp_path, made.out);
  const std::string bmp = ReadFileBytes(bmp_path);

  // The file is the kind the case is named for.
  const std::optional<ReferenceBmpHeader> header = ReadBmpHeader(bmp);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->info_header_size, c.header_size);
  EXPECT_EQ(header->bit_count, c.bit_count);
  EXPECT_EQ(header->compression, c.compression);
  EXPECT_EQ(header->width, static_cast<int32_t>(kWidth));
  EXPECT_EQ(header->height, static_cast<int32_t>(kHeight));
  if (c.quirk == Quirk::kRunIntoThePadding) {
    EXPECT_TRUE(RunsIntoThePadding(bmp, *header));
  }

  const ReferenceBmpOutcome outcome = ReferenceBmpOutcomeOf(bmp);
  ASSERT_TRUE(outcome.bgra) << outcome.failure_class << ": " << outcome.message;
  EXPECT_EQ(outcome.width, kWidth);
  EXPECT_EQ(outcome.height, kHeight);
  if (c.source.alpha != Alpha::kVarying) {
    for (size_t i = 3; i < outcome.bgra->size(); i += 4)
      ASSERT_EQ(static_cast<uint8_t>((*outcome.bgra)[i]), 0xFF) << "pixel " << i / 4;
  }

  std::string problem;
  const std::optional<std::string> decoded = Decode(c.decoder, bmp_path, problem);
  ASSERT_TRUE(decoded) << problem;
  ASSERT_EQ(decoded->size(), outcome.bgra->size());
  switch (c.fair) {
    case Fair::kWhole:
      EXPECT_TRUE(*outcome.bgra == *decoded);
      break;
    case Fair::kIciBits:
      EXPECT_TRUE(ReferenceIciPixels(*outcome.bgra) == ReferenceIciPixels(*decoded));
      break;
    case Fair::kIciBitsOneBitAlpha:
      EXPECT_TRUE(ReferenceIciPixels(*outcome.bgra) == ReferenceIciPixels(AlphaAsOneBit(*decoded)));
      break;
    case Fair::kTopFourBits:
      EXPECT_TRUE(TopFourBits(*outcome.bgra) == TopFourBits(*decoded));
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(Files, ReferenceBmpMakers, ::testing::ValuesIn(kMakerCases), CaseName());

}  // namespace
}  // namespace pelorin::testing
