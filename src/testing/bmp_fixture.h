// BMP files for tests, made by hand in memory: every header field, mask,
// palette entry and byte of pixel data is the test's choice, so that tests
// reach the corners of the format and can break a file exactly where they
// mean to.
#ifndef PELORIN_TESTING_BMP_FIXTURE_H_
#define PELORIN_TESTING_BMP_FIXTURE_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelorin::testing {

// The compression codes of the info header.
enum BmpCompression : uint32_t {
  kBmpRgb = 0,
  kBmpRle8 = 1,
  kBmpRle4 = 2,
  kBmpBitfields = 3,
  kBmpJpeg = 4,
  kBmpPng = 5,
  kBmpAlphaBitfields = 6,
};

// The info header sizes BMP readers know: OS/2 1.x; OS/2 2.x short and
// whole; BITMAPINFOHEADER; it with RGB and with RGBA masks; V4; V5.
enum BmpInfoHeaderSize : uint32_t {
  kBmpOs2CoreHeader = 12,
  kBmpOs2ShortHeader = 16,
  kBmpInfoHeader = 40,
  kBmpRgbMasksHeader = 52,
  kBmpRgbaMasksHeader = 56,
  kBmpOs2Header = 64,
  kBmpV4Header = 108,
  kBmpV5Header = 124,
};

// The 14-byte file header.
inline constexpr uint32_t kBmpFileHeaderBytes = 14;

struct BmpMasks {
  uint32_t red = 0;
  uint32_t green = 0;
  uint32_t blue = 0;
  uint32_t alpha = 0;
};

// The layouts makers write most.
inline constexpr BmpMasks kBmpMasks565 = {0xF800, 0x07E0, 0x001F, 0};
inline constexpr BmpMasks kBmpMasks555 = {0x7C00, 0x03E0, 0x001F, 0};
inline constexpr BmpMasks kBmpMasks1555 = {0x7C00, 0x03E0, 0x001F, 0x8000};
inline constexpr BmpMasks kBmpMasks4444 = {0x0F00, 0x00F0, 0x000F, 0xF000};
inline constexpr BmpMasks kBmpMasks8888 = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};

struct BmpSpec {
  // "BA", an OS/2 bitmap array, instead of "BM".
  bool bitmap_array = false;
  // Any number: the fields are written where a header of this size has
  // them, as far as it reaches (width and height as 16 bits for 12 bytes;
  // none past the bit count for 16), zeros filling the rest. A header of
  // more than 4096 bytes is written as its size field and 124 bytes alone,
  // enough for a test of its refusal.
  uint32_t info_header_size = kBmpInfoHeader;
  int32_t width = 1;
  int32_t height = 1;  // negative: the rows are stored top first
  uint16_t bit_count = 24;
  uint32_t compression = kBmpRgb;
  uint32_t colours_used = 0;
  // Written where the header size and compression put them: inside a 52-
  // (red, green, blue), 56-, 108- or 124-byte header (all four); after a
  // 40-byte one with BI_BITFIELDS (three) or BI_ALPHABITFIELDS (four).
  BmpMasks masks;
  // The palette entries as stored (BmpPalette() makes them), then `gap`,
  // then the pixel data as stored.
  std::string palette;
  std::string gap;
  std::string pixels;
  // Written in the file header; when not set, where `pixels` start.
  std::optional<uint32_t> pixel_offset;
  // Whatever follows the pixel data.
  std::string trailing;
};

// The bytes a stored row of `width` pixels of `bit_count` takes, padded to
// a multiple of 4.
uint64_t BmpRowBytes(uint64_t width, unsigned bit_count);

// The masks that follow the info header in a file of `spec`'s header size
// and compression: 12, 16 or 0 bytes.
uint32_t BmpMasksAfterHeader(const BmpSpec& spec);

// Where the pixel data of `spec` starts when it does not say: after the
// headers, the masks that follow them, the palette and the gap.
uint32_t BmpPixelOffset(const BmpSpec& spec);

// The whole file `spec` describes.
std::string MakeBmp(const BmpSpec& spec);

enum class BmpRowOrder { kBottomUp, kTopDown };

// `pixels`, rows of `width` of them with the top row first, stored as BMP
// rows in `order`: an index (1 to 8 bits) packed from the most significant
// bit on; a 16- or 32-bit word low byte first; 0xRRGGBB as blue, green,
// red. Each row is padded with `padding` bytes (and zero bits up to the
// byte) to a multiple of 4.
std::string PackBmpRows(const std::vector<uint32_t>& pixels, uint64_t width, unsigned bit_count,
                        BmpRowOrder order, char padding = '\0');

// Palette entries for colours 0xRRGGBB, as blue, green, red and, for
// `entry_bytes` 4, the colour's bits 24-31 as the reserved byte.
std::string BmpPalette(const std::vector<uint32_t>& colours, unsigned entry_bytes = 4);

// Run-length data of BI_RLE8 (`bit_count` 8) or BI_RLE4 (4), as an encoder
// writes it: `indices` (one byte a pixel, rows of `row_pixels`, top row
// first) stored bottom row first; each row as encoded runs where a value
// repeats (RLE4: where two alternate) at least three times, absolute runs
// with their pad byte for three or more pixels between, runs of one or two
// for fewer; an end of line after every row and the end of bitmap last.
// `row_pixels` longer than the picture's width makes an encoder that
// fills the rows' padding too.
std::string RleEncode(const std::vector<uint8_t>& indices, uint64_t row_pixels, unsigned bit_count);
// One row of that, without its end of line.
std::string RleEncodeRow(const std::vector<uint8_t>& row, unsigned bit_count);

// Single commands, for data no encoder writes.
std::string RleRun(uint8_t count, uint8_t value);
std::string RleEndOfLine();
std::string RleEndOfBitmap();
std::string RleDelta(uint8_t right, uint8_t up);
// An absolute run of `count` pixels stored in `data` (RLE8: a byte each;
// RLE4: two a byte, high nibble first), padded to an even number of bytes.
std::string RleAbsolute(uint8_t count, std::string_view data);
// Indices below 16, two a byte, high nibble first.
std::string PackNibbles(const std::vector<uint8_t>& indices);

// A `width` x `height` picture of `bit_count` and `compression` drawn from
// `seed`, bottom-up for a positive height: random palette entries (4 bytes
// each, the reserved byte random too) for every index of 1 to 8 bits;
// random stored bytes, padding included, for BI_RGB; the masks of 5-6-5 at
// 16 bits and of 8-8-8-8 at 32 for BI_BITFIELDS and BI_ALPHABITFIELDS; for
// BI_RLE8 and BI_RLE4, random rows where each pixel repeats the one before
// half of the time, made by RleEncode().
BmpSpec RandomBmpSpec(uint16_t bit_count, uint32_t compression, int32_t width, int32_t height,
                      uint32_t seed = 1);

// Writes a BMP of `spec` to `path` without holding its pixels; `spec.pixels`
// is not used. Uncompressed: stored row r (0 first in the file) is
// `row_of(r)`, BmpRowBytes() long. BI_RLE8 and BI_RLE4: `row_of(r)` is
// stored row r's indices, a byte each, encoded as RleEncode() does, ended
// by an end of line, the end of bitmap after the last. Throws when the
// file cannot be written.
void WriteBmpFile(const std::string& path, const BmpSpec& spec,
                  const std::function<std::string(uint64_t row)>& row_of);

}  // namespace pelorin::testing

#endif  // PELORIN_TESTING_BMP_FIXTURE_H_
