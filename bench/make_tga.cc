// Writes a TGA for the benchmarks with the tests' TGA writer:
//   make_tga WIDTH HEIGHT random|gradient PATH [32|24|rle32|32x]
// 32 (the default) is uncompressed 32-bit, 24 uncompressed 24-bit, rle32
// run-length encoded 32-bit (packets end with each row), and 32x
// uncompressed 32-bit with every fourth byte 0, the bytes of a BMP of that
// kind (make_bmp). The pixels are those of picture_rows.h, stored bottom
// row first, and are written a row at a time.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "picture_rows.h"
#include "testing/tga_fixture.h"

namespace {

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "make_tga: %s\n", what.c_str());
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 && argc != 6)
    Fail("usage: make_tga WIDTH HEIGHT random|gradient PATH [32|24|rle32|32x]");
  const unsigned long width = std::strtoul(argv[1], nullptr, 10);
  const unsigned long height = std::strtoul(argv[2], nullptr, 10);
  const std::string pattern = argv[3];
  const std::string kind = argc == 6 ? argv[5] : "32";
  if (width > 65535 || height > 65535) Fail("width and height go up to 65535");
  if (pattern != "random" && pattern != "gradient") Fail("pattern is random or gradient");
  if (kind != "32" && kind != "24" && kind != "rle32" && kind != "32x")
    Fail("kind is 32, 24, rle32 or 32x");
  const unsigned pixel_bytes = kind == "24" ? 3 : 4;

  pelorin::testing::TgaFields fields = pelorin::testing::VariantFields(
      kind == "rle32" ? 10 : 2, static_cast<uint8_t>(8 * pixel_bytes), static_cast<uint16_t>(width),
      static_cast<uint16_t>(height));
  fields.descriptor = pixel_bytes == 4 ? 8 : 0;  // alpha bits, bottom-left origin
  pelorin::bench::PictureRows rows(
      pattern == "random" ? pelorin::bench::Pattern::kRandom : pelorin::bench::Pattern::kGradient,
      width, height, pixel_bytes, kind == "32x");
  try {
    pelorin::testing::WriteTgaFile(argv[4], fields, "",
                                   [&](uint64_t row) { return rows.Row(row); });
  } catch (const std::exception& failure) {
    Fail(failure.what());
  }
  return 0;
}
