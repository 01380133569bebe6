// Writes a PNG for the benchmarks with the tests' PNG writer, as libspng's
// encoder saves them at its defaults, like image programs: zlib level 6
// with the strategy for filtered data, and each row's filter chosen as
// libpng and libspng choose it (png_fixture.h, kFilterAdaptive):
//   make_png WIDTH HEIGHT photo|gradient PATH [rgba|rgb] [plain|interlaced]
// rgba and plain are the defaults.
//
// A photo is what the PNG benchmark needs most: smooth shapes of light and
// colour at several scales, with fine grain over them, so that it
// compresses to about half its size as photographs do, and decoding spends
// its time as it would on one. Its alpha is a cut-out: opaque and clear
// regions with soft edges between them. A gradient compresses to almost
// nothing, so its decoding is mostly unfiltering rows.
//
// Every pixel is a function of its position, computed in integers, so the
// file has the same bytes on every machine, and an interlaced file can be
// written a pass at a time without holding the picture.
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "testing/png_fixture.h"

namespace {

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "make_png: %s\n", what.c_str());
  std::exit(2);
}

// A well-mixed 32-bit hash of a lattice point (the finaliser of MurmurHash3).
uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed) {
  uint32_t h = x * 0x9E3779B1u ^ (y + 0x7F4A7C15u) * 0x85EBCA77u ^ seed * 0xC2B2AE3Du;
  h ^= h >> 16;
  h *= 0x85EBCA6Bu;
  h ^= h >> 13;
  h *= 0xC2B2AE35u;
  h ^= h >> 16;
  return h;
}

// Value noise: random levels 0..255 on a lattice of `cell` pixels, blended
// smoothly in between. 256 is one in the fixed-point weights.
int SmoothNoise(uint32_t x, uint32_t y, uint32_t cell, uint32_t seed) {
  const uint32_t i = x / cell, j = y / cell;
  auto ease = [cell](uint32_t offset) {
    const int t = static_cast<int>(offset * 256 / cell);
    return t * t * (3 * 256 - 2 * t) / (256 * 256);  // smoothstep
  };
  const int sx = ease(x % cell), sy = ease(y % cell);
  auto level = [&](uint32_t di, uint32_t dj) {
    return static_cast<int>(Hash(i + di, j + dj, seed) & 0xFF);
  };
  const int top = level(0, 0) * (256 - sx) + level(1, 0) * sx;
  const int bottom = level(0, 1) * (256 - sx) + level(1, 1) * sx;
  return (top * (256 - sy) + bottom * sy) >> 16;
}

// Shapes from large to small, the large ones strongest, as in a scene.
int Scene(uint32_t x, uint32_t y, uint32_t seed) {
  return (8 * SmoothNoise(x, y, 1024, seed) + 4 * SmoothNoise(x, y, 256, seed + 1) +
          2 * SmoothNoise(x, y, 64, seed + 2) + 2 * SmoothNoise(x, y, 16, seed + 3)) /
         16;
}

uint8_t Clamp(int value) { return static_cast<uint8_t>(std::clamp(value, 0, 255)); }

void PhotoRow(uint32_t width, uint32_t y, unsigned channels, uint8_t* row) {
  for (uint32_t x = 0; x < width; ++x, row += channels) {
    const int light = Scene(x, y, 0);
    const int red_shift = SmoothNoise(x, y, 512, 10) - 128;
    const int blue_shift = SmoothNoise(x, y, 768, 20) - 128;
    // Grain: some shared by the three channels, as brightness, some each
    // channel's own.
    const uint32_t grain = Hash(x, y, 30);
    const int shared = static_cast<int>(grain % 9) - 4;
    const int own[3] = {static_cast<int>((grain >> 8) % 5) - 2,
                        static_cast<int>((grain >> 16) % 5) - 2,
                        static_cast<int>((grain >> 24) % 5) - 2};
    row[0] = Clamp(light + red_shift / 2 + shared + own[0]);
    row[1] = Clamp(light - (red_shift + blue_shift) / 4 + shared + own[1]);
    row[2] = Clamp(light + blue_shift / 2 + shared + own[2]);
    if (channels == 4) row[3] = Clamp((SmoothNoise(x, y, 1024, 40) - 96) * 8);
  }
}

void GradientRow(uint32_t width, uint32_t height, uint32_t y, unsigned channels, uint8_t* row) {
  for (uint32_t x = 0; x < width; ++x, row += channels) {
    row[0] = static_cast<uint8_t>(uint64_t{x} * 255 / (width > 1 ? width - 1 : 1));
    row[1] = static_cast<uint8_t>(uint64_t{y} * 255 / (height > 1 ? height - 1 : 1));
    row[2] = static_cast<uint8_t>((x + y) >> 2);
    if (channels == 4) row[3] = static_cast<uint8_t>(255 - (x ^ y));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5 || argc > 7)
    Fail("usage: make_png WIDTH HEIGHT photo|gradient PATH [rgba|rgb] [plain|interlaced]");
  const unsigned long width = std::strtoul(argv[1], nullptr, 10);
  const unsigned long height = std::strtoul(argv[2], nullptr, 10);
  const std::string pattern = argv[3];
  const std::string colours = argc > 5 ? argv[5] : "rgba";
  const std::string layout = argc > 6 ? argv[6] : "plain";
  if (width == 0 || height == 0 || width > 65535 || height > 65535)
    Fail("width and height go from 1 to 65535");
  if (pattern != "photo" && pattern != "gradient") Fail("pattern is photo or gradient");
  if (colours != "rgba" && colours != "rgb") Fail("colours are rgba or rgb");
  if (layout != "plain" && layout != "interlaced") Fail("layout is plain or interlaced");
  const unsigned channels = colours == "rgba" ? 4 : 3;

  pelorin::testing::PngSpec spec;
  spec.width = static_cast<uint32_t>(width);
  spec.height = static_cast<uint32_t>(height);
  spec.colour_type = channels == 4 ? pelorin::testing::kPngRgba : pelorin::testing::kPngRgb;
  spec.bit_depth = 8;
  spec.interlaced = layout == "interlaced";
  spec.filters = {pelorin::testing::kFilterAdaptive};
  spec.write_level = 6;
  spec.write_strategy = Z_FILTERED;
  // Rows are asked for in the order they are stored: each row once per
  // pass of an interlaced file that holds some of its pixels.
  std::string row(size_t{channels} * width, '\0');
  try {
    pelorin::testing::WritePngFile(argv[4], spec, [&](uint64_t y) {
      auto* pixels = reinterpret_cast<uint8_t*>(row.data());
      if (pattern == "photo") {
        PhotoRow(spec.width, static_cast<uint32_t>(y), channels, pixels);
      } else {
        GradientRow(spec.width, spec.height, static_cast<uint32_t>(y), channels, pixels);
      }
      return row;
    });
  } catch (const std::exception& failure) {
    Fail(failure.what());
  }
  return 0;
}
