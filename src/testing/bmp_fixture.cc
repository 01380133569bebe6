/*
 * Builds BMP files as byte strings from a BmpSpec, along with the pieces tests splice into them:
 * packed rows, palettes, run-length commands and a run-length encoder. BmpFileStart assembles
 * every file's start in a fixed order: the file header, the info header cut to its declared size,
 * any masks that follow it, the palette and then the gap. MakeBmp appends the pixels and trailing
 * bytes to that start, while WriteBmpFile streams rows to disk and rewrites the start once the
 * sizes are known. BmpPixelOffset computes the same length that BmpFileStart produces, so a
 * default offset points just past the gap.
 */
#include "testing/bmp_fixture.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include "testing/tga_fixture.h"

namespace pelorin::testing {

namespace {

// Keeps the low 16 bits of `value`, low byte first; higher bits are dropped.
void PutLittle16(std::string& bytes, size_t at, uint32_t value) {
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>(value >> 8 & 0xFF);
}

void PutLittle32(std::string& bytes, size_t at, uint32_t value) {
  for (size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i) & 0xFF);
}

std::string Little32(uint32_t value) {
  std::string bytes(4, '\0');
  PutLittle32(bytes, 0, value);
  return bytes;
}

// Larger headers than this are written only as far as a V5 header goes.
constexpr uint32_t kLargestWrittenHeader = 4096;
// 72 dots an inch, what most makers write.
constexpr uint32_t kPixelsAMetre = 2835;
// The colour space a V4 or V5 header names: "sRGB", stored backwards.
constexpr uint32_t kSrgbColourSpace = 0x73524742;

// The info header of `spec`, its size field first.
std::string InfoHeader(const BmpSpec& spec, uint32_t image_bytes) {
  const uint32_t size = spec.info_header_size;
  // A 12-byte header stores width and height as 16 bits, so a width of 0x12345 is written as
  // 0x2345.
  if (size == kBmpOs2CoreHeader) {
    std::string header(kBmpOs2CoreHeader, '\0');
    PutLittle32(header, 0, size);
    PutLittle16(header, 4, static_cast<uint16_t>(spec.width));
    PutLittle16(header, 6, static_cast<uint16_t>(spec.height));
    PutLittle16(header, 8, 1);  // planes
    PutLittle16(header, 10, spec.bit_count);
    return header;
  }
  // Every other size is first built as a whole 124-byte V5 header and then cut or zero-extended to
  // `size`. A field reaches the file only when the declared size covers its offset, so a 52-byte
  // header keeps red, green and blue but loses the alpha mask at 52.
  std::string header(kBmpV5Header, '\0');
  PutLittle32(header, 0, size);
  PutLittle32(header, 4, static_cast<uint32_t>(spec.width));
  PutLittle32(header, 8, static_cast<uint32_t>(spec.height));
  PutLittle16(header, 12, 1);  // planes
  PutLittle16(header, 14, spec.bit_count);
  PutLittle32(header, 16, spec.compression);
  PutLittle32(header, 20, image_bytes);
  PutLittle32(header, 24, kPixelsAMetre);
  PutLittle32(header, 28, kPixelsAMetre);
  PutLittle32(header, 32, spec.colours_used);
  // The fields past 40 bytes are OS/2's own in a 64-byte header, masks in
  // the others.
  if (size != kBmpOs2Header) {
    PutLittle32(header, 40, spec.masks.red);
    PutLittle32(header, 44, spec.masks.green);
    PutLittle32(header, 48, spec.masks.blue);
    PutLittle32(header, 52, spec.masks.alpha);
  }
  // The colour space at 56 lies after the four masks, so only V4, V5 and oversized headers carry
  // it.
  if (size >= kBmpV4Header) PutLittle32(header, 56, kSrgbColourSpace);
  // Sizes under 4 still get their 4-byte size field, and sizes above kLargestWrittenHeader keep
  // the 124 bytes built above rather than thousands of zeros.
  if (size <= kLargestWrittenHeader) header.resize(std::max<uint32_t>(size, 4), '\0');
  return header;
}

// Everything of `spec` before its pixel data, for a file of `file_bytes`
// whose pixel data takes `image_bytes`.
std::string BmpFileStart(const BmpSpec& spec, uint32_t file_bytes, uint32_t image_bytes) {
  // The file header holds the signature at 0, the file size at 2, four reserved zero bytes at 6
  // and the pixel offset at 10.
  std::string start(kBmpFileHeaderBytes, '\0');
  start[0] = 'B';
  start[1] = spec.bitmap_array ? 'A' : 'M';
  PutLittle32(start, 2, file_bytes);
  // A given pixel_offset is written as it is, even when it points elsewhere; otherwise
  // BmpPixelOffset yields the position just past the gap.
  PutLittle32(start, 10, spec.pixel_offset.value_or(BmpPixelOffset(spec)));
  start += InfoHeader(spec, image_bytes);
  // Masks after the header appear only for a 40-byte header with BI_BITFIELDS (three) or
  // BI_ALPHABITFIELDS (four), the same bytes BmpPixelOffset counts.
  const uint32_t masks_after = BmpMasksAfterHeader(spec);
  if (masks_after > 0) {
    start += Little32(spec.masks.red) + Little32(spec.masks.green) + Little32(spec.masks.blue);
    if (masks_after == 16) start += Little32(spec.masks.alpha);
  }
  return start + spec.palette + spec.gap;
}

uint64_t Rows(const BmpSpec& spec) {
  // Negating in 64 bits keeps INT32_MIN from overflowing, giving 2147483648 rows.
  return spec.height < 0 ? uint64_t{0} - static_cast<int64_t>(spec.height)
                         : static_cast<uint64_t>(spec.height);
}

bool IsRunLength(const BmpSpec& spec) {
  return spec.compression == kBmpRle8 || spec.compression == kBmpRle4;
}

}  // namespace

