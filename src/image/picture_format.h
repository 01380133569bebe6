// Which format a picture is, decided in this one place from its first bytes
// alone: not from its name, nor its extension.
//
//   1. The PNG signature, 89 50 4E 47 0D 0A 1A 0A: a PNG. A file that ends
//      within those eight bytes, having matched them so far, is a PNG cut
//      short.
//   2. 89 50 4E 47 followed by anything else: a PNG damaged on its way,
//      typically by a transfer in text mode that changed its line ends.
//   3. A header that names a TGA variant (tga_format.h): a TGA.
//   4. One of the signatures below: a format Pelorin does not convert.
//      JPEG decoders differ in the pixels they give, so its conversion
//      could not be exact; the others would need decoders of their own.
//
//        JPEG        FF D8 FF
//        BMP         "BM", and bytes 14-17 a little-endian DIB header size
//                    of 12, 40, 52, 56, 64, 108 or 124
//        GIF         "GIF87a" or "GIF89a"
//        TIFF        49 49 2A 00, 4D 4D 00 2A, and BigTIFF's 49 49 2B 00,
//                    4D 4D 00 2B
//        WebP        "RIFF", 4 bytes, "WEBP"
//        Photoshop   "8BPS"
//        QOI         "qoif"
//        JPEG XL     FF 0A, or 00 00 00 0C 4A 58 4C 20 0D 0A 87 0A
//        HEIF, AVIF  bytes 4-7 "ftyp", then the brand "heic", "heix",
//                    "mif1" or "msf1" (HEIF), "avif" or "avis" (AVIF)
//
//      None of them can begin a header that names a TGA variant: each makes
//      the colour-map type other than 0 or 1, or the image type 0.
//   5. Anything else: a TGA read the way Pelorin always has (tga_format.h).
#ifndef PELORIN_IMAGE_PICTURE_FORMAT_H_
#define PELORIN_IMAGE_PICTURE_FORMAT_H_

#include <cstddef>
#include <cstdint>
#include <memory>

#include "image/picture_source.h"
#include "platform/byte_file.h"

namespace pelorin {

// The first bytes that decide: a TGA header's worth.
constexpr size_t kFormatDecidingBytes = 18;

struct PictureFormat {
  enum Kind { kPng, kDamagedPng, kTga, kRefused } kind;
  // For kRefused: the format's name, e.g. "JPEG".
  const char* refused_name;
};

// The format of a file whose first bytes are `first` (all of the file when
// it is shorter than kFormatDecidingBytes).
PictureFormat IdentifyPicture(const uint8_t* first, size_t length);

// The picture in `file`, which must outlive it, ready for WriteIciImage:
// its header read, and for an uncompressed TGA its size checked. Raises
// EInvalidGraphic for a damaged PNG ("Corrupt PNG image: damaged signature
// (was it transferred as text?)") and for a format from the table ("This is
// a JPEG image; Pelorin converts TGA and PNG images"), and whatever the
// format's source raises for a short or corrupt header.
std::unique_ptr<PictureSource> OpenPicture(ByteSource& file);

}  // namespace pelorin

#endif  // PELORIN_IMAGE_PICTURE_FORMAT_H_
