// An ICI image written in bands of whole rows, each at its place in the
// file, in whatever order the rows come: a picture decoded from its last
// row is written back to front, an interlaced one pass over pass. Only a
// band's worth of ICI bytes is ever held, so memory stays flat whatever
// the image size. The format itself is stated in ici_encode.h.
#ifndef PELORIN_ICI_ICI_WRITER_H_
#define PELORIN_ICI_ICI_WRITER_H_

#include <algorithm>
#include <cstdint>
#include <memory>

#include "platform/byte_file.h"

namespace pelorin {

// About this much of a picture is decoded at a time, counted at 4 bytes a
// pixel: large enough that system calls cost little, small enough that a
// band and its encoding stay in the core's cache. Measured on 256 MiB
// images, 256 KiB to 1 MiB did equally well.
constexpr uint64_t kBandBytes = uint64_t{512} << 10;

// How many rows of `width` pixels a band of `band_bytes` holds, counted at
// 4 bytes a pixel: as many whole rows as fit, at least one, at most
// `height`.
inline uint64_t RowsPerBand(uint64_t width, uint64_t height, uint64_t band_bytes) {
  const uint64_t row_bytes = 4 * width;
  if (row_bytes == 0) return height;
  return std::min(height, std::max<uint64_t>(1, band_bytes / row_bytes));
}

// Rows of the ICI image that are written together.
struct IciBand {
  uint64_t first_row;  // counted from the top of the ICI image
  uint64_t rows;
  // Whether the band sets only some pixels of its rows: the rest are what
  // is stored there already, zeros where nothing has been written yet.
  bool fills_in;
};

class IciWriter {
 public:
  // Writes rows of `width` pixels into `sink`, in bands of at most
  // `band_rows` rows. Raises EOutOfMemory when a band's buffer cannot be had.
  IciWriter(ByteSink& sink, uint64_t width, uint64_t band_rows);

  // The ICI bytes of `band`, row after row, 3 · width bytes a row, to be
  // filled in and then written by Write(). For a band that fills in they
  // hold what is stored there already.
  uint8_t* Begin(const IciBand& band);

  // Writes the band begun last at its place. Raises EWriteError when it
  // cannot be stored.
  void Write();

 private:
  ByteSink& sink_;
  const uint64_t row_bytes_;
  std::unique_ptr<uint8_t[]> band_;
  IciBand begun_ = {};
};

}  // namespace pelorin

#endif  // PELORIN_ICI_ICI_WRITER_H_
