// The ICI image format, and the pixel encoder's interchangeable
// implementations.
//
// An ICI file is nothing but pixels: no header, no magic, no size fields and
// no trailer, 3·w·h bytes in all, row after row, each row left to right.
// Each pixel is three bytes:
//
//   byte 0  low byte of the RGB 5-6-5 colour
//   byte 1  high byte of the RGB 5-6-5 colour
//   byte 2  alpha in 5 bits, 0 to 31; the top three bits are 0
//
// The colour keeps the top bits of each 8-bit channel, truncated, never
// rounded, dithered or premultiplied:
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
// Encoding is the only computation Pelorin does, and it runs once per pixel,
// so it has a portable implementation and, on x86-64, vector ones. All give
// the same bytes; the fastest one the CPU supports is picked once, the first
// time it is needed, so a small image pays nothing for the choice.
#ifndef PELORIN_ICI_ICI_ENCODE_H_
#define PELORIN_ICI_ICI_ENCODE_H_

#include <cstddef>
#include <cstdint>

namespace pelorin {

// An ICI pixel is 3 bytes: the 5-6-5 colour, low byte first, and the alpha.
constexpr uint64_t kIciBytesPerPixel = 3;

// Encodes `count` pixels of 8-bit blue, green, red and alpha (4 bytes each)
// into `count` ICI pixels (3 bytes each). Writes exactly 3·count bytes; neither pointer needs any
// alignment; the ranges must not overlap.
using PixelEncoder = void (*)(const uint8_t* bgra_pixels, size_t count, uint8_t* ici_pixels);

// Encodes `count` 24-bit pixels (blue, green, red; alpha 255) into `count`
// ICI pixels. Reads exactly 3·count bytes and writes exactly 3·count.
using BgrEncoder = void (*)(const uint8_t* bgr_pixels, size_t count, uint8_t* ici_pixels);

// Widens `count` 24-bit pixels into 32-bit ones with alpha 255.
using BgrWidener = void (*)(const uint8_t* bgr_pixels, size_t count, uint8_t* bgra_pixels);

// The encoders of one instruction set.
struct Encoders {
  const char* name;
  PixelEncoder encode;
  BgrEncoder encode_bgr;
  // Whether this CPU can run them.
  bool (*supported)();
  // The same for pixels whose red comes first, as PNG stores them: red,
  // green, blue and alpha, and red, green and blue with alpha 255.
  PixelEncoder encode_rgba = nullptr;
  BgrEncoder encode_rgb = nullptr;
  // Blue, green, red and a fourth byte that is no alpha: alpha 255.
  PixelEncoder encode_bgrx = nullptr;
};

struct EncodersList {
  const Encoders* items;
  size_t count;
};

// Plain C++, for any CPU: two pixels to a 64-bit word, four per step.
void EncodePixelsPortable(const uint8_t* bgra_pixels, size_t count, uint8_t* ici_pixels);
void WidenBgrPortable(const uint8_t* bgr_pixels, size_t count, uint8_t* bgra_pixels);
void EncodeBgrPortable(const uint8_t* bgr_pixels, size_t count, uint8_t* ici_pixels);

// Blue, green, red and a byte that is no alpha, as opaque pixels.
void EncodeBgrxPortable(const uint8_t* bgrx_pixels, size_t count, uint8_t* ici_pixels);

// The same with red first.
void EncodeRgbaPortable(const uint8_t* rgba_pixels, size_t count, uint8_t* ici_pixels);
void WidenRgbPortable(const uint8_t* rgb_pixels, size_t count, uint8_t* bgra_pixels);
void EncodeRgbPortable(const uint8_t* rgb_pixels, size_t count, uint8_t* ici_pixels);

// A BgrEncoder made of a widener and an encoder: the pixels go through a
// small buffer that stays in the core's nearest cache.
void EncodeBgrInPieces(BgrWidener widen, PixelEncoder encode, const uint8_t* bgr_pixels,
                       size_t count, uint8_t* ici_pixels);

// Every implementation built into this program, the portable one first and
// the others from slowest to fastest. Which ones exist depends on the
// architecture the program is built for; each says whether this CPU can run
// it.
EncodersList AllEncoders();

// The last of `list` that this CPU supports; the first when none of the
// others is. `list` must not be empty.
const Encoders& FastestSupported(EncodersList list);

// FastestSupported(AllEncoders()), decided on the first call.
const Encoders& ChosenEncoders();

}  // namespace pelorin

#endif  // PELORIN_ICI_ICI_ENCODE_H_
