// PNG files made by hand, converted by the built program on Linux and on
// Windows: the corners of the format and every layout, each compared byte
// for byte with the tests' reference decoder, and every way a PNG can be
// cut short or broken, each with its report, the older tic.ici kept as it
// was and nothing stray left in the folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "testing/bytes.h"
#include "testing/case_name.h"
#include "testing/conversion_run.h"
#include "testing/file_bytes.h"
#include "testing/folder_checks.h"
#include "testing/png_fixture.h"
#include "testing/reference_png.h"
#include "testing/temp_dir.h"
#include "testing/tga_fixture.h"

namespace pelorin::testing {
namespace {

constexpr char kSource[] = "picture.png";

// Where two byte strings first differ, for a failure message that does not
// print megabytes.
std::string FirstDifference(const std::string& got, const std::string& expected) {
  const auto at = std::mismatch(got.begin(), got.end(), expected.begin(), expected.end()).first;
  return "sizes " + std::to_string(got.size()) + " and " + std::to_string(expected.size()) +
         ", first difference at byte " + std::to_string(at - got.begin());
}

class PngE2eTest : public ::testing::Test {
 protected:
  // Converts `png` in a folder that holds an older tic.ici.
  RunResult Convert(const std::string& png) {
    WriteFileBytes(dir_ / kSource, png);
    WriteFileBytes(dir_ / "tic.ici", kOlderResult);
    return ConvertInFolder(dir_, kSource);
  }

  void ExpectConvertsToTheReference(const std::string& png) {
    const std::optional<std::string> expected = ReferencePngIci(png);
    ASSERT_TRUE(expected) << "the reference decoder finds no picture in the file";
    const RunResult run = Convert(png);
    EXPECT_TRUE(Converted(run, kSource));
    const std::string ici = ReadFileBytes(dir_ / "tic.ici");
    EXPECT_TRUE(ici == *expected) << FirstDifference(ici, *expected);
    EXPECT_TRUE(HoldsExactly(dir_.path(), {kSource, "tic.ici"}));
  }

  void ExpectOlderResultKept() {
    EXPECT_TRUE(KeepsTheOlderResult(dir_.path()));
    EXPECT_TRUE(HoldsExactly(dir_.path(), {kSource, "tic.ici"}));
  }

