/*
 * Maps a PNG colour type and bit depth to the PixelForm that widens its stored samples, and builds
 * a palette image's 256 BGRA entries from its PLTE and tRNS entries.
 */
#include "formats/png/png_pixels.h"

#include <algorithm>

namespace pelorin {

PixelForm PngPixelForm(PngColourType colour_type, uint8_t bit_depth, const Palette* palette) {
  PixelForm form;
  form.bits = bit_depth;
  switch (colour_type) {
    case PngColourType::kGrey:
      form.layout = PixelLayout::kGrey;
      break;
    case PngColourType::kRgb:
      form.layout = PixelLayout::kRgb;
      break;
    case PngColourType::kPalette:
      form.layout = PixelLayout::kIndex;
      form.palette = palette;
      break;
    case PngColourType::kGreyAlpha:
      form.layout = PixelLayout::kGreyAlpha;
      break;
    case PngColourType::kRgba:
      form.layout = PixelLayout::kRgba;
      break;
  }
  return form;
}

Palette MakePngPalette(const uint8_t* plte, size_t entries, const uint8_t* trns, size_t alphas) {
  Palette palette;
  // Every index is marked mapped, including those past PLTE, which are given opaque black below.
  std::fill(std::begin(palette.mapped), std::end(palette.mapped), true);
  for (size_t index = 0; index < 256; ++index) {
    uint8_t* pixel = palette.bgra[index];
    if (index >= entries) {
      pixel[0] = pixel[1] = pixel[2] = 0;
      pixel[3] = 0xFF;
      continue;
    }
    // PLTE stores red, green, blue, and bgra takes them in reverse: the PLTE entry 40 50 60
    // becomes 60 50 40.
    pixel[0] = plte[3 * index + 2];
    pixel[1] = plte[3 * index + 1];
    pixel[2] = plte[3 * index];
    // With `alphas` 2, indices 0 and 1 take tRNS's values and index 2 is opaque.
    pixel[3] = index < alphas ? trns[index] : 0xFF;
  }
  return palette;
}

}  // namespace pelorin
