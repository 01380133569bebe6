// Pictures of formats Pelorin does not convert, as their first bytes and a
// little of what follows, made by hand: every format the decision refuses
// by name (formats/picture_format.cc), on Linux and on Windows. Each fails
// with a report that names it, keeps an older tic.ici and leaves nothing
// stray. A file's name does not decide its format: a PNG named .jpg
// converts. The files that image programs write of these formats are among
// the real pictures (pelorin_real_files_e2e_test.cc).
#include <gtest/gtest.h>

#include <string>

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

struct RefusedCase {
  const char* name;
  const char* file_name;
  std::string (*bytes)();
  const char* format;  // as the report names it, with its article
};
void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

// A box that names its file's brand, as HEIF and AVIF files begin.
std::string FileTypeBox(const std::string& brand) {
  return Bytes({0, 0, 0, 0x18}) + "ftyp" + brand + Bytes({0, 0, 0, 0}) + "mif1" + brand;
}

// An icon directory (type 1) or a cursor's (type 2) of one 16 x 16 image
// of 32 bits, stored from byte 22 on.
std::string IconDirectory(int type) {
  return Bytes({0, 0, type, 0, 1, 0, 16, 16, 0, 0, 1, 0, 32, 0, 0x68, 0x04, 0, 0, 22, 0, 0, 0}) +
         Bytes({40, 0, 0, 0, 16, 0, 0, 0, 32, 0, 0, 0, 1, 0, 32, 0}) + RandomBytes(64, 21);
}

const std::string kJpegXlCodestream = Bytes({0xFF, 0x0A, 0xFA, 0x7F, 0x01, 0x90, 0x08, 0x06, 0x01,
                                             0x00, 0x48, 0x01, 0x00, 0x4B, 0x38, 0x41});

