// What the pixels of a PNG become, stated once.
//
// Every colour type and bit depth that PNG allows converts. Each pixel
// widens to 8-bit blue, green, red and alpha (through the pixel forms of
// ici/pixel_form.h), which the ICI encoding then truncates like any other:
//
//   colour type       depths          blue, green, red          alpha
//   0 grey            1, 2, 4, 8, 16  g, g, g                   255, or 0 for the tRNS key
//   2 RGB             8, 16           b, g, r                   255, or 0 for the tRNS key
//   3 palette         1, 2, 4, 8      the PLTE entry's b, g, r  the index's tRNS entry, or 255
//   4 grey + alpha    8, 16           g, g, g                   a
//   6 RGBA            8, 16           b, g, r                   a
//
// - 16-bit samples keep their high byte (v >> 8): truncation, like the
//   rest of the encoding.
// - Grey of 1, 2 or 4 bits widens by bit replication, times 255, 85 or 17,
//   so that its brightest value is 255.
// - The tRNS key of a grey or RGB image is compared with the samples at
//   the file's own bit depth, before any reduction: a 16-bit key picks
//   exactly one 16-bit value, not the 256 that share its high byte.
// - A palette index past the end of PLTE gives opaque black, as the common
//   decoders do. tRNS may be shorter than PLTE: indices past its end are
//   opaque.
// - Nothing else is applied: gAMA, cHRM, sRGB, iCCP, sBIT and every other
//   ancillary chunk are ignored. The samples are taken as stored, as a
//   device shows them.
//
// Samples are stored big-endian; pixels of fewer than 8 bits are packed
// into bytes from the most significant bit on, and a row ends on a whole
// byte. Worked values (stored bytes → blue green red alpha, hexadecimal):
//
//   grey 1 bit, byte A0            →  FF FF FF FF, 00 00 00 FF, FF FF FF FF, ...
//   grey 4 bits, byte 3C           →  33 33 33 FF, CC CC CC FF
//   grey 16 bits, 12 34, key 1234  →  12 12 12 00
//   RGB 16 bits, 12 34 56 78 9A BC →  9A 56 12 FF
//   RGBA 8 bits, 10 20 30 40       →  30 20 10 40
#ifndef PELORIN_FORMATS_PNG_PNG_PIXELS_H_
#define PELORIN_FORMATS_PNG_PNG_PIXELS_H_

#include <cstddef>
#include <cstdint>

#include "ici/pixel_form.h"

namespace pelorin {

enum class PngColourType : uint8_t {
  kGrey = 0,
  kRgb = 2,
  kPalette = 3,
  kGreyAlpha = 4,
  kRgba = 6,
};

// The form of a PNG's stored, unfiltered rows of `colour_type` and
// `bit_depth`, without a transparent key (the caller adds tRNS's);
// `palette` is a palette image's and must outlive the form.
PixelForm PngPixelForm(PngColourType colour_type, uint8_t bit_depth,
                       const Palette* palette = nullptr);

// The palette of the `entries` PLTE entries at `plte` (red, green, blue
// each) and the `alphas` tRNS entries at `trns`: every index past PLTE's end
// opaque black.
Palette MakePngPalette(const uint8_t* plte, size_t entries, const uint8_t* trns, size_t alphas);

}  // namespace pelorin

#endif  // PELORIN_FORMATS_PNG_PNG_PIXELS_H_
