/*
 * Turns a band's stored TGA rows into ICI rows in reverse order. Rows of 32-bit and 24-bit pixels
 * go straight to the chosen encoder. Any other kind is widened to 4-byte pixels in pieces of
 * kWideningPixels through one reused buffer, then encoded.
 */
#include "image/tga_band_encoder.h"

#include <algorithm>
#include <new>

#include "platform/failure.h"

namespace pelorin {

namespace {

std::unique_ptr<uint8_t[]> AllocateBuffer(uint64_t bytes) {
  uint8_t* buffer = new (std::nothrow) uint8_t[bytes];
  // Failure surfaces as the program's EOutOfMemory rather than std::bad_alloc.
  if (buffer == nullptr) throw EOutOfMemory();
  return std::unique_ptr<uint8_t[]>(buffer);
}

// Widening goes this many pixels at a time, so that the widened pixels are
// still in the core's nearest cache when they are encoded.
constexpr size_t kWideningPixels = 2048;
static_assert(kWideningPixels % 8 == 0, "a piece of 1-bit pixels starts on a whole byte");

}  // namespace

// Only kinds other than 32-bit and 24-bit get the widening buffer; stored_row_bytes_ relies on
// kind_ and width_ being declared, and so initialised, before it.
TgaBandEncoder::TgaBandEncoder(const TgaLayout& layout, uint32_t band_rows,
                               const ColourTable* table, const EncoderPath& encoder)
    : kind_(layout.pixel_kind),
      width_(layout.size.width),
      stored_row_bytes_(StoredRowBytes(kind_, width_)),
      table_(table),
      encoder_(encoder),
      stored_(AllocateBuffer(stored_row_bytes_ * band_rows)),
      widened_(kind_ == TgaPixelKind::kBgra32 || kind_ == TgaPixelKind::kBgr24
                   ? nullptr
                   : AllocateBuffer(4 * kWideningPixels)) {}

void TgaBandEncoder::Encode(uint32_t rows, uint8_t* ici) {
  for (uint32_t row = 0; row < rows; ++row) {
    // With 3 rows, ICI row 0 comes from stored row 2.
    const uint8_t* stored_row = stored_.get() + stored_row_bytes_ * (rows - 1 - row);
    uint8_t* ici_row = ici + kIciBytesPerPixel * width_ * row;
    if (kind_ == TgaPixelKind::kBgra32) {
      encoder_.encode(stored_row, width_, ici_row);
      continue;
    }
    if (kind_ == TgaPixelKind::kBgr24) {
      encoder_.encode_bgr(stored_row, width_, ici_row);
      continue;
    }
    // A row 5000 wide goes in pieces of 2048, 2048 and 904; for 1-bit pixels each piece starts on
    // a whole byte because done is a multiple of 2048.
    for (size_t done = 0; done < width_; done += kWideningPixels) {
      size_t count = std::min<size_t>(kWideningPixels, width_ - done);
      WidenToBgra(kind_, stored_row + StoredRowBytes(kind_, done), count, widened_.get(), table_);
      encoder_.encode(widened_.get(), count, ici_row + kIciBytesPerPixel * done);
    }
  }
}

}  // namespace pelorin
