// What a row of decoded pixels is, whatever format it came from, and how
// each form widens to 8-bit blue, green, red and alpha before the ICI
// encoding truncates it. A format only says which form its rows take (see
// each format's own header for which); the widening is stated once, here.
//
//   layout       bits          blue, green, red           alpha
//   kBgra        8             as stored: b, g, r, a      a
//   kBgrx        8             as stored: b, g, r, x      255: x is no alpha
//   kBgr         8             as stored: b, g, r         255
//   kRgba        8, 16         as stored: r, g, b, a      a
//   kRgb         8, 16         as stored: r, g, b         255, or 0 for the key
//   kGrey        1, 2, 4, 8,   g, g, g                    255, or 0 for the key
//                16
//   kGreyAlpha   8, 16         g, g, g (then a)           a
//   kIndex       1, 2, 4, 8    the palette's entry        the palette's entry
//   kWord        16, 32        the masked fields          the alpha field, or 255
//
// - 16-bit samples are big-endian, as PNG stores them, and keep their high
//   byte: v >> 8, truncated like the rest of the encoding.
// - Pixels of fewer than 8 bits are packed from the most significant bit
//   of each byte on, and a row starts on a whole byte. Grey of 1, 2 or 4
//   bits widens by bit replication (times 255, 85, 17), so that its
//   brightest value is white.
// - A transparent key is compared with the samples at their own bit depth,
//   before any reduction: a 16-bit key picks one 16-bit value, not the 256
//   that share its high byte.
// - kWord pixels are little-endian words; each mask is one run of set bits,
//   and a field of n bits with value v widens to round(v · 255 / (2^n − 1)),
//   halves rounding up. Up to 8 bits that is bit replication ((v << 3) |
//   (v >> 2) for 5 bits) in every bit the ICI encoding keeps, so that a
//   5-6-5 word comes back as exactly its own colour. A zero colour mask
//   gives 0, a zero alpha mask 255.
//
// Worked values (stored bytes → blue green red alpha, hexadecimal):
//
//   kBgrx, 10 20 30 00                  →  10 20 30 FF
//   kGrey 4 bits, byte 3C               →  33 33 33 FF, CC CC CC FF
//   kGrey 16 bits, 12 34, key 1234      →  12 12 12 00
//   kRgb 16 bits, 12 34 56 78 9A BC     →  9A 56 12 FF
//   kRgba 8 bits, 10 20 30 40           →  30 20 10 40
//   kWord 16, 5-6-5 masks, word F81F    →  FF 00 FF FF  (stored 1F F8)
//   kWord 32, 10-10-10-2, word C0000000 →  00 00 00 FF
#ifndef PELORIN_ICI_PIXEL_FORM_H_
#define PELORIN_ICI_PIXEL_FORM_H_

#include <cstdint>
#include <string>

namespace pelorin {

enum class PixelLayout : uint8_t {
  kBgra,
  kBgrx,
  kBgr,
  kRgba,
  kRgb,
  kGrey,
  kGreyAlpha,
  kIndex,
  kWord,
};

// The pixels an index of up to 8 bits names, for all 256 of them.
struct Palette {
  uint8_t bgra[256][4] = {};
  // Whether each index names an entry. A picture whose pixel names none
  // fails with EInvalidGraphic `unmapped_failure`; a format that gives such
  // indices a colour of its own (opaque black, say) maps all 256.
  bool mapped[256] = {};
  std::string unmapped_failure;
};

// Which bits of a kWord pixel hold each channel; 0 where none does.
struct ChannelMasks {
  uint32_t blue = 0, green = 0, red = 0, alpha = 0;
};

struct PixelForm {
  PixelLayout layout = PixelLayout::kBgra;
  // Bits a sample (kRgba, kRgb, kGrey, kGreyAlpha), an index or a word.
  uint8_t bits = 8;
  // kGrey and kRgb: the value that is transparent, at `bits` (grey in
  // key[0]; red, green, blue otherwise).
  bool has_key = false;
  uint16_t key[3] = {};
  // kIndex: must outlive every encoder of this form.
  const Palette* palette = nullptr;
  ChannelMasks masks;  // kWord
};

// The bytes `pixels` pixels of `form` take from the start of a row, the
// last one rounded up to a whole byte: at most 8 · 2^32 for any width a
// picture can have, far inside 64 bits.
uint64_t StoredBytes(const PixelForm& form, uint64_t pixels);

// Why `masks` cannot describe a pixel, in a few words ("colour mask that is
// not a run of bits", "colour masks that overlap"), or "" when they can.
std::string MaskFault(const ChannelMasks& masks);

}  // namespace pelorin

#endif  // PELORIN_ICI_PIXEL_FORM_H_
