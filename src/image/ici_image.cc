#include "image/ici_image.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "platform/failure.h"

namespace pelorin {

BandLayout LayOutBands(ImageSize size, uint64_t band_bytes) {
  // At most 65535 rows a band.
  return BandLayout{size, static_cast<uint32_t>(RowsPerBand(size.width, size.height, band_bytes))};
}

void WriteIciImage(PictureSource& source, ByteSink& sink, uint64_t band_bytes,
                   const EncoderPath& encoder) {
  const uint64_t band_rows = source.Start(band_bytes, encoder);
  const uint64_t row_bytes = kIciBytesPerPixel * source.width();
  if (band_rows == 0 || row_bytes == 0) return;
  // A band is at least one row, which may be wider than any band_bytes.
  if (band_rows > SIZE_MAX / row_bytes) throw EOutOfMemory();
  const size_t buffer_bytes = static_cast<size_t>(row_bytes * band_rows);
  std::unique_ptr<uint8_t[]> ici(new (std::nothrow) uint8_t[buffer_bytes]);
  if (!ici) throw EOutOfMemory();

  while (std::optional<IciBand> band = source.NextBand()) {
    const uint64_t offset = row_bytes * band->first_row;
    const size_t bytes = static_cast<size_t>(row_bytes * band->rows);
    if (band->fills_in) {
      // What earlier bands stored there; past the end of the file so far,
      // nothing yet.
      const size_t stored = sink.ReadAt(offset, ici.get(), bytes);
      std::memset(ici.get() + stored, 0, bytes - stored);
    }
    source.EncodeBand(ici.get());
    sink.WriteAt(offset, ici.get(), bytes);
  }
}

}  // namespace pelorin
