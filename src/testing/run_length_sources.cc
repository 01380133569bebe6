/*
 * Builds run-length encoded TGA files in memory from seeded random bytes, one maker for each kind,
 * and lists them by name in a table that is built once. A test calls an entry's function to make
 * its file, so no file is built until then. The giant broken file repeats a single 24-bit colour
 * over the first band's pixels, which RunLengthPackets turns into 128-pixel run packets of 4 bytes
 * each.
 */
#include "testing/run_length_sources.h"

#include <cstdint>

#include "ici/ici_writer.h"
#include "testing/tga_fixture.h"

namespace pelorin::testing {

namespace {

std::string TrueColour32() {
  // Image type 10 with 32-bit pixels: random pixels seldom repeat, so this comes out as almost all
  // raw packets.
  return MakeTgaFile(VariantFields(10, 32, 700, 400), "",
                     RunLengthPackets(RandomBytes(size_t{4} * 700 * 400, 21), 4));
}

// Long runs of one colour, which cross rows and bands.
std::string TrueColour24InRuns() {
  const size_t pixels = size_t{1000} * 700;
  // Each colour covers 300 consecutive pixels, so runs cross the 1000-pixel rows. 700000 / 300 + 1
  // = 2334 colours cover every pixel, and pixel 699999 uses colour 2333. RunLengthPackets splits a
  // 300-pixel stretch into runs of 128, 128 and 44 when its neighbours differ.
  const std::string colours = RandomBytes(3 * (pixels / 300 + 1), 22);
  std::string stored;
  for (size_t pixel = 0; pixel < pixels; ++pixel) stored += colours.substr(3 * (pixel / 300), 3);
  return MakeTgaFile(VariantFields(10, 24, 1000, 700), "", RunLengthPackets(stored, 3));
}

std::string GreyWithAlpha() {
  return MakeTgaFile(VariantFields(11, 16, 999, 600), "",
                     RunLengthPackets(RandomBytes(size_t{2} * 999 * 600, 23), 2));
}

std::string ColourMapped() {
  TgaFields fields = MappedFields(600, 500, 40, 16);
  // Type 9 is the run-length form of the colour-mapped type 1 that MappedFields sets.
  fields.image_type = 9;
  std::string indices = RandomBytes(size_t{600} * 500, 24);
  // Reducing each random byte mod 40 keeps every index inside the 40-entry map, whose 16-bit
  // entries take 2 × 40 bytes.
  for (char& index : indices) index = static_cast<char>(static_cast<uint8_t>(index) % 40);
  return MakeTgaFile(fields, RandomBytes(size_t{2} * 40, 25), RunLengthPackets(indices, 1));
}

}  // namespace

const std::vector<RunLengthSource>& RunLengthSources() {
  // A function-local static: built on the first call and then returned to every caller.
  static const std::vector<RunLengthSource> sources = {
      {"TrueColour32", TrueColour32},
      {"TrueColour24InRuns", TrueColour24InRuns},
      {"GreyWithAlpha", GreyWithAlpha},
      {"ColourMapped", ColourMapped},
  };
  return sources;
}

std::string BrokenGiantRunLengthTga() {
  constexpr uint16_t kSide = 65535;
  const uint64_t first_band_pixels = uint64_t{kSide} * RowsPerBand(kSide, kSide, kBandBytes);
  std::string pixels;
  // One colour repeated throughout, so the packets are full 128-pixel runs of 4 bytes each. That
  // is 1/96 of the 384 bytes those pixels would take stored plainly.
  for (uint64_t pixel = 0; pixel < first_band_pixels; ++pixel) pixels += "\x10\x20\x30";
  return MakeTgaFile(VariantFields(10, 24, kSide, kSide), "", RunLengthPackets(pixels, 3));
}

}  // namespace pelorin::testing
