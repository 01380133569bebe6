#include "bmp_frame.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "testing/bmp_fixture.h"

namespace pelorin::fuzzing {

namespace {

using testing::BmpMasks;
using testing::BmpRowBytes;
using testing::BmpSpec;
using testing::kBmpAlphaBitfields;
using testing::kBmpBitfields;
using testing::kBmpInfoHeader;
using testing::kBmpOs2CoreHeader;
using testing::kBmpRgb;
using testing::kBmpRle4;
using testing::kBmpRle8;

constexpr uint32_t kHeaderSizes[] = {12, 16, 40, 52, 56, 64, 108, 124};
constexpr unsigned kHeaderSizeCount = sizeof kHeaderSizes / sizeof kHeaderSizes[0];

// Every bit count and compression that converts.
struct Kind {
  uint16_t bits;
  uint32_t compression;
};
constexpr Kind kKinds[] = {
    {1, kBmpRgb},
    {2, kBmpRgb},
    {4, kBmpRgb},
    {8, kBmpRgb},
    {16, kBmpRgb},
    {24, kBmpRgb},
    {32, kBmpRgb},
    {8, kBmpRle8},
    {4, kBmpRle4},
    {16, kBmpBitfields},
    {32, kBmpBitfields},
    {16, kBmpAlphaBitfields},
    {32, kBmpAlphaBitfields},
};
constexpr unsigned kKindCount = sizeof kKinds / sizeof kKinds[0];

bool IsRunLength(const Kind& kind) {
  return kind.compression == kBmpRle8 || kind.compression == kBmpRle4;
}

// Whether an info header of `size` bytes can name `kind`: those of 12 and
// 16 bytes have no compression field, and OS/2's own 64-byte one reads
// codes past RLE4 as its own compressions.
bool HoldsKind(uint32_t size, const Kind& kind) {
  if (kind.compression == kBmpRgb) return true;
  if (size < kBmpInfoHeader) return false;
  return size != 64 || IsRunLength(kind);
}

// The input's bytes taken in turn; zeros once it runs out.
class InputBytes {
 public:
  explicit InputBytes(std::string_view input) : input_(input) {}

  bool empty() const { return input_.empty(); }

  uint8_t Next() {
    if (input_.empty()) return 0;
    const auto byte = static_cast<uint8_t>(input_[0]);
    input_.remove_prefix(1);
    return byte;
  }

  std::string Take(uint64_t count) {
    std::string taken(input_.substr(0, static_cast<size_t>(count)));
    input_.remove_prefix(taken.size());
    taken.resize(static_cast<size_t>(count), '\0');
    return taken;
  }

