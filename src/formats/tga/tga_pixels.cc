/*
 * Turns TGA pixel kinds into PixelForm descriptions for widening, and builds the palette that
 * kIndex8 pixels index. MakeTgaPalette reuses TgaPixelForm on the map's entry kind to widen all
 * reachable entries in one call. It then marks only those slots as mapped.
 */
#include "formats/tga/tga_pixels.h"

#include <algorithm>

#include "formats/messages.h"
#include "ici/row_encoder.h"

namespace pelorin {

PixelForm TgaPixelForm(TgaPixelKind kind, const Palette* palette) {
  PixelForm form;
  switch (kind) {
    case TgaPixelKind::kBgra32:
      form.layout = PixelLayout::kBgra;
      break;
    case TgaPixelKind::kBgr24:
      form.layout = PixelLayout::kBgr;
      break;
    case TgaPixelKind::kRgb15:
      // Bit 15 is not alpha (tga_format.h): no alpha mask.
      form.layout = PixelLayout::kWord;
      form.bits = 16;
      // These masks cover bits 14-10, 9-5 and 4-0, so 0x8000 falls in none of them.
      form.masks.red = 0x7C00;
      form.masks.green = 0x03E0;
      form.masks.blue = 0x001F;
      break;
    case TgaPixelKind::kGrey8:
      form.layout = PixelLayout::kGrey;
      break;
    case TgaPixelKind::kGreyAlpha16:
      form.layout = PixelLayout::kGreyAlpha;
      break;
    case TgaPixelKind::kIndex8:
      form.layout = PixelLayout::kIndex;
      form.palette = palette;
      break;
    case TgaPixelKind::kGrey1:
      form.layout = PixelLayout::kGrey;
      form.bits = 1;
      break;
  }
  return form;
}

uint32_t ReachableEntries(const TgaColourMap& map) {
  // When first_index is past 255, no 8-bit index can reach the map.
  if (map.first_index > 255) return 0;
  // Capped at the indices left up to 255: first index 250 with 100 entries gives min(100, 6) = 6.
  return std::min<uint32_t>(map.length, 256u - map.first_index);
}

Palette MakeTgaPalette(const TgaColourMap& map, const uint8_t* entries) {
  Palette palette;
  // The failure is set before the early return, so a palette with no reachable entries also
  // carries it.
  palette.unmapped_failure = CorruptPicture(Format::kTga, "colour index outside the colour map");
  const uint32_t reachable = ReachableEntries(map);
  if (reachable == 0) return palette;
  // The palette's entries lie back to back, so they widen in one go.
  WidenPixels(TgaPixelForm(map.entry_kind), entries, reachable, palette.bgra[map.first_index]);
  // Indices below first_index, or past the reachable entries, stay unmapped.
  std::fill_n(palette.mapped + map.first_index, reachable, true);
  return palette;
}

}  // namespace pelorin
