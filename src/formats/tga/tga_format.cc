/*
 * Reads an 18-byte TGA header into a TgaLayout and sorts each header into one of three groups: a
 * decodable variant, a TGA image type that cannot be decoded, or anything else, which keeps the
 * legacy 32-bit reading from byte 18. PixelKind is the one table of decodable variants.
 * NamesTgaImageType decides whether a header claims to be a TGA image at all.
 * UndecodableTgaVariant reports headers that make that claim but get no PixelKind. TgaLayoutOf
 * sets the legacy defaults first and replaces them only once a PixelKind is found.
 */
#include "formats/tga/tga_format.h"

#include <optional>
#include <string>

namespace pelorin {

namespace {

// bytes[1] is promoted to int before the shift, so 0x34 then 0x12 gives 0x1234.
uint16_t Little16(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | bytes[1] << 8); }

// The kind of a true-colour pixel or colour-map entry of `bits`.
std::optional<TgaPixelKind> ColourKind(unsigned bits) {
  // 15 and 16 share kRgb15 because bit 15 is never read as alpha; any other size, 8 included,
  // gives no colour kind.
  switch (bits) {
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

// The kind of a colour-map entry of `bits`: a colour, or a grey level.
std::optional<TgaPixelKind> EntryKind(unsigned bits) {
  // Only colour-map entries may be 8-bit grey; as a true-colour depth, 8 is rejected by
  // ColourKind.
  if (bits == 8) return TgaPixelKind::kGrey8;
  return ColourKind(bits);
}

// The kind of pixel a header names, or nothing when it names no variant.
std::optional<TgaPixelKind> PixelKind(unsigned image_type, unsigned map_type, unsigned depth,
                                      unsigned entry_bits) {
  if (map_type > 1) return std::nullopt;
  switch (image_type) {
    case 2:
    case 10:
      return ColourKind(depth);
    case 3:
    case 11:
      if (depth == 8) return TgaPixelKind::kGrey8;
      if (depth == 16) return TgaPixelKind::kGreyAlpha16;
      // 1-bit grey is accepted uncompressed only: type 11 with depth 1 gets nothing and is
      // reported as undecodable.
      if (depth == 1 && image_type == 3) return TgaPixelKind::kGrey1;
      return std::nullopt;
    case 1:
    case 9:
      // The checks run in order: depth 8, map type 1, then an entry size EntryKind accepts, so
      // entry_bits 12 fails only on the last one.
      if (depth == 8 && map_type == 1 && EntryKind(entry_bits)) return TgaPixelKind::kIndex8;
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

// Whether a header of `image_type` and `map_type` says it is a TGA image,
// decodable or not.
bool NamesTgaImageType(unsigned image_type, unsigned map_type) {
  // Matches PixelKind's map-type check, so with map type 2 even types 32 and 33 fall to the legacy
  // reading.
  if (map_type > 1) return false;
  switch (image_type) {
    case 1:
    case 2:
    case 3:
    case 9:
    case 10:
    case 11:
    case 32:
    case 33:
      return true;
    default:
      return false;
  }
}

// Why a header of a TGA image type names no variant, in its own terms.
std::string WhatCannotBeDecoded(unsigned image_type, unsigned map_type, unsigned depth,
                                unsigned entry_bits) {
  // Mapped types test the depth before the map, so type 9 with depth 16 and map type 0 reads
  // "16-bit colour indices".
  switch (image_type) {
    case 1:
    case 9:
      if (depth != 8) return std::to_string(depth) + "-bit colour indices";
      if (map_type == 0) return "no colour map";
      return "colour-map entries of " + std::to_string(entry_bits) + " bits";
    case 2:
    case 10:
      return std::to_string(depth) + "-bit true colour";
    case 3:
    case 11:
      return std::to_string(depth) + "-bit greyscale";
    case 32:
      return "Huffman and delta compression";
    default:  // 33, the one other type that names a TGA image
      return "Huffman and delta compression in four passes";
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
    case TgaPixelKind::kGrey1:
      return 0;
  }
  // Reached only for a value outside the enumerators; 4 matches the legacy 32-bit kind.
  return 4;
}

uint64_t StoredRowBytes(TgaPixelKind kind, uint64_t pixels) {
  // Rounds up to whole bytes: 9 pixels take (9 + 7) / 8 = 2 bytes, and 65535 take 8192.
  if (kind == TgaPixelKind::kGrey1) return (pixels + 7) / 8;
  return StoredBytesPerPixel(kind) * pixels;
}

bool NamesTgaVariant(const uint8_t* header, size_t length) {
  // Byte 2 is the image type and byte 1 the colour-map type; fewer than 18 bytes never name one.
  return length >= kTgaHeaderSize && NamesTgaImageType(header[2], header[1]);
}

std::optional<std::string> UndecodableTgaVariant(const uint8_t* header, size_t length) {
  if (!NamesTgaVariant(header, length)) return std::nullopt;
  const unsigned map_type = header[1], image_type = header[2];
  const unsigned entry_bits = header[7], depth = header[16];
  // A decodable header gets no message, so only TGA types without a variant are described.
  if (PixelKind(image_type, map_type, depth, entry_bits)) return std::nullopt;
  std::string said = "image type " + std::to_string(image_type) + ", " +
                     WhatCannotBeDecoded(image_type, map_type, depth, entry_bits);
  // e.g. type 10 at depth 31 gives "image type 10, 31-bit true colour, run-length encoded".
  if (image_type >= 9 && image_type <= 11) said += ", run-length encoded";
  return said;
}

TgaLayout TgaLayoutOf(const uint8_t* header, size_t length) {
  TgaLayout layout = {};
  // The size is read before the length check, so callers must pass at least 16 bytes even when
  // length is under 18.
  layout.size = ImageSize{Little16(header + 12), Little16(header + 14)};
  layout.pixel_kind = TgaPixelKind::kBgra32;
  layout.pixel_offset = kTgaHeaderSize;
  if (length < kTgaHeaderSize) return layout;

  const unsigned id_length = header[0], map_type = header[1], image_type = header[2];
  const unsigned entry_bits = header[7], depth = header[16];
  std::optional<TgaPixelKind> kind = PixelKind(image_type, map_type, depth, entry_bits);
  // With no variant, the ID length and colour map are ignored and the pixels stay at byte 18.
  if (!kind) return layout;

  layout.pixel_kind = *kind;
  // PixelKind accepts only types 1, 2, 3, 9, 10 and 11, so 9 or more means run-length encoded.
  layout.run_length_encoded = image_type >= 9;
  const uint64_t map_offset = kTgaHeaderSize + id_length;
  uint64_t map_bytes = 0;
  // A map that comes with true-colour or greyscale data is still skipped by its size.
  if (map_type == 1) {
    const uint16_t map_length = Little16(header + 5);
    map_bytes = uint64_t{map_length} * ((entry_bits + 7) / 8);
    // value_or matters only for an unused map whose entry size EntryKind rejects, such as 12 bits
    // under type 2.
    layout.colour_map = TgaColourMap{map_offset, Little16(header + 3), map_length,
                                     EntryKind(entry_bits).value_or(TgaPixelKind::kBgra32)};
  }
  // e.g. an ID length of 2 and ten 24-bit entries put the pixels at 18 + 2 + 30 = 50.
  layout.pixel_offset = map_offset + map_bytes;
  return layout;
}

}  // namespace pelorin
