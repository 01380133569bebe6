/*
 * Makes each stored row of a benchmark picture when asked for it. Random rows take 8 bytes at a
 * time from one xorshift stream seeded from the picture's size, so they depend on the order the
 * rows are asked for. Gradient rows depend only on their position. For opaque 32-bit pictures,
 * every fourth byte is then cleared.
 */
#include "picture_rows.h"

#include <algorithm>
#include <cstring>

namespace pelorin::bench {

namespace {

// xorshift64*: fast, and the same bytes on every machine.
uint64_t NextRandom(uint64_t& state) {
  state ^= state >> 12;
  state ^= state << 25;
  state ^= state >> 27;
  return state * 0x2545F4914F6CDD1DULL;
}

}  // namespace

// The seed puts the width in the high half and the height in the low half, so pictures of
// different sizes get different streams.
PictureRows::PictureRows(Pattern pattern, uint64_t width, uint64_t height, unsigned pixel_bytes,
                         bool opaque)
    : pattern_(pattern),
      width_(width),
      height_(height),
      pixel_bytes_(pixel_bytes),
      opaque_(opaque),
      state_(0x9E3779B97F4A7C15ULL ^ (width << 32) ^ height) {}

std::string PictureRows::Row(uint64_t row) {
  const uint64_t row_bytes = width_ * pixel_bytes_;
  std::string bytes(row_bytes, '\0');
  if (pattern_ == Pattern::kRandom) {
    for (uint64_t i = 0; i < row_bytes; i += 8) {
      const uint64_t word = NextRandom(state_);
      // When a row's bytes are not a multiple of 8, the last word is cut short and its unused
      // bytes are lost. For example, 3 pixels of 3 bytes give 9 bytes, which take two words and
      // use 1 byte of the second.
      std::memcpy(&bytes[i], &word, std::min<uint64_t>(8, row_bytes - i));
    }
  } else {
    for (uint64_t x = 0; x < width_; ++x) {
      const uint8_t bgra[4] = {static_cast<uint8_t>(x * 255 / (width_ > 1 ? width_ - 1 : 1)),
                               static_cast<uint8_t>(row * 255 / (height_ > 1 ? height_ - 1 : 1)),
                               static_cast<uint8_t>((x + row) >> 2),
                               static_cast<uint8_t>(255 - (x ^ row))};
      // With 3 bytes a pixel, the alpha computed above is left out.
      std::memcpy(&bytes[x * pixel_bytes_], bgra, pixel_bytes_);
    }
  }
  if (opaque_ && pixel_bytes_ == 4)
    for (uint64_t x = 0; x < width_; ++x) bytes[4 * x + 3] = '\0';
  return bytes;
}

}  // namespace pelorin::bench
