// Bands of stored TGA rows turned into ICI bytes, with buffers allocated
// once and reused: fresh memory costs more than the encoding.
#ifndef PELORIN_IMAGE_TGA_BAND_ENCODER_H_
#define PELORIN_IMAGE_TGA_BAND_ENCODER_H_

#include <cstdint>
#include <memory>

#include "image/ici_encode.h"
#include "image/tga_format.h"
#include "image/tga_pixels.h"

namespace pelorin {

class TgaBandEncoder {
 public:
  // For bands of up to `band_rows` rows of `layout`; `table` is needed for
  // colour-mapped pixels and must outlive the encoder. Raises EOutOfMemory
  // when the buffers cannot be had.
  TgaBandEncoder(const TgaLayout& layout, uint32_t band_rows, const ColourTable* table,
                 const EncoderPath& encoder);

  // Where the stored rows of the next band go.
  uint8_t* stored() { return stored_.get(); }

  // Encodes the `rows` stored rows of the band into `ici`, the last first.
  // An index outside the colour map raises EInvalidGraphic (WidenToBgra).
  void Encode(uint32_t rows, uint8_t* ici);

 private:
  const TgaPixelKind kind_;
  const uint64_t width_;
  const uint64_t stored_row_bytes_;
  const ColourTable* table_;
  const EncoderPath& encoder_;
  std::unique_ptr<uint8_t[]> stored_;
  std::unique_ptr<uint8_t[]> widened_;
};

}  // namespace pelorin

#endif  // PELORIN_IMAGE_TGA_BAND_ENCODER_H_
