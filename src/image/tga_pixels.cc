/*
 * Converts stored TGA pixels of each kind into 4-byte blue, green, red and alpha pixels.
 * WidenToBgra picks one loop per kind. Colour-mapped pixels go through a ColourTable.
 * MakeColourTable builds that table by widening the map's entries with WidenToBgra itself and
 * marking which of the 256 indices have an entry.
 */
#include "image/tga_pixels.h"

#include <algorithm>

#include "platform/failure.h"

namespace pelorin {

namespace {

// Repeats a 5-bit channel's top bits in the low three, so 0 gives 0 and 31 gives 248 | 7 = 255.
uint8_t WidenFive(unsigned channel) { return static_cast<uint8_t>(channel << 3 | channel >> 2); }

void WidenRgb15(const uint8_t* stored, size_t count, uint8_t* bgra) {
  for (size_t i = 0; i < count; ++i, stored += 2, bgra += 4) {
    // Blue sits in the low 5 bits, then green, then red; bit 15 is ignored and alpha is always
    // opaque.
    unsigned word = stored[0] | stored[1] << 8;
    bgra[0] = WidenFive(word & 0x1F);
    bgra[1] = WidenFive(word >> 5 & 0x1F);
    bgra[2] = WidenFive(word >> 10 & 0x1F);
    bgra[3] = 0xFF;
  }
}

void WidenGrey8(const uint8_t* stored, size_t count, uint8_t* bgra) {
  for (size_t i = 0; i < count; ++i, bgra += 4) {
    bgra[0] = bgra[1] = bgra[2] = stored[i];
    bgra[3] = 0xFF;
  }
}

void WidenGrey1(const uint8_t* stored, size_t count, uint8_t* bgra) {
  for (size_t i = 0; i < count; ++i, bgra += 4) {
    // Bits are taken most significant first, so pixel 9 is bit 6 of byte 1.
    const bool white = (stored[i / 8] >> (7 - i % 8) & 1) != 0;
    bgra[0] = bgra[1] = bgra[2] = white ? 0xFF : 0x00;
    bgra[3] = 0xFF;
  }
}

void WidenGreyAlpha16(const uint8_t* stored, size_t count, uint8_t* bgra) {
  for (size_t i = 0; i < count; ++i, stored += 2, bgra += 4) {
    // The first byte is the grey level and the second byte is the alpha.
    bgra[0] = bgra[1] = bgra[2] = stored[0];
    bgra[3] = stored[1];
  }
}

void LookUpIndices(const ColourTable& table, const uint8_t* stored, size_t count, uint8_t* bgra) {
  for (size_t i = 0; i < count; ++i, bgra += 4) {
    const uint8_t index = stored[i];
    // An index with no entry, or any index of an empty table, has present false.
    if (!table.present[index])
      throw EInvalidGraphic("Corrupt TGA image: colour index outside the colour map");
    std::copy_n(table.bgra[index], 4, bgra);
  }
}

}  // namespace

uint32_t ReachableEntries(const TgaColourMap& map) {
  // First index 200 with length 100 gives 56 entries, indices 200 to 255; the rest cannot be
  // reached.
  if (map.first_index > 255) return 0;
  return std::min<uint32_t>(map.length, 256u - map.first_index);
}

ColourTable MakeColourTable(const TgaColourMap& map, const uint8_t* entries) {
  ColourTable table = {};
  const uint32_t reachable = ReachableEntries(map);
  // With no reachable entry the zeroed table is returned, so every index is refused. Map entry
  // kinds as TgaLayoutOf sets them are never kIndex8, so the null table passed below is not read.
  if (reachable == 0) return table;
  // Entries widen by the same rules as pixels of their size; the table's
  // rows lie back to back, so they widen in one go.
  WidenToBgra(map.entry_kind, entries, reachable, table.bgra[map.first_index], nullptr);
  // Marks exactly the rows just filled; ReachableEntries keeps first_index + reachable at most
  // 256.
  std::fill_n(table.present + map.first_index, reachable, true);
  return table;
}

void WidenToBgra(TgaPixelKind kind, const uint8_t* stored, size_t count, uint8_t* bgra,
                 const ColourTable* table) {
  switch (kind) {
    case TgaPixelKind::kBgra32:
      // The stored order already matches the output, so 4 bytes per pixel are copied unchanged.
      std::copy_n(stored, 4 * count, bgra);
      break;
    case TgaPixelKind::kBgr24:
      WidenBgrPortable(stored, count, bgra);
      break;
    case TgaPixelKind::kRgb15:
      WidenRgb15(stored, count, bgra);
      break;
    case TgaPixelKind::kGrey8:
      WidenGrey8(stored, count, bgra);
      break;
    case TgaPixelKind::kGreyAlpha16:
      WidenGreyAlpha16(stored, count, bgra);
      break;
    case TgaPixelKind::kIndex8:
      // table must be non-null for this kind; it is dereferenced unchecked.
      LookUpIndices(*table, stored, count, bgra);
      break;
    case TgaPixelKind::kGrey1:
      WidenGrey1(stored, count, bgra);
      break;
  }
}

}  // namespace pelorin
