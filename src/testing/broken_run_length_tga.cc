/*
 * Builds a run-length TGA claiming a 65535 x 65535 image, holding only enough identical three-byte
 * pixels to fill the first band that LayOutBands gives for that size.
 */
#include "testing/broken_run_length_tga.h"

#include <cstdint>

#include "image/ici_image.h"
#include "testing/tga_fixture.h"

namespace pelorin::testing {

std::string BrokenGiantRunLengthTga() {
  const ImageSize size = {65535, 65535};
  const uint64_t first_band_pixels = uint64_t{size.width} * LayOutBands(size, kBandBytes).band_rows;
  std::string pixels;
  for (uint64_t pixel = 0; pixel < first_band_pixels; ++pixel) pixels += "\x10\x20\x30";
  return MakeTgaFile(VariantFields(10, 24, size.width, size.height), "",
                     RunLengthPackets(pixels, 3));
}

}  // namespace pelorin::testing
