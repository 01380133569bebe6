#include "png_frame.h"

#include <cstdint>

#include "testing/png_fixture.h"

namespace pelorin::fuzzing {

namespace {

// Every colour type and bit depth PNG allows.
struct Kind {
  uint8_t colour_type, bit_depth;
};
constexpr Kind kKinds[] = {{0, 1}, {0, 2}, {0, 4}, {0, 8}, {0, 16}, {2, 8}, {2, 16}, {3, 1},
                           {3, 2}, {3, 4}, {3, 8}, {4, 8}, {4, 16}, {6, 8}, {6, 16}};
constexpr unsigned kKindCount = sizeof kKinds / sizeof kKinds[0];

uint32_t Big32(std::string_view bytes, size_t at) {
  return static_cast<uint32_t>(
      static_cast<uint8_t>(bytes[at]) << 24 | static_cast<uint8_t>(bytes[at + 1]) << 16 |
      static_cast<uint8_t>(bytes[at + 2]) << 8 | static_cast<uint8_t>(bytes[at + 3]));
}

// IHDR's 13 bytes: `width` and `height` as given, the kind and interlacing
// as `choice` picks.
std::string HeaderData(uint32_t width, uint32_t height, unsigned choice) {
  const Kind& kind = kKinds[choice % kKindCount];
  return testing::IhdrData(width, height, kind.bit_depth, kind.colour_type,
                           choice / kKindCount % 2 == 1);
}

}  // namespace

std::string MendPng(std::string_view input, unsigned choice) {
  const std::string_view signature = testing::kPngFileSignature;
  if (input.substr(0, 8) == signature) input.remove_prefix(8);
  std::string png(signature);
  const bool starts_with_header =
      input.size() >= 12 + 13 && Big32(input, 0) == 13 && input.substr(4, 4) == "IHDR";
  if (starts_with_header) {
    // The fuzzer's size, the chosen kind.
    png += testing::PngChunk("IHDR", HeaderData(Big32(input, 8), Big32(input, 12), choice));
    input.remove_prefix(12 + 13);
  } else {
    png += testing::PngChunk("IHDR", HeaderData(1 + choice % 7, 1 + choice % 5, choice));
  }
  // Each chunk the input holds whole gets its right checksum; a chunk cut
  // short stays as it is, and so does everything after it.
  while (input.size() >= 12) {
    const uint64_t length = Big32(input, 0);
    if (length > input.size() - 12) break;
    png += testing::PngChunk(input.substr(4, 4), input.substr(8, length));
    input.remove_prefix(12 + length);
  }
  png += input;
  return png;
}

std::string WrapPng(std::string_view input, unsigned choice) {
  const Kind& kind = kKinds[choice % kKindCount];
  auto take = [&input](size_t count) {
    std::string_view taken = input.substr(0, count);
    input.remove_prefix(taken.size());
    return taken;
  };
  std::string_view size = take(2);
  const uint32_t width = 1 + (size.empty() ? 0 : static_cast<uint8_t>(size[0]) % 40);
  const uint32_t height = 1 + (size.size() < 2 ? 0 : static_cast<uint8_t>(size[1]) % 40);
  std::string png = testing::kPngFileSignature;
  png += testing::PngChunk("IHDR", HeaderData(width, height, choice));
  const bool with_extra = choice / (2 * kKindCount) % 2 == 1;
  if (kind.colour_type == 3) {
    // Up to 256 entries, fewer than the indices can reach when the input
    // says so, and then some of their alphas.
    std::string_view count = take(1);
    const size_t entries = 1 + (count.empty() ? 0 : static_cast<uint8_t>(count[0]));
    png += testing::PngChunk("PLTE", take(3 * entries));
    if (with_extra) png += testing::PngChunk("tRNS", take(entries / 2));
  } else if (with_extra && (kind.colour_type == 0 || kind.colour_type == 2)) {
    png += testing::PngChunk("tRNS", take(kind.colour_type == 0 ? 2 : 6));
  }
  png += testing::PngChunk("IDAT", testing::ZlibStream(input));
  png += testing::PngChunk("IEND", "");
  return png;
}

}  // namespace pelorin::fuzzing
