// Writes a BMP for the benchmarks with the tests' BMP writer:
//   make_bmp WIDTH HEIGHT random|gradient PATH [24|32|32x]
// 24 (the default) is 24-bit, 32 32-bit whose fourth byte is alpha, 32x
// 32-bit with every fourth byte 0, which converts as opaque only once
// every pixel has been looked at. All are uncompressed, with a 40-byte
// info header, bottom-up: the bytes of make_tga's file of the same size,
// pattern and kind, after a header of another length.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "picture_rows.h"
#include "testing/bmp_fixture.h"

namespace {

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "make_bmp: %s\n", what.c_str());
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 && argc != 6) Fail("usage: make_bmp WIDTH HEIGHT random|gradient PATH [24|32|32x]");
  const unsigned long width = std::strtoul(argv[1], nullptr, 10);
  const unsigned long height = std::strtoul(argv[2], nullptr, 10);
  const std::string pattern = argv[3];
  const std::string kind = argc == 6 ? argv[5] : "24";
  if (width == 0 || height == 0 || width > 65535 || height > 65535)
    Fail("width and height go from 1 to 65535");
  if (pattern != "random" && pattern != "gradient") Fail("pattern is random or gradient");
  if (kind != "24" && kind != "32" && kind != "32x") Fail("kind is 24, 32 or 32x");
  const unsigned pixel_bytes = kind == "24" ? 3 : 4;

  pelorin::testing::BmpSpec spec;
  spec.width = static_cast<int32_t>(width);
  spec.height = static_cast<int32_t>(height);
  spec.bit_count = static_cast<uint16_t>(8 * pixel_bytes);
  pelorin::bench::PictureRows rows(
      pattern == "random" ? pelorin::bench::Pattern::kRandom : pelorin::bench::Pattern::kGradient,
      width, height, pixel_bytes, kind == "32x");
  // Rows of 24-bit pixels are padded to a multiple of 4 bytes.
  const uint64_t row_bytes = pelorin::testing::BmpRowBytes(width, spec.bit_count);
  try {
    pelorin::testing::WriteBmpFile(argv[4], spec, [&](uint64_t row) {
      std::string stored = rows.Row(row);
      stored.resize(row_bytes, '\0');
      return stored;
    });
  } catch (const std::exception& failure) {
    Fail(failure.what());
  }
  return 0;
}
