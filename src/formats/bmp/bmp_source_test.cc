// The BMP source through the writer, as the program converts: held against
// the tests' reference decoder (which shares no code with it) on pictures
// of every header size, depth, compression and row order, in bands of
// every size, and on every way of cutting and breaking them; and the
// order in which it writes its bands.
#include "formats/bmp/bmp_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "formats/picture_format.h"
#include "formats/picture_source.h"
#include "ici/ici_encode.h"
#include "platform/failure.h"
#include "testing/bmp_cases.h"
#include "testing/bmp_fixture.h"
#include "testing/case_name.h"
#include "testing/memory_file.h"
#include "testing/read_beyond_end.h"
#include "testing/reference_bmp.h"
#include "testing/reference_ici.h"
#include "testing/tga_fixture.h"

namespace pelorin {
namespace {

using testing::BmpSpec;
using testing::MakeBmp;
using testing::MemorySink;
using testing::MemorySource;
using testing::RandomBmpSpec;
using testing::ReadsBeyondEnd;
using testing::ReferenceBmpOutcome;
using testing::ReferenceBmpOutcomeOf;

// How the program's conversion of a file ended.
struct Conversion {
  std::optional<std::string> ici;
  std::string failure_class, message;
  std::vector<uint64_t> write_offsets;
};

Conversion Convert(const std::string& bmp, uint64_t band_bytes = kBandBytes,
                   const Encoders& encoders = ChosenEncoders()) {
  MemorySource file(bmp);
  MemorySink sink;
  Conversion conversion;
  try {
    std::unique_ptr<PictureSource> picture = OpenPicture(file);
    WriteIciImage(*picture, sink, band_bytes, encoders);
    conversion.ici = sink.bytes();
  } catch (const Failure& failure) {
    conversion.failure_class = failure.class_name();
    conversion.message = failure.message();
  }
  conversion.write_offsets = sink.write_offsets;
  return conversion;
}

// Whether the program converts `bmp` as the reference says, in bands of
// `band_bytes`.
::testing::AssertionResult ConvertsAsTheReference(const std::string& bmp, uint64_t band_bytes) {
  const ReferenceBmpOutcome expected = ReferenceBmpOutcomeOf(bmp);
  const Conversion got = Convert(bmp, band_bytes);
  if (expected.bgra) {
    const std::string ici = testing::ReferenceIciPixels(*expected.bgra);
    if (got.ici == ici) return ::testing::AssertionSuccess();
    if (!got.ici)
      return ::testing::AssertionFailure() << "the reference converts; the program fails with "
                                           << got.failure_class << " \"" << got.message << "\"";
    const auto differ = std::mismatch(ici.begin(), ici.end(), got.ici->begin(), got.ici->end());
    return ::testing::AssertionFailure()
           << "the reference converts to " << ici.size() << " bytes, the program to "
           << got.ici->size() << ", first different at byte " << differ.first - ici.begin();
  }
  if (!got.ici && got.failure_class == expected.failure_class && got.message == expected.message)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "the reference fails with " << expected.failure_class << " \"" << expected.message
         << "\"; the program "
         << (got.ici ? "converts" : "fails with " + got.failure_class + " \"" + got.message + "\"");
}

// ---------------------------------------------------------------- the rules

class BmpWorkedValues : public ::testing::TestWithParam<testing::BmpWorkedCase> {};

// The pixels each rule gives, exactly, in one band and a band a row.
TEST_P(BmpWorkedValues, ConvertToTheirPixels) {
  const std::string bmp = MakeBmp(GetParam().spec);
  const std::string ici = testing::ReferenceIciPixels(GetParam().bgra);
  for (uint64_t band_bytes : {kBandBytes, uint64_t{1}}) {
    const Conversion conversion = Convert(bmp, band_bytes);
    EXPECT_TRUE(conversion.ici == ici)
        << band_bytes << " bytes a band: " << conversion.failure_class << " " << conversion.message;
  }
}

INSTANTIATE_TEST_SUITE_P(Rules, BmpWorkedValues, ::testing::ValuesIn(testing::BmpWorkedCases()),
                         testing::CaseName());

class BmpFailure : public ::testing::TestWithParam<testing::BmpFailureCase> {};

// Each fails with its own words, found in the order the rules check.
TEST_P(BmpFailure, FailsWithItsMessage) {
  for (uint64_t band_bytes : {kBandBytes, uint64_t{1}}) {
    const Conversion conversion = Convert(GetParam().bmp, band_bytes);
    EXPECT_FALSE(conversion.ici) << band_bytes << " bytes a band";
    EXPECT_EQ(conversion.failure_class, GetParam().failure_class) << band_bytes << " bytes a band";
    EXPECT_EQ(conversion.message, GetParam().message) << band_bytes << " bytes a band";
  }
}

INSTANTIATE_TEST_SUITE_P(Files, BmpFailure, ::testing::ValuesIn(testing::BmpFailureCases()),
                         testing::CaseName());

// ---------------------------------------------------------------- pictures

struct PictureCase {
  const char* name;
  uint16_t bits;
  uint32_t compression;
  uint32_t header;
  testing::BmpMasks masks;  // for BI_BITFIELDS and BI_ALPHABITFIELDS; 0: RandomBmpSpec's
};
void PrintTo(const PictureCase& c, std::ostream* out) { *out << c.name; }

using testing::kBmpAlphaBitfields;
using testing::kBmpBitfields;
using testing::kBmpRgb;
using testing::kBmpRle4;
using testing::kBmpRle8;

const PictureCase kPictureCases[] = {
    {"Palette1", 1, kBmpRgb, testing::kBmpInfoHeader, {}},
    {"Palette2", 2, kBmpRgb, testing::kBmpInfoHeader, {}},
    {"Palette4", 4, kBmpRgb, testing::kBmpInfoHeader, {}},
    {"Palette8", 8, kBmpRgb, testing::kBmpInfoHeader, {}},
    {"Palette8Os2Whole", 8, kBmpRgb, testing::kBmpOs2Header, {}},
    {"Rgb555", 16, kBmpRgb, testing::kBmpInfoHeader, {}},
    {"Bgr24", 24, kBmpRgb, testing::kBmpInfoHeader, {}},
    {"Bgr24Os2Short", 24, kBmpRgb, testing::kBmpOs2ShortHeader, {}},
    {"Bgr24V5", 24, kBmpRgb, testing::kBmpV5Header, {}},
    {"Bgra32FourthByteDecides", 32, kBmpRgb, testing::kBmpInfoHeader, {}},
    {"Masks565", 16, kBmpBitfields, testing::kBmpInfoHeader, testing::kBmpMasks565},
    {"Masks1555InV5", 16, kBmpBitfields, testing::kBmpV5Header, testing::kBmpMasks1555},
    {"Masks4444AlphaBitfields", 16, kBmpAlphaBitfields, testing::kBmpInfoHeader,
     testing::kBmpMasks4444},
    {"Masks8888InV4", 32, kBmpBitfields, testing::kBmpV4Header, testing::kBmpMasks8888},
    {"Masks888WithoutAlphaIn52", 32, kBmpBitfields, testing::kBmpRgbMasksHeader,
     testing::kBmpMasks8888},
    {"Masks1010102InV5",
     32,
     kBmpBitfields,
     testing::kBmpV5Header,
     {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000}},
    {"Masks231", 16, kBmpBitfields, testing::kBmpRgbaMasksHeader, {0x0030, 0x000E, 0x0001, 0x8000}},
    {"Rle8", 8, kBmpRle8, testing::kBmpInfoHeader, {}},
    {"Rle4", 4, kBmpRle4, testing::kBmpInfoHeader, {}},
    {"Rle8Os2Whole", 8, kBmpRle8, testing::kBmpOs2Header, {}},
};

struct ShapeCase {
  const char* name;
  int32_t width, height;
};
void PrintTo(const ShapeCase& c, std::ostream* out) { *out << c.name; }

// Widths that leave every amount of row padding, top-down and bottom-up.
const ShapeCase kShapeCases[] = {
    {"OneByOne", 1, 1},  {"Width2", 2, 5},       {"Width3", 3, 4},    {"Width5", 5, 3},
    {"Width13", 13, 11}, {"TopDown13", 13, -11}, {"Width33", 33, 17}, {"TopDownWidth7", 7, -9},
};

class BmpPicture : public ::testing::TestWithParam<std::tuple<PictureCase, ShapeCase>> {
 protected:
  static std::string File() {
    const auto& [picture, shape] = GetParam();
    BmpSpec spec = RandomBmpSpec(picture.bits, picture.compression, shape.width, shape.height,
                                 static_cast<uint32_t>(picture.bits * 31 + shape.width));
    spec.info_header_size = picture.header;
    if (picture.masks.red | picture.masks.green | picture.masks.blue | picture.masks.alpha)
      spec.masks = picture.masks;
    return MakeBmp(spec);
  }
};

// In one band, a band a row, and bands of three rows.
TEST_P(BmpPicture, ConvertsAsTheReference) {
  const std::string bmp = File();
  for (uint64_t band_bytes : {kBandBytes, uint64_t{1}, uint64_t{4} * 33 * 3}) {
    EXPECT_TRUE(ConvertsAsTheReference(bmp, band_bytes)) << band_bytes << " bytes a band";
    if (HasFailure()) return;
  }
}

// Cut anywhere, and with any one byte of its headers or first pixels
// changed, the file converts or fails exactly as the reference says.
TEST_P(BmpPicture, CutOrChangedFailsAsTheReference) {
  const std::string bmp = File();
  for (size_t length = 0; length < bmp.size(); ++length) {
    EXPECT_TRUE(ConvertsAsTheReference(bmp.substr(0, length), 16)) << "cut to " << length;
    if (HasFailure()) return;
  }
  const size_t changed = std::min<size_t>(bmp.size(), 200);
  for (size_t at = 0; at < changed; ++at) {
    for (uint8_t flip : {0x01, 0x80, 0xFF}) {
      std::string broken = bmp;
      broken[at] = static_cast<char>(broken[at] ^ flip);
      if (broken.compare(0, 2, "BM") != 0) continue;  // no BMP any more
      // The reference holds a whole picture: one that claims more pixels
      // than a test can hold is left to the end-to-end tests.
      const std::optional<testing::ReferenceBmpHeader> header = testing::ReadBmpHeader(broken);
      if (header && uint64_t{static_cast<uint32_t>(std::abs(int64_t{header->width}))} *
                            static_cast<uint64_t>(std::abs(int64_t{header->height})) >
                        (uint64_t{1} << 24))
        continue;
      EXPECT_TRUE(ConvertsAsTheReference(broken, 16)) << "byte " << at << " ^ " << int{flip};
      if (HasFailure()) return;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Bmp, BmpPicture,
                         ::testing::Combine(::testing::ValuesIn(kPictureCases),
                                            ::testing::ValuesIn(kShapeCases)),
                         testing::CaseName());

// The widest rows a stored row can have in a small file's band.
TEST(BmpSourceTest, ConvertsARowOf70000PixelsAsTheReference) {
  for (uint16_t bits : {1, 4, 24, 32}) {
    EXPECT_TRUE(
        ConvertsAsTheReference(MakeBmp(RandomBmpSpec(bits, kBmpRgb, 70000, 2, 9)), kBandBytes))
        << bits << " bits";
  }
  EXPECT_TRUE(ConvertsAsTheReference(MakeBmp(RandomBmpSpec(8, kBmpRle8, 70000, 2, 9)), kBandBytes));
}

// ---------------------------------------------------------------- bands

// Ten rows of four 24-bit pixels, four rows a band.
BmpSpec TenRows() { return RandomBmpSpec(24, kBmpRgb, 4, 10, 3); }
constexpr uint64_t kFourRows = uint64_t{4} * 4 * 4;
constexpr uint64_t kIciBand = uint64_t{3} * 4 * 4;

// An uncompressed picture is read from wherever its top is stored, so its
// ICI image is written front to back either way; run-length data, decoded
// from the bottom, is written back to front.
TEST(BmpSourceTest, WritesItsBandsInTheOrderItCanDecodeThem) {
  const std::vector<uint64_t> front_to_back = {0, kIciBand, 2 * kIciBand};
  EXPECT_EQ(Convert(MakeBmp(TenRows()), kFourRows).write_offsets, front_to_back);
  BmpSpec top_down = TenRows();
  top_down.height = -10;
  EXPECT_EQ(Convert(MakeBmp(top_down), kFourRows).write_offsets, front_to_back);
  const uint64_t two_rows = uint64_t{3} * 4 * 2;
  EXPECT_EQ(Convert(MakeBmp(RandomBmpSpec(8, kBmpRle8, 4, 10, 3)), kFourRows).write_offsets,
            (std::vector<uint64_t>{kIciBand + two_rows, two_rows, 0}));
}

// Once the end of bitmap is read, the rows above it are left to the file:
// a gap there reads as zeros, transparent black. Its first band is the
// bottom of the picture, which makes the file its whole length.
TEST(BmpSourceTest, StopsWritingAtTheEndOfBitmap) {
  BmpSpec spec = RandomBmpSpec(8, kBmpRle8, 4, 10, 3);
  spec.pixels = testing::RleRun(4, 1) + testing::RleEndOfBitmap();
  const std::string bmp = MakeBmp(spec);
  const Conversion conversion = Convert(bmp, kFourRows);
  EXPECT_EQ(conversion.write_offsets, (std::vector<uint64_t>{kIciBand + uint64_t{3} * 4 * 2}));
  ASSERT_TRUE(conversion.ici);
  EXPECT_TRUE(*conversion.ici == *testing::ReferenceBmpIci(bmp));
}

// A 32-bit picture without masks is opaque until a band shows a fourth
// byte that is not 0: the bands before it are converted once more, now
// with that byte as their alpha.
TEST(BmpSourceTest, ConvertsEarlierBandsAgainOnceAFourthByteIsNotZero) {
  for (int32_t height : {10, -10}) {
    BmpSpec spec = RandomBmpSpec(32, kBmpRgb, 4, height, 5);
    for (size_t at = 3; at < spec.pixels.size(); at += 4) spec.pixels[at] = 0;
    // The last band's rows: in the file's middle for bottom-up, its end
    // for top-down.
    const size_t top_of_last_band = height > 0 ? 1 : 9;
    spec.pixels[16 * top_of_last_band + 7] = 0x42;
    const std::string bmp = MakeBmp(spec);
    const Conversion conversion = Convert(bmp, kFourRows);
    EXPECT_EQ(conversion.write_offsets,
              (std::vector<uint64_t>{0, kIciBand, 2 * kIciBand, 0, kIciBand}))
        << height;
    EXPECT_TRUE(ConvertsAsTheReference(bmp, kFourRows)) << height;
    // Found in the first band, nothing is converted twice.
    spec.pixels[16 * (height > 0 ? 9 : 0) + 3] = 0x17;
    EXPECT_EQ(Convert(MakeBmp(spec), kFourRows).write_offsets,
              (std::vector<uint64_t>{0, kIciBand, 2 * kIciBand}))
        << height;
  }
}

// A header that claims rows no file of this size holds fails before a
// buffer is taken for them or a pixel read: only the first bytes and the
// headers are read.
TEST(BmpSourceTest, AGiantHeaderOnATinyFileFailsAtOnce) {
  for (uint16_t bits : {1, 24, 32}) {
    BmpSpec spec = RandomBmpSpec(bits, kBmpRgb, 1, 1, 1);
    spec.width = 0x7FFFFFFF;
    spec.height = -0x7FFFFFFF - 1;
    spec.trailing = std::string(4096, 'p');
    MemorySource file(MakeBmp(spec));
    EXPECT_TRUE(ReadsBeyondEnd([&] { OpenPicture(file); })) << bits << " bits";
    EXPECT_LE(file.bytes_read, kFormatDecidingBytes + kBmpLongestHeaders);
  }
}

}  // namespace
}  // namespace pelorin