uint64_t BmpRowBytes(uint64_t width, unsigned bit_count) {
  // Bits per row are rounded up to whole 32-bit words and then turned into bytes: width 3 at 24
  // bits is 72 bits, (72 + 31) / 32 = 3 words, 12 bytes. The 64-bit product keeps widths near 2^31
  // at 32 bits from wrapping.
  return (width * bit_count + 31) / 32 * 4;
}

uint32_t BmpMasksAfterHeader(const BmpSpec& spec) {
  if (spec.info_header_size != kBmpInfoHeader) return 0;
  if (spec.compression == kBmpBitfields) return 12;
  if (spec.compression == kBmpAlphaBitfields) return 16;
  return 0;
}

uint32_t BmpPixelOffset(const BmpSpec& spec) {
  // This is the header length as InfoHeader writes it: 124 for oversized headers, otherwise the
  // declared size but never under 4.
  const uint32_t header = spec.info_header_size > kLargestWrittenHeader
                              ? kBmpV5Header
                              : std::max<uint32_t>(spec.info_header_size, 4);
  return static_cast<uint32_t>(kBmpFileHeaderBytes + header + BmpMasksAfterHeader(spec) +
                               spec.palette.size() + spec.gap.size());
}

std::string MakeBmp(const BmpSpec& spec) {
  // The start's length does not depend on its two size fields, so building it with zeros first
  // gives the length needed for the file size.
  const size_t before_pixels = BmpFileStart(spec, 0, 0).size();
  const size_t file_bytes = before_pixels + spec.pixels.size() + spec.trailing.size();
  // Sizes past 4 GiB wrap on the cast, and the image size counts spec.pixels only, not the
  // trailing bytes.
  return BmpFileStart(spec, static_cast<uint32_t>(file_bytes),
                      static_cast<uint32_t>(spec.pixels.size())) +
         spec.pixels + spec.trailing;
}

