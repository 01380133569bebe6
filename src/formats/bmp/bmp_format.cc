/*
 * Turns the first bytes of a BMP into a BmpLayout, raising the first fault it meets in a fixed
 * order. ReadBmpLayout reads the info header's size, then width, height, depth and compression
 * code. It maps the code through CompressionOf and checks the depth with AllowsBits. It then fills
 * in the masks, the palette's place and the row size, and checks last that the file is long
 * enough. PaddedWidth works from a finished layout, so it needs row_bytes and bits to be set.
 */
#include "formats/bmp/bmp_format.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "formats/messages.h"
#include "platform/failure.h"

namespace pelorin {

namespace {

constexpr uint64_t kFileHeaderBytes = 14;

// The compression codes of the field at 30.
enum Code : uint32_t {
  kBiRgb = 0,
  kBiRle8 = 1,
  kBiRle4 = 2,
  kBiBitfields = 3,
  kBiJpeg = 4,
  kBiPng = 5,
  kBiAlphaBitfields = 6,
};

// Little-endian reads. In U32, bytes[3] is widened to uint32_t before the 24-bit shift, so its top
// bit never lands in the sign of a promoted int.
uint16_t U16(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | bytes[1] << 8); }

uint32_t U32(const uint8_t* bytes) {
  return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | uint32_t{bytes[3]} << 24;
}

EInvalidGraphic Refused(const std::string& what) {
  return EInvalidGraphic(UnconvertedVariant(Format::kBmp, what));
}

EInvalidGraphic Corrupt(const std::string& what) {
  return EInvalidGraphic(CorruptPicture(Format::kBmp, what));
}

// Under these header sizes the same compression codes name other schemes, so CompressionOf asks
// this before mapping codes 3 to 6.
bool IsOs2(uint32_t info_size) { return info_size == 12 || info_size == 16 || info_size == 64; }

// The compression a header names, or the failure of one Pelorin refuses.
BmpCompression CompressionOf(uint32_t code, uint32_t info_size) {
  // Some cases break out of the switch: PNG or ALPHABITFIELDS under an OS/2 header, and any
  // unknown code. They fall to the generic refusal below, so code 9 gives "compression 9".
  switch (code) {
    case kBiRgb:
      return BmpCompression::kNone;
    case kBiRle8:
      return BmpCompression::kRle8;
    case kBiRle4:
      return BmpCompression::kRle4;
    case kBiBitfields:
      if (IsOs2(info_size)) throw Refused("OS/2 Huffman 1D compression");
      return BmpCompression::kMasks;
    case kBiJpeg:
      throw Refused(IsOs2(info_size) ? "OS/2 RLE24 compression" : "embedded JPEG");
    case kBiPng:
      if (!IsOs2(info_size)) throw Refused("embedded PNG");
      break;
    case kBiAlphaBitfields:
      if (!IsOs2(info_size)) return BmpCompression::kMasks;
      break;
    default:
      break;
  }
  throw Refused("compression " + std::to_string(code));
}

// Only kMasks needs the raw code, because codes 3 and 6 both map to it. The name goes into the
// bad-depth message, so 24 bits with code 3 gives "24-bit pixels with BI_BITFIELDS".
const char* NameOf(BmpCompression compression, uint32_t code) {
  switch (compression) {
    case BmpCompression::kNone:
      return "no compression";
    case BmpCompression::kRle8:
      return "RLE8 compression";
    case BmpCompression::kRle4:
      return "RLE4 compression";
    case BmpCompression::kMasks:
      break;
  }
  return code == kBiBitfields ? "BI_BITFIELDS" : "BI_ALPHABITFIELDS";
}

bool AllowsBits(BmpCompression compression, uint16_t bits) {
  switch (compression) {
    case BmpCompression::kNone:
      return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 || bits == 24 ||
             bits == 32;
    case BmpCompression::kRle8:
      return bits == 8;
    case BmpCompression::kRle4:
      return bits == 4;
    case BmpCompression::kMasks:
      return bits == 16 || bits == 32;
  }
  return false;
}

}  // namespace

