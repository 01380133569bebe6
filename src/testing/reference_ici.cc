/*
 * Works out, from a TGA file's bytes, the outcome that converting it to ICI must have.
 * ReferenceOutcomeOf first sorts the header into a variant or a refusal. It then gathers the
 * stored pixel values, unpacking 1-bit rows and expanding run-length packets, and widens each
 * value to blue, green, red and alpha through ColourPixel or the colour map. Finally it hands the
 * rows to ReverseRows and ReferenceIciPixels. Failures come back as ReferenceOutcome values
 * carrying a class and a message, and ReferenceConversion and ReferenceIci only strip that outcome
 * down to the image.
 */
#include "testing/reference_ici.h"

#include <cstdint>
#include <string>
#include <utility>

namespace pelorin::testing {

namespace {

// Reads a byte as 0 to 255 whatever the signedness of char; callers keep `at` within `bytes`.
unsigned Byte(std::string_view bytes, size_t at) { return static_cast<uint8_t>(bytes[at]); }

}  // namespace

std::string ReferenceIciPixels(std::string_view bgra) {
  std::string ici;
  ici.reserve(bgra.size() / 4 * 3);
  // Each 4-byte pixel packs into 3 bytes: a 16-bit value of 5 bits red, 6 green and 5 blue, low
  // byte first, then alpha cut to 5 bits. Opaque white gives 31*2048 + 63*32 + 31 = 65535, so the
  // bytes 0xFF, 0xFF and 31. Trailing bytes short of a whole pixel are dropped.
  for (size_t i = 0; i + 4 <= bgra.size(); i += 4) {
    unsigned blue = Byte(bgra, i), green = Byte(bgra, i + 1);
    unsigned red = Byte(bgra, i + 2), alpha = Byte(bgra, i + 3);
    unsigned value = (red / 8) * 2048 + (green / 4) * 32 + blue / 8;
    ici += static_cast<char>(value % 256);
    ici += static_cast<char>(value / 256);
    ici += static_cast<char>(alpha / 8);
  }
  return ici;
}

std::string ReverseRows(std::string_view bgra, size_t width) {
  const size_t row_bytes = 4 * width;
  std::string reversed;
  reversed.reserve(bgra.size());
  // Walks whole rows back from the end, so with width 1 "ABCDEFGH" gives "EFGHABCD". Bytes at the
  // start that fall short of a row are dropped, and width 0 gives an empty result instead of
  // looping forever.
  for (size_t end = bgra.size(); end >= row_bytes && row_bytes > 0; end -= row_bytes)
    reversed += bgra.substr(end - row_bytes, row_bytes);
  return reversed;
}

namespace {

// One pixel of `bits` (a true-colour depth or a colour-map entry size, 8
// for a grey entry) at `at`, as blue, green, red and alpha.
std::string ColourPixel(std::string_view tga, size_t at, unsigned bits) {
  // Alpha starts at 0xFF, so grey, 24-bit and 15- or 16-bit pixels come out opaque; only a 32-bit
  // pixel copies its own fourth byte.
  std::string bgra(4, '\xFF');
  if (bits == 8) {
    bgra[0] = bgra[1] = bgra[2] = tga[at];
  } else if (bits == 32 || bits == 24) {
    for (size_t i = 0; i < bits / 8; ++i) bgra[i] = tga[at + i];
  } else {
    // Any other size is read as a little-endian 16-bit word of three 5-bit fields, blue lowest.
    // Each field widens by bit replication, so 31 becomes 31*8 + 31/4 = 255 and 16 becomes 132.
    // The word's top bit is not used.
    unsigned word = Byte(tga, at) + 256 * Byte(tga, at + 1);
    unsigned blue = word % 32, green = word / 32 % 32, red = word / 1024 % 32;
    bgra[0] = static_cast<char>(blue * 8 + blue / 4);
    bgra[1] = static_cast<char>(green * 8 + green / 4);
    bgra[2] = static_cast<char>(red * 8 + red / 4);
  }
  return bgra;
}

bool IsColourDepth(unsigned bits) { return bits == 15 || bits == 16 || bits == 24 || bits == 32; }

ReferenceOutcome Converts(std::string ici) { return {std::move(ici), "", ""}; }
ReferenceOutcome IsShort() { return {std::nullopt, "EInOutError", "Read beyond end of file"}; }
ReferenceOutcome IsCorrupt(const std::string& what) {
  return {std::nullopt, "EInvalidGraphic", "Corrupt TGA image: " + what};
}
// Run-length types 9, 10 and 11 get a suffix, so type 10 at 8 bits reads "image type 10, 8-bit
// true colour, run-length encoded".
ReferenceOutcome IsRefused(unsigned type, const std::string& what) {
  std::string message =
      "This TGA variant cannot be converted: image type " + std::to_string(type) + ", " + what;
  if (type == 9 || type == 10 || type == 11) message += ", run-length encoded";
  return {std::nullopt, "EInvalidGraphic", message};
}

}  // namespace

ReferenceOutcome ReferenceOutcomeOf(std::string_view tga, uint64_t band_rows) {
  // Under 16 bytes even the width and height cannot be read. A file of 16 or 17 bytes gets its
  // size, but its type, depth and map fields stay 0, so it counts as no variant.
  if (tga.size() < 16) return IsShort();
  const uint64_t width = Byte(tga, 12) + 256 * Byte(tga, 13);
  const uint64_t height = Byte(tga, 14) + 256 * Byte(tga, 15);

  // Which kind of file the header names, if any.
  unsigned type = 0, map_type = 0, depth = 0, entry_bits = 0;
  if (tga.size() >= 18) {
    map_type = Byte(tga, 1);
    type = Byte(tga, 2);
    entry_bits = Byte(tga, 7);
    depth = Byte(tga, 16);
  }
  // The accepted variants are: true colour (types 2 and 10) at 15, 16, 24 or 32 bits; grey (3 and
  // 11) at 8 or 16 bits, or 1-bit bilevel in uncompressed type 3 only; and colour-mapped (1 and 9)
  // with 8-bit indices, a colour map present and entries of 8 bits or a colour depth.
  const bool colour = (type == 2 || type == 10) && IsColourDepth(depth);
  const bool bilevel = type == 3 && depth == 1;
  const bool grey = ((type == 3 || type == 11) && (depth == 8 || depth == 16)) || bilevel;
  const bool mapped = (type == 1 || type == 9) && depth == 8 && map_type == 1 &&
                      (entry_bits == 8 || IsColourDepth(entry_bits));
  const bool variant = tga.size() >= 18 && map_type <= 1 && (colour || grey || mapped);

  // A TGA image type of no variant is refused, before its size counts.
  if (tga.size() >= 18 && map_type <= 1 && !variant) {
    const std::string bits = std::to_string(depth) + "-bit ";
    if (type == 1 || type == 9) {
      if (depth != 8) return IsRefused(type, bits + "colour indices");
      if (map_type == 0) return IsRefused(type, "no colour map");
      return IsRefused(type, "colour-map entries of " + std::to_string(entry_bits) + " bits");
    }
    if (type == 2 || type == 10) return IsRefused(type, bits + "true colour");
    if (type == 3 || type == 11) return IsRefused(type, bits + "greyscale");
    if (type == 32) return IsRefused(type, "Huffman and delta compression");
    if (type == 33) return IsRefused(type, "Huffman and delta compression in four passes");
  }
  // An image with no pixels converts to an empty ICI image once its type has passed, however short
  // its data.
  if (width == 0 || height == 0) return Converts("");
  const bool run_length = variant && type >= 9;
  // This is the bytes a stored pixel takes. 16-bit grey keeps two, 15-bit colour rounds up to two,
  // and a 1-bit pixel becomes one grey byte below.
  const size_t pixel_bytes = variant ? (depth + 7) / 8 : 4;
  const size_t entry_bytes = (entry_bits + 7) / 8;
  // The image ID, whose length is in byte 0, sits between the 18-byte header and the colour map;
  // the pixels follow the map's map_length entries of entry_bytes each.
  const size_t map_start = variant ? 18 + Byte(tga, 0) : 18;
  const size_t map_length = map_type == 1 ? Byte(tga, 5) + 256 * Byte(tga, 6) : 0;
  const size_t map_first = Byte(tga, 3) + 256 * Byte(tga, 4);
  const size_t pixels_start = variant ? map_start + map_length * entry_bytes : 18;
  // Only a colour-mapped file must hold its whole map here; for every variant, a short file is
  // caught while its pixels are read.
  if (mapped && tga.size() < pixels_start) return IsShort();

  // The stored pixel values, first to last, each `pixel_bytes` long; a
  // 1-bit pixel as the grey byte it stands for.
  std::string stored;
  const size_t stored_size = pixel_bytes * width * height;
  if (variant && bilevel) {
    // Rows of whole bytes; each pixel a bit, from the most significant one.
    const size_t row_bytes = (width + 7) / 8;
    // The whole bit image is measured first. Bilevel rows fill `stored` completely, so the reading
    // loop below does nothing for them.
    if (tga.size() < pixels_start + row_bytes * height) return IsShort();
    for (size_t row = 0; row < height; ++row) {
      for (size_t column = 0; column < width; ++column) {
        const unsigned byte = Byte(tga, pixels_start + row * row_bytes + column / 8);
        stored += (byte >> (7 - column % 8)) % 2 == 1 ? '\xFF' : '\0';
      }
    }
  }
  size_t at = pixels_start;
  bool ends_early = false;
  // Each pass takes one run-length packet, or one pixel of uncompressed data. A packet byte's low
  // 7 bits give the count less one and its top bit a repeat: 0x82 repeats the next pixel 3 times,
  // while 0x02 copies the next 3 pixels. A packet reaching past the image is cut at stored_size.
  while (stored.size() < stored_size && !ends_early) {
    unsigned count = 1;
    bool repeat = false;
    if (run_length) {
      if (at >= tga.size()) {
        ends_early = true;
        break;
      }
      count = Byte(tga, at) % 128 + 1;
      repeat = Byte(tga, at) >= 128;
      ++at;
    }
    for (unsigned i = 0; i < count && stored.size() < stored_size; ++i) {
      if (at + pixel_bytes > tga.size()) {
        ends_early = true;
        break;
      }
      stored += tga.substr(at, pixel_bytes);
      // A repeated pixel is read count times from the same place, and `at` moves past it only
      // after the last copy.
      if (!repeat || i + 1 == count) at += pixel_bytes;
    }
  }
  // Uncompressed data is measured before any pixel is looked at.
  if (ends_early && !run_length) return IsShort();
  // This is the number of whole pixels decoded before the data ran out; its band is the one still
  // incomplete.
  const uint64_t decoded = stored.size() / pixel_bytes;
  const uint64_t rows_a_band = band_rows == 0 ? height : band_rows;
  // Gives a pixel's band by its stored row: with width 10 and band_rows 4, pixel 35 is in row 3,
  // so band 0.
  auto band_of = [&](uint64_t pixel) { return pixel / width / rows_a_band; };

  // Each widened to blue, green, red, alpha.
  std::string bgra;
  for (size_t start = 0; start < stored.size(); start += pixel_bytes) {
    const std::string_view value = std::string_view(stored).substr(start, pixel_bytes);
    if (!variant || colour) {
      bgra += ColourPixel(value, 0, variant ? depth : 32);
    } else if (grey) {
      bgra += std::string(3, value[0]);
      bgra += depth == 16 ? value[1] : '\xFF';
    } else {
      size_t index = Byte(value, 0);
      if (index < map_first || index >= map_first + map_length) {
        // With width 10 and band_rows 4, a bad index at pixel 35 after 38 decoded pixels lies in
        // the incomplete band, so the file fails as short. After 50 decoded pixels it would be
        // band 0 against band 1, so it is corrupt.
        if (ends_early && band_of(start / pixel_bytes) == band_of(decoded)) return IsShort();
        return IsCorrupt("colour index outside the colour map");
      }
      bgra += ColourPixel(tga, map_start + (index - map_first) * entry_bytes, entry_bits);
    }
  }
  if (ends_early) return IsShort();
  // Rows go out in the reverse of their stored order, then pack into ICI pixels.
  return Converts(ReferenceIciPixels(ReverseRows(bgra, width)));
}

std::optional<std::string> ReferenceConversion(std::string_view tga) {
  // Uses band_rows 0 and drops the failure class and message, keeping only the image when there is
  // one.
  return ReferenceOutcomeOf(tga).ici;
}

std::string ReferenceIci(std::string_view tga) { return ReferenceConversion(tga).value_or(""); }

}  // namespace pelorin::testing