std::string PackBmpRows(const std::vector<uint32_t>& pixels, uint64_t width, unsigned bit_count,
                        BmpRowOrder order, char padding) {
  // Zero width is refused along with ragged input, which also keeps the division below from
  // dividing by zero.
  if (width == 0 || pixels.size() % width != 0)
    throw std::invalid_argument("the pixels do not fill whole rows");
  const uint64_t rows = pixels.size() / width;
  // These are the unpadded bytes of a row: width 3 at 4 bits takes 12 bits, which is 2 bytes.
  const uint64_t data_bytes = (width * bit_count + 7) / 8;
  std::string stored;
  for (uint64_t s = 0; s < rows; ++s) {
    // Stored row s takes picture row y, and bottom-up order reverses them, so the last picture row
    // is stored first.
    const uint64_t y = order == BmpRowOrder::kBottomUp ? rows - 1 - s : s;
    std::string row(data_bytes, '\0');
    for (uint64_t x = 0; x < width; ++x) {
      const uint32_t value = pixels[y * width + x];
      if (bit_count < 8) {
        const uint64_t bit = x * bit_count;
        // Indices fill each byte from its top bit: at 1 bit, x=0 shifts by 7 and x=2 by 5, so
        // {1,0,1} gives 0xA0. The bits are ORed into a zeroed row, so spare bits up to the byte
        // boundary stay zero.
        const unsigned shift = 8 - bit_count - bit % 8;
        row[bit / 8] = static_cast<char>(static_cast<uint8_t>(row[bit / 8]) | value << shift);
      } else {
        // Low byte first: 0xRRGGBB comes out blue, green, red.
        for (unsigned i = 0; i < bit_count / 8; ++i)
          row[x * bit_count / 8 + i] = static_cast<char>(value >> (8 * i) & 0xFF);
      }
    }
    // Only the bytes added to reach a multiple of 4 take `padding`.
    row.resize(BmpRowBytes(width, bit_count), padding);
    stored += row;
  }
  return stored;
}

// Each colour is written low byte first, entry_bytes of them: 0x99102030 gives 30 20 10 99 at 4
// bytes, and at 3 bytes the 0x99 is dropped.
std::string BmpPalette(const std::vector<uint32_t>& colours, unsigned entry_bytes) {
  std::string palette;
  for (uint32_t colour : colours)
    for (unsigned i = 0; i < entry_bytes; ++i)
      palette += static_cast<char>(colour >> (8 * i) & 0xFF);
  return palette;
}

std::string RleRun(uint8_t count, uint8_t value) {
  return {static_cast<char>(count), static_cast<char>(value)};
}
std::string RleEndOfLine() { return {'\0', '\0'}; }
std::string RleEndOfBitmap() { return {'\0', '\1'}; }
// The delta escape is 0, 2, then the rightward and upward offsets.
std::string RleDelta(uint8_t right, uint8_t up) {
  return {'\0', '\2', static_cast<char>(right), static_cast<char>(up)};
}

std::string RleAbsolute(uint8_t count, std::string_view data) {
  std::string run = {'\0', static_cast<char>(count)};
  run += data;
  // The pad depends on the stored data's length, not on `count`: an RLE4 run of 5 indices packs to
  // 3 bytes and gets one zero, while an RLE8 run of 4 bytes gets none.
  if (data.size() % 2 == 1) run += '\0';
  return run;
}

std::string PackNibbles(const std::vector<uint8_t>& indices) {
  std::string packed((indices.size() + 1) / 2, '\0');
  for (size_t i = 0; i < indices.size(); ++i)
    packed[i / 2] = static_cast<char>(static_cast<uint8_t>(packed[i / 2]) |
                                      (indices[i] & 0x0F) << (i % 2 == 0 ? 4 : 0));
  return packed;
}

namespace {

// The longest run an RLE pair can hold.
constexpr size_t kLongestRun = 255;
// Fewer pixels than this go into encoded runs, not an absolute run.
constexpr size_t kShortestAbsoluteRun = 3;

// How many pixels from `start` an encoded run can give: RLE8 one value
// repeated, RLE4 two alternating.
size_t EncodedRunAt(const std::vector<uint8_t>& row, size_t start, unsigned bit_count) {
  // The run starts at one pixel and grows while the next pixel matches, capped at 255 so the count
  // fits a byte; the result is always at least 1.
  size_t end = start + 1;
  while (end < row.size() && end - start < kLongestRun) {
    // In RLE4, odd offsets compare with the second pixel and even offsets with the first, so the
    // second pixel always joins. For example, {1,2,1,2,1,3} gives 5, stopping at the 3.
    const bool alternate = bit_count == 4 && (end - start) % 2 == 1;
    if (row[end] != row[alternate ? start + 1 : start]) break;
    ++end;
  }
  return end - start;
}

// The value byte of an encoded run starting at `start`.
uint8_t RunValue(const std::vector<uint8_t>& row, size_t start, unsigned bit_count) {
  if (bit_count != 4) return row[start];
  // With only one pixel left in RLE4, that index fills both nibbles, so a lone 3 gives 0x33.
  const uint8_t second = start + 1 < row.size() ? row[start + 1] : row[start];
  return static_cast<uint8_t>((row[start] & 0x0F) << 4 | (second & 0x0F));
}

}  // namespace