 private:
  std::string_view input_;
};

// Masks that are runs of bits and share none, laid out by six input
// bytes: the order of alpha, red, green and blue from bit 0 up, the gap of
// 0 to 3 bits before each, and the length of each, 0 to 16 bits; cut off at
// bit 32. For 16-bit pixels the bits past 15 read as 0, as the rules say.
BmpMasks ValidMasks(InputBytes& in) {
  std::array<int, 4> order = {0, 1, 2, 3};
  for (unsigned turns = in.Next() % 24; turns > 0; --turns)
    std::next_permutation(order.begin(), order.end());
  const uint8_t gaps = in.Next();
  std::array<uint32_t, 4> masks = {};
  unsigned at = 0;
  for (size_t i = 0; i < 4; ++i) {
    at += gaps >> (2 * i) & 3;
    const unsigned length = in.Next() % 17;
    const uint64_t run = ((uint64_t{1} << length) - 1) << std::min(at, 32u);
    masks[static_cast<size_t>(order[i])] = static_cast<uint32_t>(run);
    at += length;
  }
  return BmpMasks{masks[1], masks[2], masks[3], masks[0]};
}

void PutLittle(std::string& bytes, size_t at, uint32_t value, unsigned count) {
  for (unsigned i = 0; i < count; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i) & 0xFF);
}

uint32_t Little(std::string_view bytes, size_t at, unsigned count) {
  uint32_t value = 0;
  for (unsigned i = 0; i < count; ++i)
    value |= uint32_t{static_cast<uint8_t>(bytes[at + i])} << 8 * i;
  return value;
}

// Run-length commands picked by the input, each inside a picture of
// `width` x `rows` of `bits` (4 or 8), up to an end of bitmap.
std::string RunLengthData(InputBytes& in, uint64_t width, uint64_t rows, unsigned bits) {
  const uint64_t padded_width = BmpRowBytes(width, bits) * 8 / bits;
  std::string data;
  uint64_t x = 0, r = 0;
  while (!in.empty() && r < rows) {
    const uint64_t room = std::min<uint64_t>(padded_width - x, 255);
    const unsigned command = in.Next() % 8;
    if (command <= 2 && room >= 1) {  // an encoded run
      const auto count = static_cast<uint8_t>(1 + in.Next() % room);
      data += testing::RleRun(count, in.Next());
      x += count;
    } else if (command <= 4 && room >= 3) {  // an absolute run
      const auto count = static_cast<uint8_t>(3 + in.Next() % (room - 2));
      data += testing::RleAbsolute(count, in.Take(bits == 8 ? count : (count + 1) / 2));
      x += count;
    } else if (command == 6) {  // a delta, right and up
      const auto right = static_cast<uint8_t>(in.Next() % (room + 1));
      const auto up = static_cast<uint8_t>(in.Next() % (std::min<uint64_t>(rows - r, 255) + 1));
      data += testing::RleDelta(right, up);
      x += right;
      r += up;
    } else if (command == 7) {  // the end of bitmap, early
      break;
    } else {  // the end of the line, also where a run has no room
      data += testing::RleEndOfLine();
      ++r;
      x = 0;
    }
  }
  return data + testing::RleEndOfBitmap();
}

}  // namespace

std::string MendBmp(std::string_view input, unsigned choice) {
  const uint32_t size = kHeaderSizes[choice % kHeaderSizeCount];
  const bool offset_mended = choice / kHeaderSizeCount % 2 == 1;
  const bool kind_mended = choice / (2 * kHeaderSizeCount) % 2 == 1;
  std::string bmp(input);
  bmp.resize(std::max<size_t>(bmp.size(), testing::kBmpFileHeaderBytes + size + 16), '\0');
  bmp[0] = 'B';
  bmp[1] = 'M';
  PutLittle(bmp, 14, size, 4);

  // Where the header of this size has its fields.
  const bool core = size == kBmpOs2CoreHeader;
  const size_t bits_at = core ? 24 : 28;
  const unsigned size_bytes = core ? 2 : 4;
  const bool has_compression = size >= kBmpInfoHeader;
  if (kind_mended) {
    std::vector<Kind> kinds;
    for (const Kind& kind : kKinds)
      if (HoldsKind(size, kind)) kinds.push_back(kind);
    const Kind& kind = kinds[Little(bmp, bits_at, 2) % kinds.size()];
    PutLittle(bmp, bits_at, kind.bits, 2);
    if (has_compression) PutLittle(bmp, 30, kind.compression, 4);
    PutLittle(bmp, 18, 1 + Little(bmp, 18, size_bytes) % 64, size_bytes);
    const auto height = static_cast<int32_t>(Little(bmp, 22, 4));
    if (core) {
      PutLittle(bmp, 20, 1 + Little(bmp, 20, 2) % 64, 2);
    } else {
      const auto rows = static_cast<int32_t>(1 + std::abs(int64_t{height}) % 64);
      PutLittle(bmp, 22, static_cast<uint32_t>(height < 0 ? -rows : rows), 4);
    }
    if (has_compression && kind.bits <= 8)
      PutLittle(bmp, 46, Little(bmp, 46, 4) % ((1u << kind.bits) + 1), 4);
    if (kind.compression == kBmpBitfields || kind.compression == kBmpAlphaBitfields) {
      InputBytes mask_bytes(std::string_view(bmp).substr(54, 16));
      const BmpMasks masks = ValidMasks(mask_bytes);
      const uint32_t in_order[] = {masks.red, masks.green, masks.blue, masks.alpha};
      for (size_t i = 0; i < 4; ++i) PutLittle(bmp, 54 + 4 * i, in_order[i], 4);
    }
  }
  if (offset_mended) {
    const unsigned bits = Little(bmp, bits_at, 2);
    const uint32_t compression = has_compression ? Little(bmp, 30, 4) : kBmpRgb;
    uint64_t end = testing::kBmpFileHeaderBytes + size;
    if (size == kBmpInfoHeader && compression == kBmpBitfields) end += 12;
    if (size == kBmpInfoHeader && compression == kBmpAlphaBitfields) end += 16;
    if (bits <= 8) {
      const uint32_t used = has_compression ? Little(bmp, 46, 4) : 0;
      end += uint64_t{used != 0 && !core ? used : 1u << bits} * (core ? 3 : 4);
    }
    PutLittle(bmp, 10, static_cast<uint32_t>(end), 4);
  }
  return bmp;
}

