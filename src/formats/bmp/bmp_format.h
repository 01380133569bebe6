// The BMP files Pelorin reads, stated once. Multi-byte fields are
// little-endian.
//
// A file is the 14-byte file header ("BM", then the file's size and a
// reserved word, both ignored, and at 10 the offset of the pixels), then an
// info header, told apart by its size, the u32 at 14:
//
//   size      kind        at 18                                  masks
//   12        OS/2 1.x    width u16, height u16, planes, bits    none
//   16, 64    OS/2 2.x    width i32, height i32, planes, bits;   none
//                         64 as 40 from compression on
//   40        INFO        width i32, height i32, planes u16,     after it, with
//                         bits u16, compression u32 at 30,       BI_BITFIELDS (3)
//                         colours used u32 at 46                 or ALPHABITFIELDS
//   52        INFO + RGB masks, in the header at 54              (6, with alpha)
//   56, 108, 124  INFO + RGBA masks, in the header at 54 (V3, V4, V5)
//
// Planes, image size, resolution, colour space and profile are ignored, as
// common decoders ignore them. The pixels start at the offset at 10, not
// where the headers end: real files leave gaps. Any other info header size
// is refused, and so is an OS/2 bitmap array ("BA").
//
// Compression, and the bit depths it allows:
//
//   0 none        1, 2, 4, 8 (palette indices), 16, 24, 32; 64 is refused
//   1 RLE8        8          2 RLE4      4
//   3 BI_BITFIELDS  16, 32   6 BI_ALPHABITFIELDS  16, 32
//   4 JPEG, 5 PNG, and with an OS/2 2.x header 3 (Huffman 1D) and 4
//   (RLE24), and every other code: refused by name.
//
// Pixels widen to 8-bit blue, green, red and alpha:
//
//   1, 2, 4, 8  an index into the palette, which follows the info header
//               (and the masks that follow one of 40 bytes): colours used
//               entries, or 2^bits when that is 0 (always for OS/2 1.x), each
//               blue, green, red and a reserved byte (OS/2 1.x: no reserved
//               byte). Palette colours are opaque; an index past the end of
//               the palette is opaque black, as for PNG. Pixels of fewer than
//               8 bits are packed from the most significant bit on.
//   16          without masks 5-5-5: bits 14-10 red, 9-5 green, 4-0 blue, bit
//               15 ignored, opaque
//   24          blue, green, red, opaque
//   32          without masks blue, green, red and a fourth byte that Windows
//               calls reserved. ImageMagick, ffmpeg and Pillow write alpha
//               there, many other programs 0. So, as browsers show such
//               files: where any pixel's fourth byte is not 0, the fourth
//               byte is alpha; where all are 0, the picture is opaque.
//   16, 32      with masks, as the masks say (ici/pixel_form.h: a field of n
//               bits widens to round(v · 255 / (2^n − 1)), so that a 5-6-5
//               picture comes back as exactly its own colours). Each mask is
//               one run of set bits and no two share a bit. Alpha is 255
//               unless the file has a non-zero alpha mask: one in a 56-, 108-
//               or 124-byte header, or after a 40-byte header with
//               BI_ALPHABITFIELDS.
//
// A 16-, 24- or 32-bit file may carry a palette too, of any length: it is
// ignored.
//
// Rows are padded to a multiple of 4 bytes. A positive height means
// bottom-up: the last stored row is the top of the picture and becomes the
// first ICI row, as with TGA. A negative height means top-down. Either way
// the picture comes out upright on the device.
//
// Run-length data (RLE8, RLE4; always bottom-up) is a series of byte pairs
// (n, v), from the bottom row's left end:
//
//   n > 0       n pixels of index v; RLE4: v's high and low nibble in turn
//   0, 0        end of line: the next row, from its left end
//   0, 1        end of bitmap: the picture is complete
//   0, 2, x, y  delta: x pixels to the right and y rows up
//   0, v >= 3   v indices as stored (RLE4: two a byte), padded to 2 bytes
//
// Pixels the data never sets, skipped by a delta, an end of line or an end
// of bitmap before the last row, are transparent black. A run may reach
// into the row's padding, up to the width that an uncompressed row of this
// depth would fill with its padding to 4 bytes (ImageMagick and
// GraphicsMagick write such runs whenever the width is not a multiple of
// 4); those pixels are dropped. The data must end with an end of bitmap.
//
// What fails, in the order it is checked:
//
//   - "BA": refused as an OS/2 bitmap array; a file shorter than 18 bytes,
//     or cut inside its info header or the masks after it: "Read beyond end
//     of file"; an info header of another size: refused;
//   - a refused compression, then 64-bit pixels: refused; a bit depth its
//     compression does not allow: corrupt;
//   - a width of 0 or below, then a height of 0: corrupt; top-down
//     run-length data: refused;
//   - masks that are no run of bits, then masks that overlap: corrupt;
//   - a palette of more than 256 entries (1 to 8 bits): corrupt;
//   - pixels that start inside the headers, the masks or the palette:
//     corrupt;
//   - a file too short for its palette or, uncompressed, for its last row:
//     "Read beyond end of file", before any pixel is converted.
//
// Run-length data is checked as it is decoded, and its first fault decides:
// a file that ends before its end of bitmap is "Read beyond end of file"; a
// run past a row's padding, a run past the last row and a delta past the
// picture are corrupt.
#ifndef PELORIN_FORMATS_BMP_BMP_FORMAT_H_
#define PELORIN_FORMATS_BMP_BMP_FORMAT_H_

#include <cstddef>
#include <cstdint>

#include "ici/pixel_form.h"

namespace pelorin {

// Enough of a file to hold its largest headers: the file header, a V5 info
// header and four masks after it.
constexpr size_t kBmpLongestHeaders = 14 + 124 + 16;

enum class BmpCompression : uint8_t { kNone, kRle8, kRle4, kMasks };

// Where and how a BMP's pixels are stored.
struct BmpLayout {
  uint64_t width = 0;
  uint64_t height = 0;  // the number of rows, whichever way they run
  bool top_down = false;
  uint16_t bits = 0;
  BmpCompression compression = BmpCompression::kNone;
  // 16 and 32 bits: the fields of a pixel, from the masks or the default.
  ChannelMasks masks;
  // 32 bits without masks: the fourth byte is alpha only where it is not 0
  // in some pixel.
  bool fourth_byte_decides = false;
  // 1 to 8 bits: the palette's place, number of entries and entry size.
  uint64_t palette_offset = 0;
  uint32_t palette_entries = 0;
  uint8_t palette_entry_bytes = 4;
  uint64_t pixel_offset = 0;
  // The bytes a stored row takes, padding included.
  uint64_t row_bytes = 0;
};

// The layout of the BMP whose first bytes are `headers` (`length` of them,
// at most kBmpLongestHeaders, all the file has when it is shorter) and
// whose size is `file_size`. Raises what the list above says of a header
// that is refused, corrupt or cut short, and of a file too short for its
// palette or uncompressed pixels.
BmpLayout ReadBmpLayout(const uint8_t* headers, size_t length, uint64_t file_size);

// The width, in pixels, that a stored row fills with its padding: where
// run-length data may still set pixels, which are dropped.
uint64_t PaddedWidth(const BmpLayout& layout);

}  // namespace pelorin

#endif  // PELORIN_FORMATS_BMP_BMP_FORMAT_H_
