/*
 * Drives a PictureSource through Start, then NextBand and EncodeBand in turn, into an IciWriter on
 * the sink.
 */
#include "formats/picture_source.h"

namespace pelorin {

void WriteIciImage(PictureSource& source, ByteSink& sink, uint64_t band_bytes,
                   const Encoders& encoders) {
  const uint64_t band_rows = source.Start(band_bytes, encoders);
  // A picture without pixels writes nothing: no IciWriter is made.
  if (band_rows == 0 || source.width() == 0) return;
  IciWriter writer(sink, source.width(), band_rows);
  while (std::optional<IciBand> band = source.NextBand()) {
    source.EncodeBand(writer.Begin(*band));
    writer.Write();
  }
}

}  // namespace pelorin