const RefusedCase kRefusedCases[] = {
    // The start of a JFIF file whose density is 1:1, which was once read
    // as a TGA of 1 x 256 pixels.
    {"JpegHeader", "photo.jpg",
     [] {
       return Bytes({0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J',  'F',  'I',  'F',
                     0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00}) +
              RandomBytes(2000, 11);
     },
     "a JPEG"},
    {"Qoi", "picture.qoi",
     [] {
       return "qoif" + Bytes({0, 0, 0, 13, 0, 0, 0, 7, 4, 0}) +
              Bytes({0xFE, 0xC8, 0x0A, 0x0A, 0xC0 | 61}) + Bytes({0, 0, 0, 0, 0, 0, 0, 1});
     },
     "a QOI"},
    {"JpegXlCodestream", "picture.jxl", [] { return kJpegXlCodestream; }, "a JPEG XL"},
    {"JpegXlContainer", "picture.jxl",
     [] {
       return Bytes({0, 0, 0, 0x0C, 'J', 'X', 'L', ' ', 0x0D, 0x0A, 0x87, 0x0A}) +
              Bytes({0, 0, 0, 0x14}) + "ftypjxl " + Bytes({0, 0, 0, 0}) + "jxl " +
              kJpegXlCodestream;
     },
     "a JPEG XL"},
    {"HeifBrandHeix", "picture.heic", [] { return FileTypeBox("heix"); }, "a HEIF"},
    {"HeifBrandMif1", "picture.heif", [] { return FileTypeBox("mif1"); }, "a HEIF"},
    {"HeifBrandMsf1", "picture.heif", [] { return FileTypeBox("msf1"); }, "a HEIF"},
    {"AvifBrandAvis", "picture.avif", [] { return FileTypeBox("avis"); }, "an AVIF"},
    {"Ico", "icon.ico", [] { return IconDirectory(1); }, "an ICO"},
    {"Cur", "pointer.cur", [] { return IconDirectory(2); }, "a CUR"},
    {"Xcf", "picture.xcf",
     [] {
       return "gimp xcf v011" + Bytes({0, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 0}) +
              RandomBytes(200, 22);
     },
     "an XCF"},
    {"Jpeg2000", "picture.jp2",
     [] {
       return Bytes({0, 0, 0, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A}) +
              Bytes({0, 0, 0, 0x14}) + "ftypjp2 " + Bytes({0, 0, 0, 0}) + "jp2 " +
              RandomBytes(200, 23);
     },
     "a JPEG 2000"},
    {"Jpeg2000Codestream", "picture.j2k",
     [] {
       return Bytes({0xFF, 0x4F, 0xFF, 0x51, 0x00, 0x2F, 0x00, 0x00}) + RandomBytes(200, 24);
     },
     "a JPEG 2000"},
    {"Dds", "texture.dds",
     [] {
       return "DDS " + Bytes({124, 0, 0, 0, 7, 0x10, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0});
     },
     "a DDS"},
    {"Sgi", "picture.sgi",
     [] {
       return Bytes({0x01, 0xDA, 0, 1, 0, 3, 0, 3, 0, 2, 0, 4}) + RandomBytes(500, 25);
     },
     "an SGI"},
    {"SunRaster", "picture.ras",
     [] {
       return Bytes({0x59, 0xA6, 0x6A, 0x95, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 24}) +
              RandomBytes(32, 26);
     },
     "a Sun raster"},
    {"Farbfeld", "picture.ff",
     [] {
       return "farbfeld" + Bytes({0, 0, 0, 3, 0, 0, 0, 2}) + RandomBytes(48, 27);
     },
     "a farbfeld"},
    {"Pcx", "picture.pcx",
     [] {
       return Bytes({0x0A, 5, 1, 8, 0, 0, 0, 0, 2, 0, 1, 0}) + RandomBytes(200, 28);
     },
     "a PCX"},
    {"PbmText", "picture.pbm", [] { return std::string("P1\n3 2\n1 0 1\n0 1 0\n"); }, "a PBM"},
    {"PbmRaw", "picture.pbm",
     [] {
       return "P4\n3 2\n" + Bytes({0xA0, 0x40});
     },
     "a PBM"},
    {"PgmText", "picture.pgm", [] { return std::string("P2\n3 2\n255\n0 1 2\n3 4 5\n"); }, "a PGM"},
    {"PgmRaw", "picture.pgm", [] { return "P5\n3 2\n255\n" + RandomBytes(6, 29); }, "a PGM"},
    {"PpmText", "picture.ppm", [] { return std::string("P3\r\n1 1\r\n255\r\n1 2 3\r\n"); },
     "a PPM"},
    {"PpmRaw", "picture.ppm", [] { return "P6 3 2 255\n" + RandomBytes(18, 30); }, "a PPM"},
    {"Pam", "picture.pam",
     [] {
       return "P7\nWIDTH 3\nHEIGHT 2\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n" +
              RandomBytes(24, 31);
     },
     "a PAM"},
    {"PfmColour", "picture.pfm", [] { return "PF\n3 2\n-1.0\n" + RandomBytes(72, 32); }, "a PFM"},
    {"PfmGrey", "picture.pfm", [] { return "Pf\n3 2\n-1.0\n" + RandomBytes(24, 33); }, "a PFM"},
    {"OpenExr", "picture.exr",
     [] {
       return Bytes({0x76, 0x2F, 0x31, 0x01, 2, 0, 0, 0}) + std::string("channels\0chlist\0", 16) +
              RandomBytes(100, 34);
     },
     "an OpenEXR"},
    {"RadianceHdr", "picture.hdr",
     [] { return "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 2 +X 3\n" + RandomBytes(24, 35); },
     "a Radiance HDR"},
    {"RadianceRgbe", "picture.hdr",
     [] { return "#?RGBE\nFORMAT=32-bit_rle_rgbe\n\n-Y 2 +X 3\n" + RandomBytes(24, 36); },
     "a Radiance HDR"},
    {"Mng", "animation.mng",
     [] {
       return Bytes({0x8A, 'M', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}) +
              PngChunk("MHDR", Bytes({0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0,
                                      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
     },
     "an MNG"},
    {"Jng", "picture.jng",
     [] {
       return Bytes({0x8B, 'J', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}) +
              PngChunk("JHDR", Bytes({0, 0, 0, 3, 0, 0, 0, 2, 10, 8, 8, 0, 0, 0, 0, 0}));
     },
     "a JNG"},
    {"Svg", "drawing.svg",
     [] {
       return std::string(
           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"3\" height=\"2\"><rect "
           "width=\"3\" height=\"2\" fill=\"red\"/></svg>\n");
     },
     "an SVG"},
    {"SvgAfterAnXmlDeclaration", "drawing.svg",
     [] {
       return std::string(
           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg "
           "xmlns=\"http://www.w3.org/2000/svg\"/>\n");
     },
     "an SVG"},
    {"SvgAfterAByteOrderMark", "drawing.svg",
     [] { return std::string("\xEF\xBB\xBF<svg xmlns=\"http://www.w3.org/2000/svg\"/>\n"); },
     "an SVG"},
};

class RefusedFormat : public ::testing::TestWithParam<RefusedCase> {
 protected:
  TempDir dir_;
};

TEST_P(RefusedFormat, FailsNamingTheFormatAndKeepsTheOlderResult) {
  const RefusedCase& c = GetParam();
  WriteFileBytes(dir_ / c.file_name, c.bytes());
  WriteFileBytes(dir_ / "tic.ici", kOlderResult);

  const RunResult run = ConvertInFolder(dir_, c.file_name);

  EXPECT_TRUE(FailedWith(run, c.file_name, "EInvalidGraphic",
                         std::string("This is ") + c.format +
                             " image; Pelorin converts TGA, PNG and BMP "
                             "images"));
  EXPECT_TRUE(KeepsTheOlderResult(dir_.path()));
  EXPECT_TRUE(HoldsExactly(dir_.path(), {c.file_name, "tic.ici"}));
}

INSTANTIATE_TEST_SUITE_P(Formats, RefusedFormat, ::testing::ValuesIn(kRefusedCases), CaseName());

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
