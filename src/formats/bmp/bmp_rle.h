// BMP run-length data (RLE8, RLE4), decoded as a stream from its start into
// rows of 8-bit blue, green, red and alpha. The commands are stated in
// bmp_format.h.
#ifndef PELORIN_FORMATS_BMP_BMP_RLE_H_
#define PELORIN_FORMATS_BMP_BMP_RLE_H_

#include <cstdint>

#include "formats/bmp/bmp_format.h"
#include "formats/forward_reader.h"
#include "ici/pixel_form.h"
#include "platform/byte_file.h"

namespace pelorin {

class BmpRunLengthDecoder {
 public:
  // Decodes the data of `layout` in `file`; `file` and `palette` (whose
  // every index is mapped) must outlive the decoder. Raises EOutOfMemory
  // when its read buffer cannot be had.
  BmpRunLengthDecoder(ByteSource& file, const BmpLayout& layout, const Palette& palette);

  // Decodes the next `rows` stored rows into `bgra`, 4 bytes a pixel, row
  // after row in stored order: from the bottom of the picture up. Pixels the
  // data does not set are transparent black. With the last row, the data is
  // read on to its end of bitmap. Raises "Read beyond end of file" when the
  // data ends before its end of bitmap, EInvalidGraphic for a run or a delta
  // that leaves the picture.
  void DecodeRows(uint64_t rows, uint8_t* bgra);

  // Whether the end of bitmap has been read: the rows after it are
  // transparent black, and nothing more is read.
  bool ended() const { return ended_; }

 private:
  // Raises the failure of a run of `count` pixels from the current place
  // that would leave the picture: checked as soon as its command is read.
  void CheckRun(uint64_t count) const;
  // Sets `count` pixels from the current place on, pixel i to index
  // `index_of(i)`, in the band of rows that starts at `band_first`.
  template <typename IndexOf>
  void Run(uint64_t count, IndexOf index_of, uint64_t band_first, uint8_t* bgra);

  // The longest command: an absolute run of 255 indices and its padding.
  static constexpr size_t kLongestTake = 256;

  ForwardReader data_;
  const BmpLayout& layout_;
  const Palette& palette_;
  const uint64_t padded_width_;
  // Where the next pixel goes: a stored row, counted from the bottom, and a
  // column.
  uint64_t row_ = 0;
  uint64_t column_ = 0;
  uint64_t rows_decoded_ = 0;
  bool ended_ = false;
};

}  // namespace pelorin

#endif  // PELORIN_FORMATS_BMP_BMP_RLE_H_
