// The ICI image format, and its making from a picture.
//
// An ICI file is nothing but pixels: no header, no magic, no size fields and
// no trailer, 3·w·h bytes in all. Each pixel is three bytes:
//
//   byte 0  low byte of the RGB 5-6-5 colour
//   byte 1  high byte of the RGB 5-6-5 colour
//   byte 2  alpha in 5 bits, 0 to 31; the top three bits are 0
//
// The colour keeps the top bits of each channel, truncated, never rounded,
// dithered or premultiplied:
//
//   colour = (red >> 3) << 11 | (green >> 2) << 5 | (blue >> 3)
//   alpha  = alpha >> 3
//
// Worked values, source blue green red alpha → ICI bytes (hexadecimal):
//
//   00 00 FF FF  opaque red    →  00 F8 1F
//   00 FF 00 FF  opaque green  →  E0 07 1F
//   FF 00 00 FF  opaque blue   →  1F 00 1F
//   FF FF FF FF  opaque white  →  FF FF 1F
//   07 03 07 07  below 1 step  →  00 00 00
//   08 04 08 08  one step each →  21 08 01
//   10 20 30 40                →  02 31 08
//
// Within a row, pixels go left to right. Which row comes first is the
// source format's rule: a TGA's rows come in the reverse of their stored
// order (stored rows P0 P1 / P2 P3 give P2 P3 P0 P1), so that a TGA stored
// bottom-up, as usual, yields an ICI image that runs from top to bottom; a
// PNG's rows, stored top first, come in their stored order. Either way the
// picture is upright on the device.
//
// The image is made in bands of whole rows: a band is decoded, widened and
// encoded, and written at its place in the file. Only a band's worth of
// pixels and of ICI bytes is ever held, so memory stays flat whatever the
// image size.
#ifndef PELORIN_IMAGE_ICI_IMAGE_H_
#define PELORIN_IMAGE_ICI_IMAGE_H_

#include <cstdint>

#include "image/ici_encode.h"
#include "image/picture_source.h"
#include "image/tga_format.h"
#include "platform/byte_file.h"

namespace pelorin {

// About this much source is read at a time: large enough that system calls
// cost little, small enough that a band and its encoding stay in the core's
// cache. Measured on 256 MiB images, 256 KiB to 1 MiB did equally well.
constexpr uint64_t kBandBytes = uint64_t{512} << 10;

// How an image with no zero side is cut into bands.
struct BandLayout {
  ImageSize size;
  uint32_t band_rows;  // all bands but the last hold this many, at least 1
};

// Bands of as many whole rows as fit into `band_bytes` of pixels at 4
// bytes each, at least one row a band.
BandLayout LayOutBands(ImageSize size, uint64_t band_bytes);

// Writes the whole ICI image of `source` into `sink`, in bands of about
// `band_bytes` (the program passes kBandBytes), encoded by `encoder`. A TGA
// source must have read its header and passed RequireAllPixels. Whatever
// the source raises (a short or corrupt picture) ends the writing where it
// arose; EOutOfMemory when the band buffers cannot be had.
void WriteIciImage(PictureSource& source, ByteSink& sink, uint64_t band_bytes,
                   const EncoderPath& encoder);

}  // namespace pelorin

#endif  // PELORIN_IMAGE_ICI_IMAGE_H_
