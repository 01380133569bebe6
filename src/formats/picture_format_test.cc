/*
 * Checks that IdentifyPicture decides a file's format from its first bytes, and that OpenPicture
 * refuses with the expected message what Pelorin does not convert. A table of FormatCase entries
 * drives one parameterized test: each case's bytes are cut to what a caller would pass, and
 * Verdict puts the result into words so that it compares with the expected verdict as a string.
 * Three OpenPicture tests read from a MemorySource: two check the full text of the EInvalidGraphic
 * raised, and one checks that a PNG cut inside its signature fails by reading past the file's end.
 */
#include "formats/picture_format.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/failure.h"
#include "testing/bytes.h"
#include "testing/case_name.h"
#include "testing/memory_file.h"
#include "testing/read_beyond_end.h"

namespace pelorin {
namespace {

using testing::Bytes;
using testing::CaseName;
using testing::MemorySource;
using testing::ReadsBeyondEnd;

// A TGA header of image type 2, 32 bits, 1 x 1.
std::string TgaHeader() { return Bytes({0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 32, 8}); }

// Pads with zeros to 32 bytes, more than kFormatDecidingBytes, so that a signature is tried as the
// start of a longer file rather than as a whole short one. A start of more than 32 bytes would be
// cut to 32.
std::string Padded(std::string start) {
  start.resize(32, '\0');
  return start;
}

// What IdentifyPicture decided, in words: "TGA", "PNG", "BMP", "damaged
// PNG", or the refused format's name with its article.
std::string Verdict(const PictureFormat& format) {
  switch (format.verdict) {
    case PictureFormat::Verdict::kConverts:
      return NameOf(format.format);
    case PictureFormat::Verdict::kDamagedPng:
      return "damaged PNG";
    case PictureFormat::Verdict::kRefused:
      return format.refused_name;
  }
  // Reached only for a verdict outside the three enumerators; no case expects the empty string, so
  // such a verdict fails its case.
  return "";
}

// An icon directory of `count` images whose first entry makes byte 16, a
// TGA header's depth, `depth`.
std::string IconDirectory(int type, int count, int depth) {
  // Byte 2 is both the icon directory's type (1 icon, 2 cursor) and the TGA image type. Byte 1,
  // the TGA colour-map type, is 0. Byte 4 is the image count, and byte 16 falls in the first
  // entry's image size.
  std::string bytes = Bytes({0, 0, type, 0, count, 0, 16, 16, 0, 0, 1, 0, 32, 0, 0, 0, depth, 0});
  return Padded(bytes);
}

// One row of the table: `verdict` is what Verdict is expected to return for `first`.
struct FormatCase {
  const char* name;
  std::string first;
  const char* verdict;
};
// Lets gtest name a failing case by its name rather than by its bytes.
void PrintTo(const FormatCase& c, std::ostream* out) { *out << c.name; }

// Cases that expect "TGA" are either plain TGA headers or files that begin like a signature but
// break off from it: a RIFF that is not WEBP, an ftyp box of another brand, a PCX of version 1 or
// byte 2 not 1, a netpbm digit 8 or a letter after the digit.
const FormatCase kFormatCases[] = {
    {"Png", Bytes({0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0}), "PNG"},
    {"PngCutInItsSignature", Bytes({0x89, 'P', 'N', 'G', 13}), "PNG"},
    {"PngWithItsLineEndsChanged", Bytes({0x89, 'P', 'N', 'G', 10, 26, 10, 0, 0}), "damaged PNG"},
    {"PngCutShortAfterADamage", Bytes({0x89, 'P', 'N', 'G', 10}), "damaged PNG"},
    {"TgaVariant", TgaHeader(), "TGA"},
    {"ClassicTga", std::string(18, '\0'), "TGA"},
    {"ShortClassicTga", std::string(3, '\0'), "TGA"},
    {"Bmp", Padded(Bytes({'B', 'M', 0x7A, 0, 0, 0, 0, 0, 0, 0, 0x7A, 0, 0, 0, 108, 0, 0, 0})),
     "BMP"},
    // Any "BM" is a BMP: one of an info header size that Pelorin does not
    // read is refused by the BMP source, as is an OS/2 bitmap array.
    {"BmOfAnOddHeaderSize",
     Padded(Bytes({'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 41, 0, 0, 0})), "BMP"},
    {"ShortBm", "BM", "BMP"},
    {"Os2BitmapArray", Padded("BA"), "BMP"},
    {"Jpeg", Padded(Bytes({0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F'})), "a JPEG"},
    {"Gif87a", Padded("GIF87a"), "a GIF"},
    {"Gif89a", Padded("GIF89a"), "a GIF"},
    {"TiffLittleEndian", Padded(Bytes({'I', 'I', 42, 0})), "a TIFF"},
    {"TiffBigEndian", Padded(Bytes({'M', 'M', 0, 42})), "a TIFF"},
    {"BigTiff", Padded(Bytes({'I', 'I', 43, 0})), "a TIFF"},
    {"WebP", Padded(std::string("RIFF\x24\x10\0\0WEBPVP8 ", 16)), "a WebP"},
    {"RiffOfNoWebP", Padded(std::string("RIFF\x24\x10\0\0WAVEfmt ", 16)), "TGA"},
    {"Photoshop", Padded("8BPS"), "a Photoshop"},
    {"Qoi", Padded("qoif"), "a QOI"},
    {"JpegXlCodestream", Padded(Bytes({0xFF, 0x0A})), "a JPEG XL"},
    {"JpegXlContainer", Padded(Bytes({0, 0, 0, 12, 'J', 'X', 'L', ' ', 13, 10, 0x87, 10})),
     "a JPEG XL"},
    {"Heic", Padded(Bytes({0, 0, 0, 24, 'f', 't', 'y', 'p', 'h', 'e', 'i', 'c'})), "a HEIF"},
    {"Mif1", Padded(Bytes({0, 0, 0, 24, 'f', 't', 'y', 'p', 'm', 'i', 'f', '1'})), "a HEIF"},
    {"Avif", Padded(Bytes({0, 0, 0, 28, 'f', 't', 'y', 'p', 'a', 'v', 'i', 'f'})), "an AVIF"},
    // An MP4 video shares the box, not the brand.
    {"Mp4", Padded(Bytes({0, 0, 0, 24, 'f', 't', 'y', 'p', 'i', 's', 'o', 'm'})), "TGA"},
    // An icon's header names TGA image type 1 or 2 without a colour map. A
    // cursor whose first entry makes the depth 24 is a TGA that converts,
    // and stays one; a directory of no image is no icon.
    {"Ico", IconDirectory(1, 1, 0), "an ICO"},
    {"IcoOfAPngAt24Bits", IconDirectory(1, 3, 24), "an ICO"},
    {"Cur", IconDirectory(2, 1, 0), "a CUR"},
    {"CurThatIsATgaVariant", IconDirectory(2, 1, 24), "TGA"},
    {"IconDirectoryOfNoImage", IconDirectory(1, 0, 0), "TGA"},
    {"Xcf", Padded("gimp xcf v011"), "an XCF"},
    {"Jpeg2000", Padded(Bytes({0, 0, 0, 12, 'j', 'P', ' ', ' ', 13, 10, 0x87, 10})), "a JPEG 2000"},
    {"Jpeg2000Codestream", Padded(Bytes({0xFF, 0x4F, 0xFF, 0x51, 0, 0x2F})), "a JPEG 2000"},
    {"Dds", Padded("DDS |"), "a DDS"},
    {"Sgi", Padded(Bytes({0x01, 0xDA, 0x01, 0x01})), "an SGI"},
    {"SunRaster", Padded(Bytes({0x59, 0xA6, 0x6A, 0x95})), "a Sun raster"},
    {"Farbfeld", Padded("farbfeld"), "a farbfeld"},
    {"PcxVersion0", Padded(Bytes({0x0A, 0, 1, 8})), "a PCX"},
    {"PcxVersion5", Padded(Bytes({0x0A, 5, 1, 8})), "a PCX"},
    {"PcxVersion1", Padded(Bytes({0x0A, 1, 1, 8})), "TGA"},
    {"PcxNotEncoded", Padded(Bytes({0x0A, 5, 0, 8})), "TGA"},
    {"PbmText", Padded("P1\n3 2\n"), "a PBM"},
    {"PbmRaw", Padded("P4 3 2 "), "a PBM"},
    {"PgmText", Padded("P2\r\n"), "a PGM"},
    {"PgmRaw", Padded("P5\t"), "a PGM"},
    {"PpmText", Padded("P3\n"), "a PPM"},
    {"PpmRaw", Padded("P6\n"), "a PPM"},
    {"Pam", Padded("P7\nWIDTH 3\n"), "a PAM"},
    {"PfmColour", Padded("PF\n"), "a PFM"},
    {"PfmGrey", Padded("Pf\n"), "a PFM"},
    {"NetpbmOfAnUnknownKind", Padded("P8\n"), "TGA"},
    {"NetpbmWithoutABlank", Padded("P6x"), "TGA"},
    {"OpenExr", Padded(Bytes({0x76, 0x2F, 0x31, 0x01, 2, 0, 0, 0})), "an OpenEXR"},
    {"RadianceHdr", Padded("#?RADIANCE\n"), "a Radiance HDR"},
    {"RadianceRgbe", Padded("#?RGBE\n"), "a Radiance HDR"},
    {"Mng", Padded("\x8AMNG\r\n\x1A\n"), "an MNG"},
    {"Jng", Padded("\x8BJNG\r\n\x1A\n"), "a JNG"},
    {"Svg", Padded("<svg xmlns="), "an SVG"},
    {"Xml", Padded("<?xml version="), "an SVG"},
    {"SvgAfterAByteOrderMark", Padded("\xEF\xBB\xBF<svg"), "an SVG"},
};

class IdentifyPictureTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(IdentifyPictureTest, DecidesFromTheFirstBytes) {
  const FormatCase& c = GetParam();
  // A file shorter than kFormatDecidingBytes is passed whole, as IdentifyPicture allows: ShortBm
  // passes 2 bytes and PngCutInItsSignature 5, while every padded case passes 18.
  const size_t length = std::min(c.first.size(), kFormatDecidingBytes);
  EXPECT_EQ(Verdict(IdentifyPicture(reinterpret_cast<const uint8_t*>(c.first.data()), length)),
            c.verdict);
}

INSTANTIATE_TEST_SUITE_P(Signatures, IdentifyPictureTest, ::testing::ValuesIn(kFormatCases),
                         CaseName());

TEST(OpenPictureTest, RefusesOtherFormatsByName) {
  // FF D8 FF E1 differs in its fourth byte from the table's JPEG case, and is still refused as a
  // JPEG.
  MemorySource file(Padded(Bytes({0xFF, 0xD8, 0xFF, 0xE1})));
  // An exception of any other type leaves the test and is reported by gtest as a failure; no
  // exception at all reaches ADD_FAILURE.
  try {
    OpenPicture(file);
    ADD_FAILURE() << "opened a JPEG";
  } catch (const EInvalidGraphic& failure) {
    EXPECT_EQ(failure.message(), "This is a JPEG image; Pelorin converts TGA, PNG and BMP images");
  }
}

TEST(OpenPictureTest, RefusesADamagedPngSignature) {
  // The 0D of 0D 0A is gone, as a line-end conversion leaves it, so only the first four signature
  // bytes match.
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
  // Six of the eight signature bytes and nothing after them. IdentifyPicture calls this a PNG, so
  // opening it is expected to fail as a read past the end rather than as a corrupt signature.
  MemorySource file(Bytes({0x89, 'P', 'N', 'G', 13, 10}));
  EXPECT_TRUE(ReadsBeyondEnd([&] { OpenPicture(file); }));
}

}  // namespace
}  // namespace pelorin
