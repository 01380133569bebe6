/*
 * Turns stored PNG samples of each colour type and bit depth into 4-byte pixels in blue, green,
 * red, alpha order, the TGA order the pixel encoders take. WidenPngPixels picks one widener by
 * colour type. A 16-bit sample keeps only its high byte, while a tRNS colour key is compared at
 * full depth and gives alpha 0. Palette pixels are copied from a table that MakePngPalette builds
 * already in that order.
 */
#include "image/png_pixels.h"

#include <algorithm>

namespace pelorin {

namespace {

unsigned SamplesPerPixel(PngColourType colour_type) {
  switch (colour_type) {
    case PngColourType::kGrey:
    case PngColourType::kPalette:
      return 1;
    case PngColourType::kGreyAlpha:
      return 2;
    case PngColourType::kRgb:
      return 3;
    case PngColourType::kRgba:
      return 4;
  }
  return 4;
}

// Pixels of 1, 2 or 4 bits: the value of pixel `i` of the row at `stored`.
unsigned PackedValue(const uint8_t* stored, size_t i, unsigned bits) {
  const unsigned per_byte = 8 / bits;
  // Pixels are packed from the most significant bit down: with 2 bits, pixel 5 is in byte 1 at
  // shift 8 - 2·2 = 4.
  const unsigned shift = 8 - bits * (1 + static_cast<unsigned>(i % per_byte));
  return stored[i / per_byte] >> shift & ((1u << bits) - 1);
}

void WidenGrey(const PngPixelFormat& format, const uint8_t* stored, size_t count, uint8_t* bgra) {
  const unsigned bits = format.bit_depth;
  // 1, 2 and 4 bits repeat their bits to fill the byte: times 255, 85, 17.
  const unsigned scale = bits == 1 ? 255 : bits == 2 ? 85 : bits == 4 ? 17 : 1;
  for (size_t i = 0; i < count; ++i, bgra += 4) {
    unsigned value = 0, grey = 0;
    if (bits == 16) {
      // The key is compared with the full 16-bit value, while the grey itself keeps only the high
      // byte.
      value = stored[2 * i] << 8 | stored[2 * i + 1];
      grey = stored[2 * i];
    } else if (bits == 8) {
      value = grey = stored[i];
    } else {
      value = PackedValue(stored, i, bits);
      grey = value * scale;
    }
    bgra[0] = bgra[1] = bgra[2] = static_cast<uint8_t>(grey);
    bgra[3] = format.has_key && value == format.key[0] ? 0 : 0xFF;
  }
}

void WidenPalette(const PngPixelFormat& format, const uint8_t* stored, size_t count,
                  uint8_t* bgra) {
  const unsigned bits = format.bit_depth;
  for (size_t i = 0; i < count; ++i, bgra += 4) {
    const unsigned index = bits == 8 ? stored[i] : PackedValue(stored, i, bits);
    std::copy_n(format.palette[index], 4, bgra);
  }
}

void WidenRgb(const PngPixelFormat& format, const uint8_t* stored, size_t count, uint8_t* bgra) {
  const size_t sample_bytes = format.bit_depth / 8;
  for (size_t i = 0; i < count; ++i, stored += 3 * sample_bytes, bgra += 4) {
    // The high bytes are written first; for 16-bit samples the full values are rebuilt below only
    // for the key comparison, stored[1], [3] and [5] being the low bytes.
    unsigned red = stored[0], green = stored[sample_bytes], blue = stored[2 * sample_bytes];
    bgra[0] = static_cast<uint8_t>(blue);
    bgra[1] = static_cast<uint8_t>(green);
    bgra[2] = static_cast<uint8_t>(red);
    if (sample_bytes == 2) {
      red = red << 8 | stored[1];
      green = green << 8 | stored[3];
      blue = blue << 8 | stored[5];
    }
    const bool keyed =
        format.has_key && red == format.key[0] && green == format.key[1] && blue == format.key[2];
    bgra[3] = keyed ? 0 : 0xFF;
  }
}

void WidenGreyAlpha(const PngPixelFormat& format, const uint8_t* stored, size_t count,
                    uint8_t* bgra) {
  const size_t sample_bytes = format.bit_depth / 8;
  for (size_t i = 0; i < count; ++i, stored += 2 * sample_bytes, bgra += 4) {
    bgra[0] = bgra[1] = bgra[2] = stored[0];
    // For 16-bit samples, sample_bytes is 2, so stored[0] and stored[2] are the high bytes of grey
    // and alpha.
    bgra[3] = stored[sample_bytes];
  }
}

void WidenRgba(const PngPixelFormat& format, const uint8_t* stored, size_t count, uint8_t* bgra) {
  const size_t sample_bytes = format.bit_depth / 8;
  for (size_t i = 0; i < count; ++i, stored += 4 * sample_bytes, bgra += 4) {
    bgra[0] = stored[2 * sample_bytes];
    bgra[1] = stored[sample_bytes];
    bgra[2] = stored[0];
    bgra[3] = stored[3 * sample_bytes];
  }
}

}  // namespace

uint64_t PngRowBytes(const PngPixelFormat& format, uint64_t width) {
  const uint64_t bits = uint64_t{SamplesPerPixel(format.colour_type)} * format.bit_depth;
  // Rounded up to whole bytes: 4-bit palette pixels, 5 wide, take 20 bits, so 3 bytes; 16-bit RGB,
  // 3 wide, takes 144 bits, so 18 bytes.
  return (bits * width + 7) / 8;
}

void MakePngPalette(const uint8_t* plte, size_t entries, const uint8_t* trns, size_t alphas,
                    uint8_t (&palette)[256][4]) {
  for (size_t index = 0; index < 256; ++index) {
    uint8_t* pixel = palette[index];
    // All 256 entries are set, so an index past the PLTE's entries reads opaque black.
    if (index >= entries) {
      pixel[0] = pixel[1] = pixel[2] = 0;
      pixel[3] = 0xFF;
      continue;
    }
    // PLTE holds red, green, blue triples, stored here reversed so WidenPalette can copy an entry
    // straight into a BGRA pixel; alpha comes from tRNS where it has a value for this index.
    pixel[0] = plte[3 * index + 2];
    pixel[1] = plte[3 * index + 1];
    pixel[2] = plte[3 * index];
    pixel[3] = index < alphas ? trns[index] : 0xFF;
  }
}

void WidenPngPixels(const PngPixelFormat& format, const uint8_t* stored, size_t count,
                    uint8_t* bgra) {
  switch (format.colour_type) {
    case PngColourType::kGrey:
      WidenGrey(format, stored, count, bgra);
      break;
    case PngColourType::kRgb:
      WidenRgb(format, stored, count, bgra);
      break;
    case PngColourType::kPalette:
      WidenPalette(format, stored, count, bgra);
      break;
    case PngColourType::kGreyAlpha:
      WidenGreyAlpha(format, stored, count, bgra);
      break;
    case PngColourType::kRgba:
      WidenRgba(format, stored, count, bgra);
      break;
  }
}

}  // namespace pelorin
