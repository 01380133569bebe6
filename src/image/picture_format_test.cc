/*
 * Checks format identification against a table of first bytes, one parameterized case per row.
 * Separate tests check that OpenPicture raises the right failure for a refused format, a damaged
 * PNG signature and a PNG cut within its signature.
 */
#include "image/picture_format.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/failure.h"
#include "testing/bytes.h"
#include "testing/case_name.h"
#include "testing/memory_file.h"

namespace pelorin {
namespace {

using testing::Bytes;
using testing::CaseName;
using testing::MemorySource;

// A TGA header of image type 2, 32 bits, 1 x 1.
std::string TgaHeader() { return Bytes({0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 32, 8}); }

// Zero-padding to 32 bytes gives each padded case at least the 18 deciding bytes, so tests that
// need them all, such as the BMP's DIB header size at bytes 14-17, see a full header.
std::string Padded(std::string start) {
  start.resize(32, '\0');
  return start;
}

struct FormatCase {
  const char* name;
  std::string first;
  PictureFormat::Kind kind;
  const char* refused_name;
};
// Lets gtest print a failing case by its name instead of its bytes.
void PrintTo(const FormatCase& c, std::ostream* out) { *out << c.name; }

// Each row gives the first bytes, the expected kind and, for kRefused, the expected name;
// BmOfNoBmp, RiffOfNoWebP and Mp4 share part of a signature and must fall through to kTga.
const FormatCase kFormatCases[] = {
    {"Png", Bytes({0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0}), PictureFormat::kPng, nullptr},
    {"PngCutInItsSignature", Bytes({0x89, 'P', 'N', 'G', 13}), PictureFormat::kPng, nullptr},
    {"PngWithItsLineEndsChanged", Bytes({0x89, 'P', 'N', 'G', 10, 26, 10, 0, 0}),
     PictureFormat::kDamagedPng, nullptr},
    {"PngCutShortAfterADamage", Bytes({0x89, 'P', 'N', 'G', 10}), PictureFormat::kDamagedPng,
     nullptr},
    {"TgaVariant", TgaHeader(), PictureFormat::kTga, nullptr},
    {"ClassicTga", std::string(18, '\0'), PictureFormat::kTga, nullptr},
    {"ShortClassicTga", std::string(3, '\0'), PictureFormat::kTga, nullptr},
    {"Jpeg", Padded(Bytes({0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F'})),
     PictureFormat::kRefused, "JPEG"},
    {"Bmp", Padded(Bytes({'B', 'M', 0x7A, 0, 0, 0, 0, 0, 0, 0, 0x7A, 0, 0, 0, 108, 0, 0, 0})),
     PictureFormat::kRefused, "BMP"},
    // "BM" alone is too common a start; a DIB header size must follow.
    {"BmOfNoBmp", Padded(Bytes({'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 41, 0, 0, 0})),
     PictureFormat::kTga, nullptr},
    {"Gif87a", Padded("GIF87a"), PictureFormat::kRefused, "GIF"},
    {"Gif89a", Padded("GIF89a"), PictureFormat::kRefused, "GIF"},
    {"TiffLittleEndian", Padded(Bytes({'I', 'I', 42, 0})), PictureFormat::kRefused, "TIFF"},
    {"TiffBigEndian", Padded(Bytes({'M', 'M', 0, 42})), PictureFormat::kRefused, "TIFF"},
    {"BigTiff", Padded(Bytes({'I', 'I', 43, 0})), PictureFormat::kRefused, "TIFF"},
    {"WebP", Padded(std::string("RIFF\x24\x10\0\0WEBPVP8 ", 16)), PictureFormat::kRefused, "WebP"},
    {"RiffOfNoWebP", Padded(std::string("RIFF\x24\x10\0\0WAVEfmt ", 16)), PictureFormat::kTga,
     nullptr},
    {"Photoshop", Padded("8BPS"), PictureFormat::kRefused, "Photoshop"},
    {"Qoi", Padded("qoif"), PictureFormat::kRefused, "QOI"},
    {"JpegXlCodestream", Padded(Bytes({0xFF, 0x0A})), PictureFormat::kRefused, "JPEG XL"},
    {"JpegXlContainer", Padded(Bytes({0, 0, 0, 12, 'J', 'X', 'L', ' ', 13, 10, 0x87, 10})),
     PictureFormat::kRefused, "JPEG XL"},
    {"Heic", Padded(Bytes({0, 0, 0, 24, 'f', 't', 'y', 'p', 'h', 'e', 'i', 'c'})),
     PictureFormat::kRefused, "HEIF"},
    {"Mif1", Padded(Bytes({0, 0, 0, 24, 'f', 't', 'y', 'p', 'm', 'i', 'f', '1'})),
     PictureFormat::kRefused, "HEIF"},
    {"Avif", Padded(Bytes({0, 0, 0, 28, 'f', 't', 'y', 'p', 'a', 'v', 'i', 'f'})),
     PictureFormat::kRefused, "AVIF"},
    // An MP4 video shares the box, not the brand.
    {"Mp4", Padded(Bytes({0, 0, 0, 24, 'f', 't', 'y', 'p', 'i', 's', 'o', 'm'})),
     PictureFormat::kTga, nullptr},
};

class IdentifyPictureTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(IdentifyPictureTest, DecidesFromTheFirstBytes) {
  const FormatCase& c = GetParam();
  // Cuts each case to the 18 bytes OpenPicture would read, or fewer for a shorter file, as
  // IdentifyPicture expects.
  const size_t length = std::min(c.first.size(), kFormatDecidingBytes);
  PictureFormat format = IdentifyPicture(reinterpret_cast<const uint8_t*>(c.first.data()), length);
  EXPECT_EQ(format.kind, c.kind);
  // A refused kind must carry the expected name; every other kind must leave refused_name null.
  if (c.refused_name)
    EXPECT_STREQ(format.refused_name, c.refused_name);
  else
    EXPECT_EQ(format.refused_name, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Signatures, IdentifyPictureTest, ::testing::ValuesIn(kFormatCases),
                         CaseName());

TEST(OpenPictureTest, RefusesOtherFormatsByName) {
  // Starts FF D8 FF E1 rather than the table's E0, since only the first three bytes decide a JPEG.
  MemorySource file(Padded(Bytes({0xFF, 0xD8, 0xFF, 0xE1})));
  try {
    OpenPicture(file);
    // Reached only when OpenPicture returns; a failure of any other type escapes the catch and
    // fails the test as well.
    ADD_FAILURE() << "opened a JPEG";
  } catch (const EInvalidGraphic& failure) {
    EXPECT_EQ(failure.message(), "This is a JPEG image; Pelorin converts TGA and PNG images");
  }
}

TEST(OpenPictureTest, RefusesADamagedPngSignature) {
  // The signature's 0D 0A pair has become a lone 0A, so byte 4 differs from the signature.
  MemorySource file(Padded(Bytes({0x89, 'P', 'N', 'G', 10, 26, 10})));
  try {
    OpenPicture(file);
    ADD_FAILURE() << "opened a damaged PNG";
  } catch (const EInvalidGraphic& failure) {
    EXPECT_EQ(failure.message(),
              "Corrupt PNG image: damaged signature (was it transferred as text?)");
  }
}

TEST(OpenPictureTest, APngCutInItsSignatureIsShort) {
  // Six bytes that match the signature so far count as a PNG, not a damaged one. The failure
  // therefore comes from reading the PNG itself: an EInOutError with kReadBeyondEndOfFile rather
  // than EInvalidGraphic.
  MemorySource file(Bytes({0x89, 'P', 'N', 'G', 13, 10}));
  try {
    OpenPicture(file);
    ADD_FAILURE() << "opened a cut PNG";
  } catch (const EInOutError& failure) {
    EXPECT_EQ(failure.code(), kReadBeyondEndOfFile);
  }
}

}  // namespace
}  // namespace pelorin