  TempDir dir_;
};

PngSpec WithFilters(PngSpec spec, std::vector<uint8_t> filters) {
  spec.filters = std::move(filters);
  return spec;
}

PngSpec Interlaced(PngSpec spec) {
  spec.interlaced = true;
  spec.filters = kAllPngFilters;
  return spec;
}

// A palette image of random indices with fewer PLTE entries than its depth
// can name, so that some indices lie past the end of PLTE, and a tRNS
// shorter than PLTE.
PngSpec ShortPalette(uint8_t bit_depth, size_t entries, size_t alphas) {
  PngSpec spec = RandomPngSpec(kPngPalette, bit_depth, 29, 7, bit_depth);
  spec.plte = RandomBytes(3 * entries, 20 + bit_depth);
  spec.trns = RandomBytes(alphas, 30 + bit_depth);
  return spec;
}

// An image whose pixels are, in turn, `pixel` (the tRNS key `trns` names),
// `pixel` with its lowest bit changed, and a random value.
PngSpec WithKeyedPixels(uint8_t colour_type, uint8_t bit_depth, const std::string& pixel,
                        const std::string& trns) {
  PngSpec spec = RandomPngSpec(colour_type, bit_depth, 9, 5);
  const size_t pixel_bytes = pixel.size();
  std::string near_miss = pixel;
  near_miss.back() = static_cast<char>(near_miss.back() ^ 1);
  for (size_t at = 0; at + pixel_bytes <= spec.samples.size(); at += 3 * pixel_bytes) {
    spec.samples.replace(at, pixel_bytes, pixel);
    if (at + 2 * pixel_bytes <= spec.samples.size())
      spec.samples.replace(at + pixel_bytes, pixel_bytes, near_miss);
  }
  spec.trns = trns;
  return spec;
}

std::string TextChunk(const std::string& keyword, const std::string& text) {
  return PngChunk("tEXt", keyword + std::string(1, '\0') + text);
}

// ---------------------------------------------------------------- edge cases

struct EdgeCase {
  const char* name;
  std::string (*png)();
};
void PrintTo(const EdgeCase& c, std::ostream* out) { *out << c.name; }

const EdgeCase kEdgeCases[] = {
    {"OneByOne", [] { return MakePng(RandomPngSpec(kPngRgba, 8, 1, 1)); }},
    {"Wide70000x2", [] { return MakePng(RandomPngSpec(kPngRgba, 8, 70000, 2)); }},
    {"FilterNone",
     [] { return MakePng(WithFilters(RandomPngSpec(kPngRgba, 8, 17, 9), {kFilterNone})); }},
    {"FilterSub",
     [] { return MakePng(WithFilters(RandomPngSpec(kPngRgba, 8, 17, 9), {kFilterSub})); }},
    {"FilterUp",
     [] { return MakePng(WithFilters(RandomPngSpec(kPngRgba, 8, 17, 9), {kFilterUp})); }},
    {"FilterAverage",
     [] { return MakePng(WithFilters(RandomPngSpec(kPngRgba, 8, 17, 9), {kFilterAverage})); }},
    {"FilterPaeth",
     [] { return MakePng(WithFilters(RandomPngSpec(kPngRgba, 8, 17, 9), {kFilterPaeth})); }},
    {"FiltersInTurnRgb16",
     [] { return MakePng(WithFilters(RandomPngSpec(kPngRgb, 16, 11, 10), kAllPngFilters)); }},
    {"FiltersInTurnGrey2",
     [] { return MakePng(WithFilters(RandomPngSpec(kPngGrey, 2, 13, 10), kAllPngFilters)); }},
    // Adam7: a 1 x 1 image has only the first pass, a 3 x 2 one four of the
    // seven; odd sizes leave every pass uneven.
    {"InterlacedOneByOne", [] { return MakePng(Interlaced(RandomPngSpec(kPngRgba, 8, 1, 1))); }},
    {"InterlacedThreeByTwo", [] { return MakePng(Interlaced(RandomPngSpec(kPngRgba, 8, 3, 2))); }},
    {"InterlacedOddRgba", [] { return MakePng(Interlaced(RandomPngSpec(kPngRgba, 8, 13, 11))); }},
    {"InterlacedOddPalette4",
     [] { return MakePng(Interlaced(RandomPngSpec(kPngPalette, 4, 9, 7))); }},
    {"InterlacedOneColumn", [] { return MakePng(Interlaced(RandomPngSpec(kPngGrey, 16, 1, 9))); }},
    {"InterlacedOneRow", [] { return MakePng(Interlaced(RandomPngSpec(kPngGrey, 1, 9, 1))); }},
    {"InterlacedWide", [] { return MakePng(Interlaced(RandomPngSpec(kPngRgb, 8, 4099, 9))); }},
    // Large enough for several bands, the interlaced rows put together in
    // the output file itself.
    {"InterlacedLarge",
     [] {
       PngSpec spec = Interlaced(RandomPngSpec(kPngRgba, 8, 700, 500, 7));
       spec.idat_bytes = 1 << 16;
       return MakePng(spec);
     }},
    {"Palette1", [] { return MakePng(ShortPalette(1, 1, 0)); }},
    {"Palette2", [] { return MakePng(ShortPalette(2, 3, 1)); }},
    {"Palette4", [] { return MakePng(ShortPalette(4, 11, 5)); }},
    {"Palette8TrnsShorterThanPlte", [] { return MakePng(ShortPalette(8, 100, 37)); }},
    {"Palette4ShortInterlaced", [] { return MakePng(Interlaced(ShortPalette(4, 11, 5))); }},
    // Keys are compared at the file's own depth: 2 of 2 bits, not the 170
    // it widens to; all 16 bits, not the high byte alone.
    {"GreyKey2",
     [] {
       PngSpec spec = RandomPngSpec(kPngGrey, 2, 9, 5);
       spec.trns = Bytes({0, 2});
       return MakePng(spec);
     }},
    {"GreyKey2Interlaced",
     [] {
       PngSpec spec = Interlaced(RandomPngSpec(kPngGrey, 2, 13, 11));
       spec.trns = Bytes({0, 2});
       return MakePng(spec);
     }},
    {"GreyKey8",
     [] {
       return MakePng(WithKeyedPixels(kPngGrey, 8, Bytes({0x42}), Bytes({0, 0x42})));
     }},
    {"GreyKey16",
     [] {
       return MakePng(WithKeyedPixels(kPngGrey, 16, Bytes({0x12, 0x34}), Bytes({0x12, 0x34})));
     }},
    {"RgbKey8",
     [] {
       return MakePng(WithKeyedPixels(kPngRgb, 8, Bytes({0x10, 0x20, 0x30}),
                                      Bytes({0, 0x10, 0, 0x20, 0, 0x30})));
     }},
    {"RgbKey16",
     [] {
       const std::string key = Bytes({0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC});
       return MakePng(WithKeyedPixels(kPngRgb, 16, key, key));
     }},
    {"ImageDataInOneByteChunks",
     [] {
       PngSpec spec = RandomPngSpec(kPngRgba, 8, 13, 11);
       spec.idat_bytes = 1;
       return MakePng(spec);
     }},
    {"InterlacedImageDataInOneByteChunks",
     [] {
       PngSpec spec = Interlaced(RandomPngSpec(kPngGrey, 4, 13, 11));
       spec.idat_bytes = 1;
       return MakePng(spec);
     }},
    {"UnknownAncillaryChunks",
     [] {
       PngSpec spec = RandomPngSpec(kPngRgba, 8, 5, 4);
       spec.before_idat = PngChunk("prVt", "private") + PngChunk("abCd", std::string(5000, 'x'));
       spec.after_idat = PngChunk("laTe", "after the image");
       return MakePng(spec);
     }},
    // The chunks that would change colours in a decoder that applied them:
    // gamma 1/2.2 and 1.0, chromaticities, sRGB, an ICC profile, significant
    // bits, a background colour.
    {"ColourChunksIgnored",
     [] {
       PngSpec spec = RandomPngSpec(kPngRgb, 16, 5, 4);
       spec.before_idat =
           PngChunk("gAMA", Bytes({0, 0, 0xB1, 0x8F})) + PngChunk("cHRM", RandomBytes(32, 4)) +
           PngChunk("sRGB", Bytes({0})) +
           PngChunk("iCCP", std::string("profile\0\0", 9) + ZlibStream("not really a profile")) +
           PngChunk("sBIT", Bytes({5, 6, 5})) + PngChunk("bKGD", Bytes({0, 1, 0, 2, 0, 3})) +
           PngChunk("pHYs", Bytes({0, 0, 0x0B, 0x13, 0, 0, 0x0B, 0x13, 1}));
       spec.after_idat = TextChunk("Comment", "made by hand") +
                         PngChunk("tIME", Bytes({0x07, 0xE9, 1, 2, 3, 4, 5}));
       return MakePng(spec);
     }},
    {"BytesAfterIend",
     [] {
       PngSpec spec = RandomPngSpec(kPngRgba, 8, 5, 4);
       spec.after_iend = PngChunk("IEND", "") + "and some junk\n" + std::string(4096, '\0');
       return MakePng(spec);
     }},
    // The default image is the first frame; the second frame, in fdAT, is
    // not shown.
    {"Animated",
     [] {
       PngSpec spec = RandomPngSpec(kPngRgba, 8, 6, 5);
       const PngSpec second = RandomPngSpec(kPngRgba, 8, 6, 5, 2);
       spec.before_idat = ActlChunk(2) + FctlChunk(0, 6, 5);
       spec.after_idat = FctlChunk(1, 6, 5) + FdatChunk(2, ZlibStream(PngScanlines(second)));
       return MakePng(spec);
     }},
    // The default image is not part of the animation: no fcTL before IDAT.
    {"AnimatedWithHiddenDefaultImage",
     [] {
       PngSpec spec = RandomPngSpec(kPngRgba, 8, 6, 5);
       const PngSpec frame = RandomPngSpec(kPngRgba, 8, 6, 5, 2);
       spec.before_idat = ActlChunk(1);
       spec.after_idat = FctlChunk(0, 6, 5) + FdatChunk(1, ZlibStream(PngScanlines(frame)));
       return MakePng(spec);
     }},
    {"BrokenAncillaryChunkDropped",
     [] {
       PngSpec spec = RandomPngSpec(kPngRgba, 8, 5, 4);
       spec.before_idat = PngChunk("prVt", "private");
       return WithWrongCrc(MakePng(spec), "prVt");
     }},
    // A broken tRNS goes too: every pixel is opaque.
    {"BrokenTrnsDropped",
     [] {
       const PngSpec spec = WithKeyedPixels(kPngGrey, 8, Bytes({0x42}), Bytes({0, 0x42}));
       return WithWrongCrc(MakePng(spec), "tRNS");
     }},
    // Text chunks are common, and a file may carry many.
    {"ManySmallTextChunks",
     [] {
       PngSpec spec = RandomPngSpec(kPngRgba, 8, 5, 4);
       for (int i = 0; i < 1100; ++i)
         spec.before_idat += TextChunk("Comment", "note " + std::to_string(i));
       return MakePng(spec);
     }},
    {"LargeTextChunks",
     [] {
       PngSpec spec = RandomPngSpec(kPngRgba, 8, 5, 4);
       for (int i = 0; i < 8; ++i)
         spec.before_idat += TextChunk("Comment", std::string(1 << 20, 'x'));
       return MakePng(spec);
     }},
    // Compressed text that would inflate to 2 GiB.
    {"ManyCompressedTextChunks",
     [] {
       PngSpec spec = RandomPngSpec(kPngRgba, 8, 5, 4);
       const std::string text = ZlibStream(std::string(1 << 20, ' '));
       for (int i = 0; i < 2048; ++i) {
         spec.before_idat += PngChunk("zTXt", std::string("Comment\0\0", 9) + text);
         spec.after_idat += PngChunk("iTXt", std::string("Comment\0\1\0en\0\0", 14) + text);
       }
       return MakePng(spec);
     }},
    // The other chunks a decoder may keep: a profile, Exif data, a
    // suggested palette; then such chunks with broken checksums.
    {"ProfileExifAndSuggestedPalette",
     [] {
       PngSpec spec = RandomPngSpec(kPngRgb, 8, 5, 4);
       spec.before_idat =
           PngChunk("iCCP", std::string("sRGB\0\0", 6) + ZlibStream(RandomBytes(3000, 6))) +
           PngChunk("sPLT", std::string("colours\0\x08", 9) + RandomBytes(60, 7));
       spec.after_idat = PngChunk("eXIf", "MM" + Bytes({0, 42, 0, 0, 0, 8, 0, 0}));
       return MakePng(spec);
     }},
    {"BrokenMetadataChunksDropped",
     [] {
       PngSpec spec = RandomPngSpec(kPngRgb, 8, 5, 4);
       spec.before_idat = PngChunk("iCCP", std::string("sRGB\0\0", 6) + ZlibStream("profile")) +
                          TextChunk("Title", "broken") +
                          PngChunk("zTXt", std::string("Title\0\0", 7) + ZlibStream("broken"));
       std::string png = MakePng(spec);
       for (const char* type : {"iCCP", "tEXt", "zTXt"}) png = WithWrongCrc(png, type);
       return png;
     }},
};

class PngEdgeCase : public PngE2eTest, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(PngEdgeCase, ConvertsToTheReferenceBytes) { ExpectConvertsToTheReference(GetParam().png()); }

INSTANTIATE_TEST_SUITE_P(PngE2e, PngEdgeCase, ::testing::ValuesIn(kEdgeCases), CaseName());

// Text chunks whose headers lie across the 256 KiB mark, where a reader
// that takes the file in pieces of that size ends one, at each of the
// positions a header can take there; more of them than a decoder that kept
// text would take after it.
TEST_F(PngE2eTest, ConvertsWithMetadataAcrossThe256KiBMark) {
  constexpr size_t kMark = size_t{256} << 10;
  for (size_t before = 0; before <= 12; ++before) {
    PngSpec spec = RandomPngSpec(kPngRgba, 8, 5, 4);
    // Signature, IHDR, and a private chunk up to `before` bytes before the
    // mark; then text chunks of a few bytes.
    spec.before_idat = PngChunk("prVt", std::string(kMark - before - 8 - 25 - 12, 'p'));
    for (int i = 0; i < 1100; ++i) spec.before_idat += TextChunk("k", "v");
    SCOPED_TRACE(std::to_string(before) + " bytes before the mark");
    ExpectConvertsToTheReference(MakePng(spec));
    if (HasFailure()) return;
  }
}

struct StorageCase {
  const char* name;
  bool interlaced;
};
void PrintTo(const StorageCase& c, std::ostream* out) { *out << c.name; }

const StorageCase kStorageCases[] = {{"Plain", false}, {"Interlaced", true}};

class PngEveryLayout : public PngE2eTest,
                       public ::testing::WithParamInterface<std::tuple<PngLayout, StorageCase>> {};

TEST_P(PngEveryLayout, ConvertsToTheReferenceBytes) {
  const auto& [layout, storage] = GetParam();
  PngSpec spec = RandomPngSpec(layout.colour_type, layout.bit_depth, 37, 21);
  spec.filters = kAllPngFilters;
  spec.interlaced = storage.interlaced;
  ExpectConvertsToTheReference(MakePng(spec));
}

INSTANTIATE_TEST_SUITE_P(PngE2e, PngEveryLayout,
                         ::testing::Combine(::testing::ValuesIn(kPngLayouts),
                                            ::testing::ValuesIn(kStorageCases)),
                         CaseName());

// ---------------------------------------------------------------- failures

// A picture large enough that its image data spans several deflate blocks
// and IDAT chunks of 1000 bytes.
PngSpec Photo() {
  PngSpec spec = RandomPngSpec(kPngRgba, 8, 40, 30);
  spec.filters = kAllPngFilters;
  spec.idat_bytes = 1000;
  return spec;
}

std::string PhotoPng() { return MakePng(Photo()); }

// The bytes of one of its scanlines: the filter type and 40 pixels.
constexpr size_t kPhotoScanline = 1 + 4 * 40;

// A picture of several bands.
std::string LargePng() {
  PngSpec spec = RandomPngSpec(kPngRgba, 8, 700, 500);
  spec.idat_bytes = 1 << 16;
  return MakePng(spec);
}

std::string PalettePng() { return MakePng(RandomPngSpec(kPngPalette, 8, 40, 30)); }

// `png` cut at `fraction` of the way through its image data, counted over
// all its IDAT chunks.
std::string CutInImageData(const std::string& png, double fraction) {
  const size_t first = *FindPngChunk(png, "IDAT");
  const size_t end = *FindPngChunk(png, "IEND");
  return png.substr(0, first + static_cast<size_t>(fraction * static_cast<double>(end - first)));
}

// `png`'s IHDR replaced by one with `data`.
std::string WithHeader(const std::string& png, const std::string& data) {
  return png.substr(0, 8) + PngChunk("IHDR", data) + png.substr(8 + 25);
}

// A file of the Photo's header, the IDAT chunks of `stream` and IEND.
std::string WithImageData(const std::string& stream) {
  const std::string png = PhotoPng();
  return png.substr(0, 8 + 25) + PngChunk("IDAT", stream) + PngChunk("IEND", "");
}

// The Photo's scanlines, changed by `change`, in one zlib stream.
std::string PhotoStream(void (*change)(std::string&)) {
  std::string scanlines = PngScanlines(Photo());
  change(scanlines);
  return ZlibStream(scanlines);
}

// The Photo's zlib stream with its last 4 bytes, the Adler-32 check, in an
// IDAT chunk of their own: the picture's every row comes before it.
std::string WithChecksumInLastIdat() {
  const std::string stream = ZlibStream(PngScanlines(Photo()));
  const std::string png = PhotoPng();
  return png.substr(0, 8 + 25) + PngChunk("IDAT", stream.substr(0, stream.size() - 4)) +
         PngChunk("IDAT", stream.substr(stream.size() - 4)) + PngChunk("IEND", "");
}

size_t IdatCount(const std::string& png) {
  size_t count = 0;
  while (FindPngChunk(png, "IDAT", count)) ++count;
  return count;
}

// What a failed run must report.
struct Report {
  const char* class_name;
  const char* message;
  // Whether `message` is all of it, or only how it starts.
  bool whole_message;
};

constexpr Report kCutShort = {"EInOutError", "Read beyond end of file", true};
constexpr Report kCorrupt = {"EInvalidGraphic", "Corrupt PNG image: ", false};
constexpr Report CorruptAs(const char* message) { return {"EInvalidGraphic", message, true}; }

struct FailureCase {
  const char* name;
  std::string (*png)();
  Report report;
};
void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

const FailureCase kFailureCases[] = {
    // Cut short before the picture is complete.
    {"CutInSignature", [] { return PhotoPng().substr(0, 6); }, kCutShort},
    {"CutAfterSignature", [] { return PhotoPng().substr(0, 8); }, kCutShort},
    {"CutInIhdrLength", [] { return CutInside(PhotoPng(), "IHDR", 2); }, kCutShort},
    {"CutInIhdrData", [] { return CutInside(PhotoPng(), "IHDR", 12); }, kCutShort},
    {"CutInIhdrCrc", [] { return CutInside(PhotoPng(), "IHDR", 23); }, kCutShort},
    {"CutInPlte", [] { return CutInside(PalettePng(), "PLTE", 100); }, kCutShort},
    {"CutBeforeImageData", [] { return CutInside(PhotoPng(), "IDAT", 0); }, kCutShort},
    {"CutInFirstIdatHeader", [] { return CutInside(PhotoPng(), "IDAT", 6); }, kCutShort},
    {"CutInFirstIdatData", [] { return CutInside(PhotoPng(), "IDAT", 500); }, kCutShort},
    {"CutInFirstIdatCrc", [] { return CutInside(PhotoPng(), "IDAT", 1010); }, kCutShort},
    {"CutInSecondIdatData", [] { return CutInside(PhotoPng(), "IDAT", 500, 1); }, kCutShort},
    {"CutBetweenIdatChunks", [] { return CutInside(PhotoPng(), "IDAT", 0, 2); }, kCutShort},
    {"CutHalfwayThroughImageData", [] { return CutInImageData(PhotoPng(), 0.5); }, kCutShort},
    {"CutInLastIdat", [] { return CutInside(PhotoPng(), "IDAT", 20, IdatCount(PhotoPng()) - 1); },
     kCutShort},
    // After some of its bands have been written.
    {"CutLateInALargePicture",
     [] {
       const std::string png = LargePng();
       return png.substr(0, png.size() - 30000);
     },
     kCutShort},
    {"CutInInterlacedImageData", [] { return CutInImageData(MakePng(Interlaced(Photo())), 0.7); },
     kCutShort},
    {"CutInChecksumIdat",
     [] { return WithChecksumInLastIdat().substr(0, WithChecksumInLastIdat().size() - 12 - 6); },
     kCutShort},
    // The image data is complete, but the file ends without IEND.
    {"WithoutIend", [] { return CutInside(PhotoPng(), "IEND", 0); }, kCutShort},
    {"CutInIendLength", [] { return CutInside(PhotoPng(), "IEND", 2); }, kCutShort},
    {"CutInIendType", [] { return CutInside(PhotoPng(), "IEND", 6); }, kCutShort},
    {"CutInIendCrc", [] { return CutInside(PhotoPng(), "IEND", 10); }, kCutShort},
    {"IendWithoutCrc", [] { return CutInside(PhotoPng(), "IEND", 8); }, kCutShort},
    {"WithoutIendAfterAncillaryChunk",
     [] { return CutInside(PhotoPng(), "IEND", 0) + TextChunk("Comment", "the end is missing"); },
     kCutShort},

    // Wrong checksums on critical chunks.
    {"IhdrChecksum", [] { return WithWrongCrc(PhotoPng(), "IHDR"); },
     CorruptAs("Corrupt PNG image: IHDR checksum mismatch")},
    {"PlteChecksum", [] { return WithWrongCrc(PalettePng(), "PLTE"); }, kCorrupt},
    {"FirstIdatChecksum", [] { return WithWrongCrc(PhotoPng(), "IDAT"); }, kCorrupt},
    {"MiddleIdatChecksum", [] { return WithWrongCrc(PhotoPng(), "IDAT", 2); }, kCorrupt},
    {"LastIdatChecksum", [] { return WithWrongCrc(PhotoPng(), "IDAT", IdatCount(PhotoPng()) - 1); },
     kCorrupt},
    {"ChecksumAfterTheLastRow", [] { return WithWrongCrc(WithChecksumInLastIdat(), "IDAT", 1); },
     kCorrupt},
    {"IendChecksum", [] { return WithWrongCrc(PhotoPng(), "IEND"); }, kCorrupt},

    // Image data that does not inflate.
    {"ZlibHeaderBroken",
     [] {
       return WithImageData(Bytes({0x78, 0x9D}) + ZlibStream("x").substr(2));
     },
     CorruptAs("Corrupt PNG image: invalid deflate data")},
    {"InvalidBlockType",
     [] {
       return WithImageData(Bytes({0x78, 0x9C, 0xFF, 0xFF, 0xFF, 0xFF}));
     },
     CorruptAs("Corrupt PNG image: invalid deflate data")},
    // A match that reaches back before the stream's start.
    {"DistanceTooFarBack",
     [] {
       return WithImageData(Bytes({0x78, 0x9C, 0x03, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00}));
     },
     CorruptAs("Corrupt PNG image: invalid deflate data")},
    {"AdlerChecksumWrong",
     [] {
       std::string stream = ZlibStream(PngScanlines(Photo()));
       stream.back() = static_cast<char>(stream.back() ^ 1);
       return WithImageData(stream);
     },
     CorruptAs("Corrupt PNG image: invalid deflate data")},

    // Header fields PNG does not allow.
    {"ZeroWidth", [] { return WithHeader(PhotoPng(), IhdrData(0, 30, 8, kPngRgba, false)); },
     kCorrupt},
    {"ZeroHeight", [] { return WithHeader(PhotoPng(), IhdrData(40, 0, 8, kPngRgba, false)); },
     kCorrupt},
    {"WidthOf2To31",
     [] { return WithHeader(PhotoPng(), IhdrData(0x80000000, 30, 8, kPngRgba, false)); }, kCorrupt},
    {"ColourType5", [] { return WithHeader(PhotoPng(), IhdrData(40, 30, 8, 5, false)); }, kCorrupt},
    {"ColourType7", [] { return WithHeader(PhotoPng(), IhdrData(40, 30, 8, 7, false)); }, kCorrupt},
    {"BitDepth3", [] { return WithHeader(PhotoPng(), IhdrData(40, 30, 3, kPngGrey, false)); },
     kCorrupt},
    {"BitDepth0", [] { return WithHeader(PhotoPng(), IhdrData(40, 30, 0, kPngGrey, false)); },
     kCorrupt},
    {"Rgb4", [] { return WithHeader(PhotoPng(), IhdrData(40, 30, 4, kPngRgb, false)); }, kCorrupt},
    {"Palette16", [] { return WithHeader(PhotoPng(), IhdrData(40, 30, 16, kPngPalette, false)); },
     kCorrupt},
    {"GreyAlpha2", [] { return WithHeader(PhotoPng(), IhdrData(40, 30, 2, kPngGreyAlpha, false)); },
     kCorrupt},
    {"CompressionMethod1",
     [] {
       return WithHeader(PhotoPng(),
                         IhdrData(40, 30, 8, kPngRgba, false).substr(0, 10) + Bytes({1, 0, 0}));
     },
     kCorrupt},
    {"FilterMethod1",
     [] {
       return WithHeader(PhotoPng(),
                         IhdrData(40, 30, 8, kPngRgba, false).substr(0, 10) + Bytes({0, 1, 0}));
     },
     kCorrupt},
    {"InterlaceMethod2",
     [] {
       return WithHeader(PhotoPng(),
                         IhdrData(40, 30, 8, kPngRgba, false).substr(0, 10) + Bytes({0, 0, 2}));
     },
     kCorrupt},
    {"IhdrTooShort",
     [] { return WithHeader(PhotoPng(), IhdrData(40, 30, 8, kPngRgba, false).substr(0, 12)); },
     kCorrupt},

    // Critical chunks missing, out of place or unknown.
    {"NoIhdr", [] { return kPngFileSignature + PhotoPng().substr(8 + 25); }, kCorrupt},
    {"IhdrNotFirst",
     [] {
       return kPngFileSignature + PngChunk("gAMA", Bytes({0, 0, 0xB1, 0x8F})) +
              PhotoPng().substr(8);
     },
     kCorrupt},
    {"NoPlte",
     [] {
       PngSpec spec = RandomPngSpec(kPngPalette, 8, 40, 30);
       spec.plte.reset();
       return MakePng(spec);
     },
     CorruptAs("Corrupt PNG image: no PLTE for a palette image")},
    {"PlteAfterImageData",
     [] {
       PngSpec spec = RandomPngSpec(kPngPalette, 8, 40, 30);
       spec.after_idat = PngChunk("PLTE", *spec.plte);
       spec.plte.reset();
       return MakePng(spec);
     },
     kCorrupt},
    {"NoIdat", [] { return PhotoPng().substr(0, 8 + 25) + PngChunk("IEND", ""); }, kCorrupt},
    {"UnknownCriticalChunkBeforeImageData",
     [] {
       PngSpec spec = Photo();
       spec.before_idat = PngChunk("CRIT", "must be understood");
       return MakePng(spec);
     },
     CorruptAs("Corrupt PNG image: unknown critical chunk")},
    {"UnknownCriticalChunkAfterImageData",
     [] {
       PngSpec spec = Photo();
       spec.after_idat = PngChunk("CRIT", "must be understood");
       return MakePng(spec);
     },
     CorruptAs("Corrupt PNG image: unknown critical chunk")},

    // Image data that ends before the last row, although the file goes on.
    {"StreamEndsBeforeTheLastRow",
     [] { return WithImageData(PhotoStream([](std::string& s) { s.resize(s.size() - 100); })); },
     kCorrupt},
    {"StreamEndsInTheFirstRow",
     [] { return WithImageData(PhotoStream([](std::string& s) { s.resize(10); })); }, kCorrupt},
    {"StreamCutBeforeTheLastRow",
     [] {
       const std::string stream = ZlibStream(PngScanlines(Photo()));
       return WithImageData(stream.substr(0, stream.size() / 2));
     },
     kCorrupt},
    {"InterlacedStreamEndsInTheLastPass",
     [] {
       PngSpec spec = Interlaced(Photo());
       std::string scanlines = PngScanlines(spec);
       scanlines.resize(scanlines.size() - 200);
       const std::string png = MakePng(spec);
       return png.substr(0, 8 + 25) + PngChunk("IDAT", ZlibStream(scanlines)) +
              PngChunk("IEND", "");
     },
     kCorrupt},
    // Rows of a million pixels, the file far too small for one: its image
    // data ends, and IEND follows.
    {"StreamEndsInAWideFirstRow",
     [] {
       const std::string stream = ZlibStream(std::string(1000, '\0'));
       return kPngFileSignature + PngChunk("IHDR", IhdrData(1000000, 2, 8, kPngRgba, false)) +
              PngChunk("IDAT", stream) + PngChunk("IEND", "");
     },
     kCorrupt},
    // The eighth row's filter type.
    {"FilterType5",
     [] { return WithImageData(PhotoStream([](std::string& s) { s[7 * kPhotoScanline] = 5; })); },
     kCorrupt},

    // The signature changed by a transfer in text mode.
    {"SignatureCrLfTurnedIntoLf", [] { return "\x89PNG\n\x1A\n" + PhotoPng().substr(8); },
     CorruptAs("Corrupt PNG image: damaged signature (was it transferred as text?)")},
    {"SignatureLfTurnedIntoCrLf", [] { return "\x89PNG\r\r\n\x1A\r\n" + PhotoPng().substr(8); },
     CorruptAs("Corrupt PNG image: damaged signature (was it transferred as text?)")},
};

class PngFailure : public PngE2eTest, public ::testing::WithParamInterface<FailureCase> {};

::testing::AssertionResult FailedAsReported(const RunResult& run, const Report& report) {
  if (report.whole_message) return FailedWith(run, kSource, report.class_name, report.message);
  return FailedWithMessageStarting(run, kSource, report.class_name, report.message);
}

TEST_P(PngFailure, FailsAndKeepsTheOlderResult) {
  const std::string png = GetParam().png();
  EXPECT_FALSE(ReferencePngDecode(png)) << "the reference decoder finds a picture";
  EXPECT_TRUE(FailedAsReported(Convert(png), GetParam().report));
  ExpectOlderResultKept();
}

INSTANTIATE_TEST_SUITE_P(PngE2e, PngFailure, ::testing::ValuesIn(kFailureCases), CaseName());

// A picture of several bands, found broken near its end: the bands already
// written go, and no tic.ici is left where there was none.
TEST_F(PngE2eTest, AFailureLateInALargePictureLeavesNoTicIci) {
  const std::string png = LargePng();
  for (const std::string& broken :
       {CutInImageData(png, 0.95), WithWrongCrc(png, "IDAT", IdatCount(png) - 1)}) {
    WriteFileBytes(dir_ / kSource, broken);
    const RunResult run = ConvertInFolder(dir_, kSource);
    EXPECT_EQ(run.exit_status, 1) << run.err;
    EXPECT_TRUE(HoldsExactly(dir_.path(), {kSource}));
  }
}

}  // namespace
}  // namespace pelorin::testing
