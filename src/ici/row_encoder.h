// The one step from decoded pixels to ICI bytes: every format hands its
// rows over in a PixelForm (pixel_form.h), and this widens them to 8-bit
// blue, green, red and alpha where the encoder cannot take them as they are,
// then encodes them.
#ifndef PELORIN_ICI_ROW_ENCODER_H_
#define PELORIN_ICI_ROW_ENCODER_H_

#include <cstddef>
#include <cstdint>
#include <memory>

#include "ici/ici_encode.h"
#include "ici/pixel_form.h"

namespace pelorin {

class PixelWidening;

// Widens the `count` pixels of `form` that start on a whole byte at
// `stored` into 4 bytes each at `bgra`: blue, green, red and alpha, as
// pixel_form.h states. The plain way, for what needs no speed (a palette's
// entries, tests); RowEncoder widens in pieces and encodes.
void WidenPixels(const PixelForm& form, const uint8_t* stored, uint64_t count, uint8_t* bgra);

class RowEncoder {
 public:
  // Encodes pixels of `form` with `encoders`. Raises EOutOfMemory when its
  // buffer cannot be had.
  RowEncoder(const PixelForm& form, const Encoders& encoders);
  ~RowEncoder();
  RowEncoder(const RowEncoder&) = delete;
  RowEncoder& operator=(const RowEncoder&) = delete;

  const PixelForm& form() const { return form_; }

  // Encodes the `count` pixels that start on a whole byte at `stored` into
  // 3 · count bytes at `ici`. An index that names no palette entry raises
  // EInvalidGraphic with the palette's `unmapped_failure`.
  void Encode(const uint8_t* stored, uint64_t count, uint8_t* ici);

 private:
  const PixelForm form_;
  const Encoders& encoders_;
  // For the forms the encoders do not take as they are: where a piece of
  // pixels is widened, and how.
  std::unique_ptr<uint8_t[]> widened_;
  std::unique_ptr<PixelWidening> widening_;
};

}  // namespace pelorin

#endif  // PELORIN_ICI_ROW_ENCODER_H_