BmpLayout ReadBmpLayout(const uint8_t* headers, size_t length, uint64_t file_size) {
  // This is checked before the length, so even a two-byte "BA" file is refused rather than
  // reported as cut short.
  if (length >= 2 && headers[0] == 'B' && headers[1] == 'A') throw Refused("an OS/2 bitmap array");
  // Eighteen bytes hold the file header and the u32 info size at 14.
  if (length < kFileHeaderBytes + 4) throw EInOutError(kReadBeyondEndOfFile);
  const uint32_t info_size = U32(headers + 14);
  constexpr uint32_t kInfoSizes[] = {12, 16, 40, 52, 56, 64, 108, 124};
  if (std::find(std::begin(kInfoSizes), std::end(kInfoSizes), info_size) == std::end(kInfoSizes))
    throw Refused("an info header of " + std::to_string(info_size) + " bytes");
  // A 40-byte INFO header ends at 54, where masks or the palette begin.
  const uint64_t info_end = kFileHeaderBytes + info_size;
  if (length < info_end) throw EInOutError(kReadBeyondEndOfFile);

  const uint8_t* info = headers + kFileHeaderBytes;
  int64_t width = 0, height = 0;
  uint16_t bits = 0;
  uint32_t code = kBiRgb, colours_used = 0;
  // OS/2 1.x sizes are unsigned u16, so its height can never mean top-down.
  if (info_size == 12) {
    width = U16(info + 4);
    height = U16(info + 6);
    bits = U16(info + 10);
  } else {
    // Through int32_t, a stored height of 0xFFFFFFF6 reads as −10: ten rows, top-down.
    width = static_cast<int32_t>(U32(info + 4));
    height = static_cast<int32_t>(U32(info + 8));
    bits = U16(info + 14);
    // A 16-byte OS/2 2.x header stops before these fields, so it keeps kBiRgb and colours_used 0.
    if (info_size >= 40) {
      code = U32(info + 16);
      colours_used = U32(info + 32);
    }
  }
  // Masks after the header: three for BI_BITFIELDS, four for
  // BI_ALPHABITFIELDS, only after a plain INFO header.
  uint64_t masks_after = 0;
  if (info_size == 40 && code == kBiBitfields) masks_after = 12;
  if (info_size == 40 && code == kBiAlphaBitfields) masks_after = 16;
  if (length < info_end + masks_after) throw EInOutError(kReadBeyondEndOfFile);

  BmpLayout layout;
  // Mapping the code comes before the 64-bit test, so a refused compression is reported first.
  layout.compression = CompressionOf(code, info_size);
  if (bits == 64) throw Refused("64-bit pixels");
  if (!AllowsBits(layout.compression, bits))
    throw Corrupt(std::to_string(bits) + "-bit pixels with " + NameOf(layout.compression, code));
  if (width <= 0) throw Corrupt("width of " + std::to_string(width));
  if (height == 0) throw Corrupt("height of 0");
  const bool run_length =
      layout.compression == BmpCompression::kRle8 || layout.compression == BmpCompression::kRle4;
  if (height < 0 && run_length) throw Refused("top-down run-length data");
  layout.width = static_cast<uint64_t>(width);
  layout.top_down = height < 0;
  // The height came from an int32_t, so negating it in int64_t cannot overflow, even for −2^31.
  layout.height = static_cast<uint64_t>(height < 0 ? -height : height);
  layout.bits = bits;

  if (layout.compression == BmpCompression::kMasks) {
    // The masks sit at offset 40 of the info header either way. For 52 bytes and up they lie
    // inside the header; for 40 they follow it, and masks_after has already made sure they are
    // within `length`.
    const uint8_t* masks = info + 40;
    layout.masks.red = U32(masks);
    layout.masks.green = U32(masks + 4);
    layout.masks.blue = U32(masks + 8);
    const bool alpha_mask = info_size >= 56 || (info_size == 40 && code == kBiAlphaBitfields);
    if (alpha_mask) layout.masks.alpha = U32(masks + 12);
    const std::string fault = MaskFault(layout.masks);
    if (!fault.empty()) throw Corrupt(fault);
  } else if (bits == 16) {
    // A 16-bit file without masks gets 5-5-5 with no alpha field.
    layout.masks = ChannelMasks{0x001F, 0x03E0, 0x7C00, 0};
  } else if (bits == 32) {
    layout.masks = ChannelMasks{0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000};
    layout.fourth_byte_decides = true;
  }

  uint64_t headers_end = info_end + masks_after;
  if (bits <= 8) {
    // For example, 4 bits with colours used 0 gives 16 entries. More than 256 entries can only
    // come from colours_used.
    const uint64_t entries = colours_used != 0 ? colours_used : uint64_t{1} << bits;
    if (entries > 256) throw Corrupt("palette of " + std::to_string(entries) + " entries");
    layout.palette_offset = headers_end;
    layout.palette_entries = static_cast<uint32_t>(entries);
    layout.palette_entry_bytes = info_size == 12 ? 3 : 4;
    // An 8-bit INFO file with 256 entries gives 54 + 256 · 4 = 1078.
    headers_end += entries * layout.palette_entry_bytes;
  }
  layout.pixel_offset = U32(headers + 10);
  if (layout.pixel_offset < headers_end) throw Corrupt("pixel data inside the headers");

  // At most (2^31 − 1) · 32 bits, rounded up to whole 32-bit words.
  layout.row_bytes = (layout.width * bits + 31) / 32 * 4;
  if (file_size < headers_end) throw EInOutError(kReadBeyondEndOfFile);
  if (!run_length) {
    // Rows of a giant header may not even have a size in 64 bits.
    const uint64_t room = file_size - std::min(file_size, layout.pixel_offset);
    if (file_size < layout.pixel_offset || layout.height > room / layout.row_bytes)
      throw EInOutError(kReadBeyondEndOfFile);
  }
  return layout;
}

// For 8 bits and a width of 5, row_bytes is 8, so runs may reach column 8. For 4 bits and a width
// of 5, row_bytes is (20 + 31) / 32 · 4 = 4, so runs may reach 8 as well.
uint64_t PaddedWidth(const BmpLayout& layout) { return layout.row_bytes * 8 / layout.bits; }

}  // namespace pelorin