std::string RleEncodeRow(const std::vector<uint8_t>& row, unsigned bit_count) {
  if (bit_count != 8 && bit_count != 4) throw std::invalid_argument("RLE has 4 or 8 bits");
  std::string encoded;
  size_t x = 0;
  while (x < row.size()) {
    const size_t run = EncodedRunAt(row, x, bit_count);
    // A run of three or more pixels is emitted as one encoded pair and consumed whole.
    if (run >= kShortestAbsoluteRun) {
      encoded += RleRun(static_cast<uint8_t>(run), RunValue(row, x, bit_count));
      x += run;
      continue;
    }
    // The pixels up to the next run worth encoding.
    size_t end = x + 1;
    // The literal stretch grows until a position where an encoded run of at least 3 starts, until
    // the row ends, or until 255 pixels, so an absolute count still fits its byte.
    while (end < row.size() && end - x < kLongestRun &&
           EncodedRunAt(row, end, bit_count) < kShortestAbsoluteRun)
      ++end;
    // Three or more pixels become one absolute run, stored as bytes in RLE8 and packed two a byte
    // in RLE4. After {1,1,1}, the row {1,1,1,2,3,4,5,5} gives the absolute run 2,3,4,5,5, because
    // the pair of 5s is too short to start a run.
    if (end - x >= kShortestAbsoluteRun) {
      const std::vector<uint8_t> literal(row.begin() + static_cast<std::ptrdiff_t>(x),
                                         row.begin() + static_cast<std::ptrdiff_t>(end));
      const std::string data =
          bit_count == 8 ? std::string(literal.begin(), literal.end()) : PackNibbles(literal);
      encoded += RleAbsolute(static_cast<uint8_t>(end - x), data);
      x = end;
      continue;
    }
    // One or two leftover pixels become runs of one pixel each in RLE8, or a single run covering
    // both in RLE4; {1,2,7,7,7,3} opens with (1,1) and (1,2).
    while (x < end) {
      const size_t pixels = std::min(end - x, bit_count == 4 ? size_t{2} : size_t{1});
      encoded += RleRun(static_cast<uint8_t>(pixels), RunValue(row, x, bit_count));
      x += pixels;
    }
  }
  return encoded;
}

std::string RleEncode(const std::vector<uint8_t>& indices, uint64_t row_pixels,
                      unsigned bit_count) {
  if (row_pixels == 0 || indices.size() % row_pixels != 0)
    throw std::invalid_argument("the indices do not fill whole rows");
  std::string encoded;
  // y is tested before it is decremented, so the unsigned index stops after row 0, and the bottom
  // row is encoded first.
  for (uint64_t y = indices.size() / row_pixels; y-- > 0;) {
    const auto first = indices.begin() + static_cast<std::ptrdiff_t>(y * row_pixels);
    encoded +=
        RleEncodeRow(std::vector<uint8_t>(first, first + static_cast<std::ptrdiff_t>(row_pixels)),
                     bit_count) +
        RleEndOfLine();
  }
  return encoded + RleEndOfBitmap();
}