std::string BuildBmp(std::string_view input, unsigned choice) {
  InputBytes in(input);
  const Kind& kind = kKinds[choice % kKindCount];
  const uint64_t width = 1 + in.Next() % 40;
  const uint64_t rows = 1 + in.Next() % 40;
  BmpSpec spec;
  std::vector<uint32_t> sizes;
  for (uint32_t size : kHeaderSizes)
    if (HoldsKind(size, kind)) sizes.push_back(size);
  spec.info_header_size = sizes[in.Next() % sizes.size()];
  const bool core = spec.info_header_size == kBmpOs2CoreHeader;
  // OS/2 1.x heights are unsigned: its rows are always stored bottom-up.
  const bool top_down = choice / kKindCount % 2 == 1 && !IsRunLength(kind) && !core;
  spec.width = static_cast<int32_t>(width);
  spec.height = static_cast<int32_t>(top_down ? -static_cast<int64_t>(rows) : rows);
  spec.bit_count = kind.bits;
  spec.compression = kind.compression;
  // Headers of 12 and 16 bytes have no colours-used field.
  const bool has_colours_used = spec.info_header_size >= kBmpInfoHeader;
  const uint8_t colours = in.Next();
  uint64_t entries = 0;
  if (kind.bits <= 8) {
    spec.colours_used = has_colours_used ? colours % ((1u << kind.bits) + 1) : 0;
    entries = spec.colours_used != 0 ? spec.colours_used : 1u << kind.bits;
  } else if (has_colours_used) {
    // A palette that deeper pixels do not use.
    spec.colours_used = colours % 4;
    entries = spec.colours_used;
  }
  // Masks, used only with BI_BITFIELDS and BI_ALPHABITFIELDS; where the
  // header holds them with no compression they must be ignored.
  spec.masks = ValidMasks(in);
  spec.gap = in.Take(in.Next() % 4);
  const uint64_t opaque_rows = in.Next() % (rows + 1);
  spec.palette = in.Take(entries * (core ? 3 : 4));

  if (IsRunLength(kind)) {
    spec.pixels = RunLengthData(in, width, rows, kind.bits);
  } else {
    const uint64_t row_bytes = BmpRowBytes(width, kind.bits);
    spec.pixels = in.Take(row_bytes * rows);
    // The top rows with every fourth byte 0, so that alpha is found only
    // in a later band, or nowhere.
    if (kind.bits == 32 && kind.compression == kBmpRgb) {
      for (uint64_t y = 0; y < opaque_rows; ++y) {
        const uint64_t stored = top_down ? y : rows - 1 - y;
        for (uint64_t x = 0; x < width; ++x) spec.pixels[stored * row_bytes + 4 * x + 3] = '\0';
      }
    }
  }
  return testing::MakeBmp(spec);
}

}  // namespace pelorin::fuzzing
