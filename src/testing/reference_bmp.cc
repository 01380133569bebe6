/*
 * Decodes a BMP held in memory into the outcome converting it must have: BGRA pixels with their
 * size, or a failure class and message. ReferenceBmpOutcomeOf runs the header's numbered checks in
 * order, fills a Layout, then hands it to UncompressedPixels or RunLengthPixels. Both of these
 * write into a zero-filled buffer, top row first. The byte readers check no bounds, so each size
 * check must come before the reads it guards.
 */
#include "testing/reference_bmp.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

#include "testing/reference_ici.h"

namespace pelorin::testing {

namespace {

// No bound is checked: the caller must already know the file holds byte `at`.
unsigned Byte(std::string_view bytes, uint64_t at) { return static_cast<uint8_t>(bytes[at]); }

uint32_t Little16(std::string_view bytes, uint64_t at) {
  return Byte(bytes, at) | Byte(bytes, at + 1) << 8;
}

uint32_t Little32(std::string_view bytes, uint64_t at) {
  return Little16(bytes, at) | Little16(bytes, at + 2) << 16;
}

ReferenceBmpOutcome Short() {
  // Failures carry no pixels and a zero size; only their class and message differ.
  return {std::nullopt, 0, 0, "EInOutError", "Read beyond end of file"};
}
ReferenceBmpOutcome Refused(const std::string& what) {
  return {std::nullopt, 0, 0, "EInvalidGraphic", "This BMP variant cannot be converted: " + what};
}
ReferenceBmpOutcome Corrupt(const std::string& what) {
  return {std::nullopt, 0, 0, "EInvalidGraphic", "Corrupt BMP image: " + what};
}

bool IsKnownHeaderSize(uint32_t size) {
  const uint32_t known[] = {12, 16, 40, 52, 56, 64, 108, 124};
  return std::find(std::begin(known), std::end(known), size) != std::end(known);
}

// The name a compression goes by in the message about its bit count.
std::string CompressionName(uint32_t compression) {
  // Reached only after codes 4, 5 and those above 6 are refused, so the default stands for 6.
  switch (compression) {
    case 0:
      return "no compression";
    case 1:
      return "RLE8 compression";
    case 2:
      return "RLE4 compression";
    case 3:
      return "BI_BITFIELDS";
    default:
      return "BI_ALPHABITFIELDS";
  }
}

bool AllowsBitCount(uint32_t compression, unsigned bits) {
  switch (compression) {
    case 0:
      return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 || bits == 24 ||
             bits == 32;
    case 1:
      return bits == 8;
    case 2:
      return bits == 4;
    default:  // BI_BITFIELDS, BI_ALPHABITFIELDS
      return bits == 16 || bits == 32;
  }
}

// Whether the set bits of `mask` are one unbroken run (none at all counts).
bool IsRunOfBits(uint32_t mask) {
  if (mask == 0) return true;
  // Strips the trailing zeros; an all-ones value plus one then shares no bit with it. 0x7C00
  // becomes 0x1F, and 0x1F & 0x20 is 0; 0x5 fails, since 5 & 6 is 4.
  uint64_t bits = mask;
  while (bits % 2 == 0) bits /= 2;
  return (bits & (bits + 1)) == 0;
}

// The channel that `mask` picks out of `word`, scaled from its own bits to
// 8 with rounding, halves up; 0 for a zero mask.
unsigned Channel(uint32_t word, uint32_t mask) {
  if (mask == 0) return 0;
  // Shifting value and mask down together leaves `top` as the channel's maximum, e.g. 31 for 5
  // bits. (2·v·255 + top) / (2·top) then rounds v·255/top, so 24 gives 12271 / 62 = 197 and 31
  // gives 255.
  uint64_t value = word & mask;
  uint64_t top = mask;  // the largest value the channel can hold
  while (top % 2 == 0) {
    value /= 2;
    top /= 2;
  }
  return static_cast<unsigned>((2 * value * 255 + top) / (2 * top));
}

struct Masks {
  uint32_t red = 0, green = 0, blue = 0, alpha = 0;
  // Tells whether the header has an alpha mask at all; with a zero alpha mask, the pixels still
  // come out opaque.
  bool has_alpha = false;
};

std::string Pixel(unsigned blue, unsigned green, unsigned red, unsigned alpha) {
  return {static_cast<char>(blue), static_cast<char>(green), static_cast<char>(red),
          static_cast<char>(alpha)};
}

std::string MaskedPixel(uint32_t word, const Masks& masks) {
  return Pixel(Channel(word, masks.blue), Channel(word, masks.green), Channel(word, masks.red),
               masks.has_alpha && masks.alpha != 0 ? Channel(word, masks.alpha) : 255);
}

// Everything the headers say that the pixels need.
struct Layout {
  uint32_t header_size = 0;
  uint64_t width = 0, rows = 0;
  bool top_down = false;
  unsigned bits = 0;
  uint32_t compression = 0;
  Masks masks;
  // For pictures that are not indexed, palette_entries stays 0, so the palette ends where it
  // starts; entry_bytes is 3 only for OS/2 core headers.
  uint64_t palette_start = 0, palette_entries = 0, entry_bytes = 4;
  uint64_t offset = 0;
  uint64_t row_bytes = 0;
};

// The palette colour of `index`: opaque; opaque black past the end.
std::string PaletteColour(std::string_view bmp, const Layout& layout, unsigned index) {
  if (index >= layout.palette_entries) return Pixel(0, 0, 0, 255);
  const uint64_t at = layout.palette_start + index * layout.entry_bytes;
  return Pixel(Byte(bmp, at), Byte(bmp, at + 1), Byte(bmp, at + 2), 255);
}

// The uncompressed pixels, rows top first.
std::string UncompressedPixels(std::string_view bmp, const Layout& layout) {
  // A 32-bit BI_RGB picture has alpha only when some fourth byte is not 0.
  bool fourth_byte_is_alpha = false;
  // The choice holds for the whole picture, so every pixel's fourth byte is scanned before any
  // pixel is decoded; if all of them are zero, the picture is fully opaque.
  if (layout.bits == 32 && layout.compression == 0) {
    for (uint64_t s = 0; s < layout.rows; ++s)
      for (uint64_t x = 0; x < layout.width; ++x)
        if (Byte(bmp, layout.offset + s * layout.row_bytes + 4 * x + 3) != 0)
          fourth_byte_is_alpha = true;
  }
  std::string bgra(4 * layout.width * layout.rows, '\0');
  for (uint64_t s = 0; s < layout.rows; ++s) {
    const uint64_t row_at = layout.offset + s * layout.row_bytes;
    // Stored rows run bottom first unless top_down: with 3 rows, stored row 0 lands at y 2.
    const uint64_t y = layout.top_down ? s : layout.rows - 1 - s;
    for (uint64_t x = 0; x < layout.width; ++x) {
      std::string pixel;
      if (layout.bits <= 8) {
        const uint64_t bit = x * layout.bits;
        // Pixels are packed most significant bits first: at 4 bits, x 0 shifts by 4 and x 1 by 0;
        // at 1 bit, x 9 reads byte 1 shifted by 6.
        const unsigned shift = 8 - layout.bits - bit % 8;
        const unsigned index = Byte(bmp, row_at + bit / 8) >> shift & ((1u << layout.bits) - 1);
        pixel = PaletteColour(bmp, layout, index);
      } else if (layout.bits == 16) {
        const uint32_t word = Little16(bmp, row_at + 2 * x);
        if (layout.compression == 0) {
          // BI_RGB 16-bit pixels are 5-5-5, with the top bit ignored and no alpha.
          pixel = MaskedPixel(word, {0x7C00, 0x03E0, 0x001F, 0, false});
        } else {
          pixel = MaskedPixel(word, layout.masks);
        }
      } else if (layout.bits == 24) {
        const uint64_t at = row_at + 3 * x;
        pixel = Pixel(Byte(bmp, at), Byte(bmp, at + 1), Byte(bmp, at + 2), 255);
      } else {
        const uint64_t at = row_at + 4 * x;
        if (layout.compression == 0) {
          pixel = Pixel(Byte(bmp, at), Byte(bmp, at + 1), Byte(bmp, at + 2),
                        fourth_byte_is_alpha ? Byte(bmp, at + 3) : 255);
        } else {
          pixel = MaskedPixel(Little32(bmp, at), layout.masks);
        }
      }
      bgra.replace(4 * (y * layout.width + x), 4, pixel);
    }
  }
  return bgra;
}

// A pixel that run-length data sets: stored row, column, palette index.
struct SetPixel {
  uint32_t row;
  uint32_t column;
  uint8_t index;
};

// The run-length data decoded, or how it fails.
ReferenceBmpOutcome RunLengthPixels(std::string_view bmp, const Layout& layout) {
  const bool rle4 = layout.compression == 2;
  // The pixels an uncompressed row holds with its padding.
  const uint64_t padded_width = layout.row_bytes * 8 / layout.bits;
  std::vector<SetPixel> set;
  uint64_t r = 0, x = 0, at = layout.offset;
  // Captures r by reference, so each pixel is recorded in the row current when it is set.
  auto set_pixel = [&](uint64_t column, unsigned index) {
    if (column < layout.width)  // pixels in the padding are dropped
      set.push_back(
          {static_cast<uint32_t>(r), static_cast<uint32_t>(column), static_cast<uint8_t>(index)});
  };
  for (;;) {
    // Data that ends before an end-of-bitmap code is short.
    if (at + 2 > bmp.size()) return Short();
    const unsigned count = Byte(bmp, at), value = Byte(bmp, at + 1);
    at += 2;
    if (count > 0) {
      // The row check comes before the row-end check, so a run that is both past the last row and
      // too long fails as past the last row.
      if (r >= layout.rows) return Corrupt("run-length data past the last row");
      if (x + count > padded_width) return Corrupt("run past the end of a row");
      for (unsigned i = 0; i < count; ++i) {
        // RLE8 repeats the byte; RLE4 alternates its high and low halves, so 0x12 with count 3
        // gives 1, 2, 1.
        const unsigned index = !rle4 ? value : i % 2 == 0 ? value >> 4 : value & 0x0F;
        set_pixel(x + i, index);
      }
      x += count;
    } else if (value == 0) {  // end of line
      ++r;
      // Several ends of line may take r past the last row; that only fails once a run follows.
      x = 0;
    } else if (value == 1) {  // end of bitmap
      break;
    } else if (value == 2) {  // delta
      if (at + 2 > bmp.size()) return Short();
      const unsigned right = Byte(bmp, at), up = Byte(bmp, at + 1);
      at += 2;
      if (x + right > padded_width || r + up > layout.rows)
        return Corrupt("delta past the picture");
      x += right;
      r += up;
    } else {  // an absolute run of `value` pixels
      if (r >= layout.rows) return Corrupt("run-length data past the last row");
      if (x + value > padded_width) return Corrupt("run past the end of a row");
      const uint64_t data_bytes = rle4 ? (value + 1) / 2 : value;
      // Absolute data is padded to an even byte count: 5 RLE4 pixels take 3 bytes, stored as 4.
      const uint64_t stored_bytes = data_bytes + data_bytes % 2;
      if (at + stored_bytes > bmp.size()) return Short();
      for (unsigned i = 0; i < value; ++i) {
        const unsigned byte = Byte(bmp, at + (rle4 ? i / 2 : i));
        const unsigned index = !rle4 ? byte : i % 2 == 0 ? byte >> 4 : byte & 0x0F;
        set_pixel(x + i, index);
      }
      at += stored_bytes;
      x += value;
    }
  }
  // Never set: transparent black. Stored row 0 is the bottom.
  std::string bgra(4 * layout.width * layout.rows, '\0');
  for (const SetPixel& pixel : set) {
    const uint64_t y = layout.rows - 1 - pixel.row;
    bgra.replace(4 * (y * layout.width + pixel.column), 4, PaletteColour(bmp, layout, pixel.index));
  }
  ReferenceBmpOutcome outcome;
  outcome.bgra = std::move(bgra);
  return outcome;
}

}  // namespace

std::optional<ReferenceBmpHeader> ReadBmpHeader(std::string_view bmp) {
  // 18 bytes reach the info header's size at byte 14; the pixel offset sits at byte 10.
  if (bmp.size() < 18) return std::nullopt;
  ReferenceBmpHeader header;
  header.info_header_size = Little32(bmp, 14);
  header.pixel_offset = Little32(bmp, 10);
  if (header.info_header_size == 12) {
    if (bmp.size() < 26) return std::nullopt;
    header.width = static_cast<int32_t>(Little16(bmp, 18));
    header.height = static_cast<int32_t>(Little16(bmp, 20));
    header.bit_count = static_cast<uint16_t>(Little16(bmp, 24));
    return header;
  }
  // Headers of 40 bytes or more need all 54 bytes through their end; smaller ones need 30, through
  // the 16-bit bit count at byte 28.
  const uint64_t fields = header.info_header_size >= 40 ? 54 : 30;
  if (bmp.size() < fields) return std::nullopt;
  header.width = static_cast<int32_t>(Little32(bmp, 18));
  header.height = static_cast<int32_t>(Little32(bmp, 22));
  header.bit_count = static_cast<uint16_t>(Little16(bmp, 28));
  if (header.info_header_size >= 40) {
    header.compression = Little32(bmp, 30);
    header.colours_used = Little32(bmp, 46);
  }
  return header;
}

ReferenceBmpOutcome ReferenceBmpOutcomeOf(std::string_view bmp) {
  // 1, 2, 3: what the file is.
  if (bmp.substr(0, 2) == "BA") return Refused("an OS/2 bitmap array");
  if (bmp.size() < 18) return Short();
  Layout layout;
  const uint32_t header_size = layout.header_size = Little32(bmp, 14);
  if (!IsKnownHeaderSize(header_size))
    return Refused("an info header of " + std::to_string(header_size) + " bytes");

  // 4: the header and the masks after a 40-byte one are all there.
  if (bmp.size() < 14 + uint64_t{header_size}) return Short();
  const bool os2_core = header_size == 12;
  const bool os2_later = header_size == 16 || header_size == 64;
  int64_t width = 0, height = 0;
  uint32_t compression = 0, colours_used = 0;
  if (os2_core) {
    width = Little16(bmp, 18);
    height = Little16(bmp, 20);
    layout.bits = Little16(bmp, 24);
  } else {
    width = static_cast<int32_t>(Little32(bmp, 18));
    height = static_cast<int32_t>(Little32(bmp, 22));
    layout.bits = Little16(bmp, 28);
  }
  if (header_size >= 40) {
    compression = Little32(bmp, 30);
    colours_used = Little32(bmp, 46);
  }
  layout.compression = compression;
  uint64_t masks_after = 0;
  // Only a 40-byte header keeps its masks after it: three for code 3, four for code 6; larger
  // headers hold them inside.
  if (header_size == 40 && compression == 3) masks_after = 12;
  if (header_size == 40 && compression == 6) masks_after = 16;
  if (bmp.size() < 14 + header_size + masks_after) return Short();

  // 5, 6: the compression and the bit count.
  if (compression == 3 && os2_later) return Refused("OS/2 Huffman 1D compression");
  if (compression == 4 && os2_later) return Refused("OS/2 RLE24 compression");
  if (compression == 4) return Refused("embedded JPEG");
  // OS/2 defines no code past RLE24.
  if (compression > 6 || (os2_later && compression > 4))
    return Refused("compression " + std::to_string(compression));
  if (compression == 5) return Refused("embedded PNG");
  if (layout.bits == 64) return Refused("64-bit pixels");
  if (!AllowsBitCount(compression, layout.bits))
    return Corrupt(std::to_string(layout.bits) + "-bit pixels with " +
                   CompressionName(compression));

  // 7, 8: the size.
  if (width <= 0) return Corrupt("width of " + std::to_string(width));
  if (height == 0) return Corrupt("height of 0");
  layout.width = static_cast<uint64_t>(width);
  layout.top_down = height < 0;
  layout.rows = static_cast<uint64_t>(height < 0 ? -height : height);
  const bool run_length = compression == 1 || compression == 2;
  if (layout.top_down && run_length) return Refused("top-down run-length data");

  // 9: the masks.
  if (compression == 3 || compression == 6) {
    Masks& masks = layout.masks;
    // These sizes hold the masks from byte 54: right after a 40-byte header, or inside the larger
    // ones.
    if (header_size == 40 || header_size == 52 || header_size == 56 || header_size == 108 ||
        header_size == 124) {
      masks.red = Little32(bmp, 54);
      masks.green = Little32(bmp, 58);
      masks.blue = Little32(bmp, 62);
    }
    masks.has_alpha = header_size == 56 || header_size == 108 || header_size == 124 ||
                      (header_size == 40 && compression == 6);
    if (masks.has_alpha) masks.alpha = Little32(bmp, 66);
    // A zero mask passes, so an absent alpha mask is no fault.
    for (uint32_t mask : {masks.red, masks.green, masks.blue, masks.alpha})
      if (!IsRunOfBits(mask)) return Corrupt("colour mask that is not a run of bits");
    const uint32_t all[] = {masks.red, masks.green, masks.blue, masks.alpha};
    for (size_t i = 0; i < 4; ++i)
      for (size_t j = i + 1; j < 4; ++j)
        if ((all[i] & all[j]) != 0) return Corrupt("colour masks that overlap");
  }

  // 10, 11: the palette, and where the pixels start.
  const bool indexed = layout.bits <= 8;
  if (indexed) {
    // Colours used is ignored for OS/2 core headers, and 0 means the full 2^bits: 8 bits with 0
    // gives 256, with 300 a corrupt palette.
    layout.palette_entries =
        os2_core || colours_used == 0 ? uint64_t{1} << layout.bits : colours_used;
    if (layout.palette_entries > 256)
      return Corrupt("palette of " + std::to_string(layout.palette_entries) + " entries");
    layout.entry_bytes = os2_core ? 3 : 4;
  }
  layout.palette_start = 14 + header_size + masks_after;
  const uint64_t palette_end = layout.palette_start + layout.palette_entries * layout.entry_bytes;
  layout.offset = Little32(bmp, 10);
  // With no palette, this still requires the offset to lie past the headers and the masks.
  if (layout.offset < palette_end) return Corrupt("pixel data inside the headers");

  // 12: the file holds the palette and, uncompressed, every stored row.
  if (bmp.size() < palette_end) return Short();
  // Rows round up to 32 bits: 3 pixels at 24 bits are 72 bits, stored as 12 bytes.
  layout.row_bytes = (layout.width * layout.bits + 31) / 32 * 4;
  // Dividing the remaining bytes by the row size avoids forming rows × row_bytes; run-length data
  // is measured as it is decoded instead.
  if (!run_length &&
      (layout.offset > bmp.size() || (bmp.size() - layout.offset) / layout.row_bytes < layout.rows))
    return Short();

  ReferenceBmpOutcome outcome;
  if (run_length) {
    outcome = RunLengthPixels(bmp, layout);
    if (!outcome.bgra) {
      outcome.found_decoding = true;
      return outcome;
    }
  } else {
    outcome.bgra = UncompressedPixels(bmp, layout);
  }
  outcome.width = static_cast<uint32_t>(layout.width);
  outcome.height = static_cast<uint32_t>(layout.rows);
  return outcome;
}

std::optional<std::string> ReferenceBmpIci(std::string_view bmp) {
  const ReferenceBmpOutcome outcome = ReferenceBmpOutcomeOf(bmp);
  // Any failure gives nothing; a success hands its pixels to ReferenceIciPixels.
  if (!outcome.bgra) return std::nullopt;
  return ReferenceIciPixels(*outcome.bgra);
}

}  // namespace pelorin::testing