BmpSpec RandomBmpSpec(uint16_t bit_count, uint32_t compression, int32_t width, int32_t height,
                      uint32_t seed) {
  BmpSpec spec;
  spec.width = width;
  spec.height = height;
  spec.bit_count = bit_count;
  spec.compression = compression;
  // A negative width counts as no pixels.
  const uint64_t pixels = static_cast<uint64_t>(std::max(width, 0)) * Rows(spec);
  // 4 << bit_count bytes is 2^bit_count entries of 4 bytes, which is 1024 bytes at 8 bits; deeper
  // pictures get no palette.
  if (bit_count <= 8) spec.palette = RandomBytes(size_t{4} << bit_count, seed);
  if (compression == kBmpBitfields || compression == kBmpAlphaBitfields)
    spec.masks = bit_count == 16 ? kBmpMasks565 : kBmpMasks8888;
  if (!IsRunLength(spec)) {
    spec.pixels =
        RandomBytes(BmpRowBytes(static_cast<uint64_t>(std::max(width, 0)), bit_count) * Rows(spec),
                    seed * 1000 + bit_count * 10 + compression);
    return spec;
  }
  // Each pixel repeats the one before, or the one before that, or is new.
  const std::string draws = RandomBytes(2 * pixels, seed * 1000 + bit_count * 10 + compression);
  // Fresh indices range over 256 values for RLE8 and 16 for RLE4.
  const unsigned indices = 1u << std::min<unsigned>(bit_count, 8);
  std::vector<uint8_t> picture(pixels);
  for (uint64_t i = 0; i < pixels; ++i) {
    // x is the position within the row, so repeats never reach back into the previous row.
    const uint64_t x = i % static_cast<uint64_t>(width);
    const unsigned choice = static_cast<uint8_t>(draws[2 * i]) % 4;
    const auto fresh = static_cast<uint8_t>(static_cast<uint8_t>(draws[2 * i + 1]) % indices);
    // Choices 0 and 1 copy the previous pixel, which makes single-value runs, and choice 2 copies
    // the pixel two back, which makes alternating runs. Choice 3, or any copy that would reach
    // before the row start, takes the fresh index.
    if (choice <= 1 && x >= 1) {
      picture[i] = picture[i - 1];
    } else if (choice == 2 && x >= 2) {
      picture[i] = picture[i - 2];
    } else {
      picture[i] = fresh;
    }
  }
  // A width of 0 reaches RleEncode with a row length of 0, which throws.
  spec.pixels = RleEncode(picture, static_cast<uint64_t>(width), bit_count);
  return spec;
}

void WriteBmpFile(const std::string& path, const BmpSpec& spec,
                  const std::function<std::string(uint64_t row)>& row_of) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  // The start is first written with zero sizes; it has the same length as the final one, so the
  // rewrite at the end overwrites it in place without moving the pixel data.
  const std::string blank_start = BmpFileStart(spec, 0, 0);
  file << blank_start;
  uint64_t image_bytes = 0;
  const uint64_t row_bytes =
      BmpRowBytes(static_cast<uint64_t>(std::max(spec.width, 0)), spec.bit_count);
  // row_of is called in file order, r = 0 first, which for a positive height is the picture's
  // bottom row.
  for (uint64_t r = 0; r < Rows(spec); ++r) {
    const std::string row = row_of(r);
    if (IsRunLength(spec)) {
      const std::vector<uint8_t> indices(row.begin(), row.end());
      const std::string encoded = RleEncodeRow(indices, spec.bit_count) + RleEndOfLine();
      file << encoded;
      image_bytes += encoded.size();
    } else {
      // Uncompressed rows must arrive already padded, and a wrong length throws after the earlier
      // rows have been written.
      if (row.size() != row_bytes) throw std::invalid_argument("a row of the wrong length");
      file << row;
      image_bytes += row.size();
    }
  }
  if (IsRunLength(spec)) {
    file << RleEndOfBitmap();
    image_bytes += 2;
  }
  file << spec.trailing;
  // The sizes in the headers, now that they are known; past 4 GiB they
  // wrap, as readers ignore them.
  const uint64_t file_bytes = blank_start.size() + image_bytes + spec.trailing.size();
  // Writes the file and image sizes over the placeholder start now that they are known.
  file.seekp(0);
  file << BmpFileStart(spec, static_cast<uint32_t>(file_bytes), static_cast<uint32_t>(image_bytes));
  // Stream error flags are sticky, so this single check also catches a failed open or any earlier
  // failed write.
  if (!file.flush()) throw std::runtime_error("cannot write " + path);
}

}  // namespace pelorin::testing
