#include "ici/ici_writer.h"

#include <cstring>

#include "ici/buffer.h"
#include "ici/ici_encode.h"

namespace pelorin {

IciWriter::IciWriter(ByteSink& sink, uint64_t width, uint64_t band_rows)
    : sink_(sink),
      row_bytes_(BytesFor(width, kIciBytesPerPixel)),
      // A band is at least one row, which may be wider than any band_bytes.
      band_(AllocateBuffer(BytesFor(band_rows, row_bytes_))) {}

uint8_t* IciWriter::Begin(const IciBand& band) {
  begun_ = band;
  if (band.fills_in) {
    // What earlier bands stored there; past the end of the file so far,
    // nothing yet.
    const size_t bytes = static_cast<size_t>(row_bytes_ * band.rows);
    const size_t stored = sink_.ReadAt(row_bytes_ * band.first_row, band_.get(), bytes);
    std::memset(band_.get() + stored, 0, bytes - stored);
  }
  return band_.get();
}

void IciWriter::Write() {
  sink_.WriteAt(row_bytes_ * begun_.first_row, band_.get(),
                static_cast<size_t>(row_bytes_ * begun_.rows));
}

}  // namespace pelorin
