// Which format a picture is, decided in this one place from its first bytes
// alone: not from its name, nor its extension.
//
//   1. A header that names a TGA variant Pelorin decodes (tga_format.h): a
//      TGA. None of the signatures below can begin one: each makes the
//      colour-map type other than 0 or 1, or names an image type of no
//      variant that decodes.
//   2. The first signature of the table below that the file starts with.
//      The table is in picture_format.cc; these convert:
//
//        PNG         89 50 4E 47 0D 0A 1A 0A; a file that ends within those
//                    eight bytes, having matched them so far, is a PNG cut
//                    short
//        PNG, damaged  89 50 4E 47 followed by anything else: a PNG changed
//                    on its way, typically by a transfer in text mode that
//                    changed its line ends. Refused as corrupt.
//        BMP         "BM", or an OS/2 bitmap array "BA" (bmp_format.h says
//                    which BMP files convert; the rest it refuses by name)
//
//      and every other signature there is a format Pelorin does not convert,
//      refused by name: JPEG, GIF, TIFF, WebP, Photoshop, QOI, JPEG XL, HEIF,
//      AVIF, ICO and CUR, XCF, JPEG 2000, DDS, SGI, Sun raster, farbfeld,
//      PCX, the netpbm formats, OpenEXR, Radiance HDR, MNG and JNG, SVG.
//   3. Anything else: a TGA. A header that names a TGA image type Pelorin
//      does not decode is refused by name; any other file is read the way
//      Pelorin always has (tga_format.h).
#ifndef PELORIN_FORMATS_PICTURE_FORMAT_H_
#define PELORIN_FORMATS_PICTURE_FORMAT_H_

#include <cstddef>
#include <cstdint>
#include <memory>

#include "formats/messages.h"
#include "formats/picture_source.h"
#include "platform/byte_file.h"

namespace pelorin {

// The first bytes that decide: a TGA header's worth, which also covers the
// size of a BMP's info header and every signature of the table.
constexpr size_t kFormatDecidingBytes = 18;

struct PictureFormat {
  enum class Verdict { kConverts, kDamagedPng, kRefused } verdict;
  // kConverts: which format.
  Format format;
  // kRefused: the format's name, e.g. "JPEG".
  const char* refused_name;
};

// The format of a file whose first bytes are `first` (all of the file when
// it is shorter than kFormatDecidingBytes).
PictureFormat IdentifyPicture(const uint8_t* first, size_t length);

// The picture in `file`, which must outlive it, ready for WriteIciImage:
// its header read and checked (picture_source.h). Raises EInvalidGraphic
// for a damaged PNG ("Corrupt PNG image: damaged signature (was it
// transferred as text?)") and for a format of the table that Pelorin does
// not convert ("This is a JPEG image; Pelorin converts TGA, PNG and BMP
// images"), and whatever the format's source raises for a header that is
// short, corrupt or of a variant it does not decode.
std::unique_ptr<PictureSource> OpenPicture(ByteSource& file);

}  // namespace pelorin

#endif  // PELORIN_FORMATS_PICTURE_FORMAT_H_
