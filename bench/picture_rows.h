// The pixels of the benchmarks' TGA and BMP inputs, a stored row at a time,
// so that pictures of hundreds of MiB are written without being held and
// a TGA and a BMP of the same size and depth get the same bytes.
#ifndef PELORIN_BENCH_PICTURE_ROWS_H_
#define PELORIN_BENCH_PICTURE_ROWS_H_

#include <cstdint>
#include <string>

namespace pelorin::bench {

enum class Pattern {
  // Random bytes: incompressible, and they reach every path of the
  // encoders (run-length encoded, they become raw packets of 128 pixels).
  kRandom,
  // Ramps of blue across, green down, red along the diagonal and an alpha
  // that changes every pixel: what a real picture looks like.
  kGradient,
};

// Stored rows of `width` x `height` pixels of `pixel_bytes` (3: blue,
// green, red; 4: and alpha), asked for first to last. Random rows continue
// one stream, so that the bytes depend only on the picture's size: the
// same on every machine.
class PictureRows {
 public:
  // `opaque`: every fourth byte 0, as a 32-bit BMP without alpha stores it.
  PictureRows(Pattern pattern, uint64_t width, uint64_t height, unsigned pixel_bytes,
              bool opaque = false);

  std::string Row(uint64_t row);

 private:
  Pattern pattern_;
  uint64_t width_, height_;
  unsigned pixel_bytes_;
  bool opaque_;
  uint64_t state_;
};

}  // namespace pelorin::bench

#endif  // PELORIN_BENCH_PICTURE_ROWS_H_
