// A picture as the ICI writer sees it, whatever format it came in: bands of
// ICI rows, each with its place in the ICI image.
//
// Each format hands out its rows in the order it can decode them. A TGA
// stored without compression is read from its last band, so its ICI image
// is written front to back; a run-length encoded one can only be decoded
// from the front, so it is written back to front; a PNG is written front to
// back. An interlaced PNG arrives in seven passes, each with some pixels of
// some rows: its bands fill in rows that earlier passes began.
#ifndef PELORIN_IMAGE_PICTURE_SOURCE_H_
#define PELORIN_IMAGE_PICTURE_SOURCE_H_

#include <algorithm>
#include <cstdint>
#include <optional>

#include "image/ici_encode.h"

namespace pelorin {

// Rows of the ICI image that a source makes next.
struct IciBand {
  uint64_t first_row;  // counted from the top of the ICI image
  uint64_t rows;
  // Whether the band sets only some pixels of its rows: the rest are what
  // is stored there already, zeros where nothing has been written yet.
  bool fills_in;
};

// How many rows of `width` pixels a band of `band_bytes` holds, counted at
// 4 bytes a pixel: as many whole rows as fit, at least one, at most
// `height`.
inline uint64_t RowsPerBand(uint64_t width, uint64_t height, uint64_t band_bytes) {
  const uint64_t row_bytes = 4 * width;
  if (row_bytes == 0) return height;
  return std::min(height, std::max<uint64_t>(1, band_bytes / row_bytes));
}

class PictureSource {
 public:
  virtual ~PictureSource() = default;

  // The picture's width in pixels: an ICI row holds 3 bytes a pixel.
  virtual uint64_t width() const = 0;

  // Gets ready to make bands of whole rows, about `band_bytes` of pixels a
  // band counted at 4 bytes each but at least one row, encoded by
  // `encoder`, and returns the most rows a band will hold (0 for a picture
  // without pixels). Raises EOutOfMemory when its buffers cannot be had.
  virtual uint64_t Start(uint64_t band_bytes, const EncoderPath& encoder) = 0;

  // The next band, or nothing once the picture is complete. Raises the
  // failure of a picture that turns out short or corrupt.
  virtual std::optional<IciBand> NextBand() = 0;

  // Writes the ICI bytes of the band NextBand() gave last into `ici`, row
  // after row, 3 · width() bytes a row. For a band that fills in, `ici`
  // holds the rows as stored so far, and only the band's own pixels change.
  virtual void EncodeBand(uint8_t* ici) = 0;
};

}  // namespace pelorin

#endif  // PELORIN_IMAGE_PICTURE_SOURCE_H_
