/*
 * Reads a TGA header to decide which pixel kind its image holds and where its colour map and pixel
 * data start. PixelKind accepts only the combinations of image type, map type and depth that map
 * to a TgaPixelKind. NamesTgaVariant uses it to test a header, and TgaLayoutOf calls it again to
 * fill a TgaLayout. When the header is short or names no variant, TgaLayoutOf falls back to 32-bit
 * BGRA pixels right after the header.
 */
#include "image/tga_format.h"

#include <optional>

namespace pelorin {

namespace {

// Assembles a little-endian 16-bit field: bytes 0x34, 0x12 give 0x1234.
uint16_t Little16(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | bytes[1] << 8); }

// The kind of a true-colour pixel or colour-map entry of `bits`.
std::optional<TgaPixelKind> ColourKind(unsigned bits) {
  switch (bits) {
    // Both depths map to kRgb15, whose widening reads only the low 15 bits of each word.
    case 15:
    case 16:
      return TgaPixelKind::kRgb15;
    case 24:
      return TgaPixelKind::kBgr24;
    case 32:
      return TgaPixelKind::kBgra32;
    default:
      return std::nullopt;
  }
}

// The kind of pixel a header names, or nothing when it names no variant.
std::optional<TgaPixelKind> PixelKind(unsigned image_type, unsigned map_type, unsigned depth,
                                      unsigned entry_bits) {
  // Map type 0 or 1 passes here, so a true-colour or grey image may carry a map, which TgaLayoutOf
  // steps over when the type is 1.
  if (map_type > 1) return std::nullopt;
  switch (image_type) {
    // Each pair is one image kind, uncompressed and run-length encoded; TgaLayoutOf tells the two
    // apart by image_type >= 9.
    case 2:
    case 10:
      return ColourKind(depth);
    case 3:
    case 11:
      if (depth == 8) return TgaPixelKind::kGrey8;
      if (depth == 16) return TgaPixelKind::kGreyAlpha16;
      return std::nullopt;
    case 1:
    case 9:
      // Indices must be 8 bits, and the map's entries must have a colour kind of their own so that
      // they can be widened.
      if (depth == 8 && map_type == 1 && ColourKind(entry_bits)) return TgaPixelKind::kIndex8;
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

}  // namespace

unsigned StoredBytesPerPixel(TgaPixelKind kind) {
  switch (kind) {
    case TgaPixelKind::kBgra32:
      return 4;
    case TgaPixelKind::kBgr24:
      return 3;
    case TgaPixelKind::kRgb15:
    case TgaPixelKind::kGreyAlpha16:
      return 2;
    case TgaPixelKind::kGrey8:
    case TgaPixelKind::kIndex8:
      return 1;
  }
  return 4;
}

bool NamesTgaVariant(const uint8_t* header, size_t length) {
  // Bytes 2, 1, 16 and 7 hold the image type, map type, pixel depth and colour-map entry size.
  return length >= kTgaHeaderSize &&
         PixelKind(header[2], header[1], header[16], header[7]).has_value();
}

TgaLayout TgaLayoutOf(const uint8_t* header, size_t length) {
  TgaLayout layout = {};
  layout.size = ImageSize{Little16(header + 12), Little16(header + 14)};
  // These defaults stand when the header is short or names no variant; the other fields stay
  // value-initialised.
  layout.pixel_kind = TgaPixelKind::kBgra32;
  layout.pixel_offset = kTgaHeaderSize;
  if (length < kTgaHeaderSize) return layout;

  const unsigned id_length = header[0], map_type = header[1], image_type = header[2];
  const unsigned entry_bits = header[7], depth = header[16];
  std::optional<TgaPixelKind> kind = PixelKind(image_type, map_type, depth, entry_bits);
  if (!kind) return layout;

  layout.pixel_kind = *kind;
  // Of the types PixelKind accepts, only 9, 10 and 11 are 9 or above.
  layout.run_length_encoded = image_type >= 9;
  // An image ID of id_length bytes lies between the header and the map; the 64-bit sums cannot
  // wrap.
  const uint64_t map_offset = kTgaHeaderSize + id_length;
  uint64_t map_bytes = 0;
  if (map_type == 1) {
    const uint16_t map_length = Little16(header + 5);
    // Entries take whole bytes: 15 bits round up to 2 bytes, so 256 entries of 24 bits take 768
    // bytes.
    map_bytes = uint64_t{map_length} * ((entry_bits + 7) / 8);
    // Bytes 3-4 give the first entry's index; an entry size with no colour kind falls back to
    // kBgra32.
    layout.colour_map = TgaColourMap{map_offset, Little16(header + 3), map_length,
                                     ColourKind(entry_bits).value_or(TgaPixelKind::kBgra32)};
  }
  // For example, id_length 4 and 256 entries of 24 bits put the pixels 772 bytes past the header.
  layout.pixel_offset = map_offset + map_bytes;
  return layout;
}

}  // namespace pelorin
