// A picture as every format hands it over: bands of decoded rows, each
// encoded into its place in the ICI image.
//
// The call order, the same for every format:
//
//   1. OpenPicture (picture_format.h) makes the source: the file's header
//      has been read and checked, so a file that is refused, corrupt in its
//      header or too short for what it promises fails here, before any
//      output exists.
//   2. Start(band_bytes, encoders), once: the source takes its buffers and
//      says how many rows its bands hold at most (0: no pixels at all).
//   3. NextBand() and EncodeBand(ici), in turn, until NextBand() gives
//      nothing. Each band is a run of whole ICI rows; EncodeBand decodes its
//      pixels, encodes them (RowEncoder, ici/row_encoder.h) and puts their
//      ICI bytes into `ici`. A fault found while decoding (data cut short,
//      corrupt data) is raised there and ends the conversion.
//
// WriteIciImage does 2 and 3. The ICI image's first row is the top of the
// picture, whatever order the rows are stored or decoded in, so that the
// picture is upright on the device; each source gives its bands in the
// order it can decode them. An uncompressed picture stored bottom-up (TGA,
// BMP) is read from its last band, so its ICI image is written front to
// back; run-length data can only be decoded from the front, so such a
// picture is written back to front; an interlaced PNG arrives in seven
// passes, each with some pixels of some rows, and its bands fill in rows
// that earlier passes began. Rows that no band covers stay zeros, which is
// transparent black.
#ifndef PELORIN_FORMATS_PICTURE_SOURCE_H_
#define PELORIN_FORMATS_PICTURE_SOURCE_H_

#include <cstdint>
#include <optional>

#include "ici/ici_encode.h"
#include "ici/ici_writer.h"
#include "platform/byte_file.h"

namespace pelorin {

class PictureSource {
 public:
  virtual ~PictureSource() = default;

  // The picture's width in pixels: an ICI row holds 3 bytes a pixel.
  virtual uint64_t width() const = 0;

  // Gets ready to make bands of whole rows, about `band_bytes` of pixels a
  // band counted at 4 bytes each but at least one row, encoded by
  // `encoders`, and returns the most rows a band will hold (0 for a picture
  // without pixels). Raises EOutOfMemory when its buffers cannot be had.
  virtual uint64_t Start(uint64_t band_bytes, const Encoders& encoders) = 0;

  // The next band, or nothing once the picture is complete. Raises the
  // failure of a picture that turns out short or corrupt.
  virtual std::optional<IciBand> NextBand() = 0;

  // Writes the ICI bytes of the band NextBand() gave last into `ici`, row
  // after row, 3 · width() bytes a row. For a band that fills in, `ici`
  // holds the rows as stored so far, and only the band's own pixels change.
  virtual void EncodeBand(uint8_t* ici) = 0;
};

// Writes the whole ICI image of `source` into `sink`, in bands of about
// `band_bytes` (the program passes kBandBytes), encoded by `encoders`.
// Whatever the source raises (a short or corrupt picture) ends the writing
// where it arose; EOutOfMemory when the band buffers cannot be had.
void WriteIciImage(PictureSource& source, ByteSink& sink, uint64_t band_bytes,
                   const Encoders& encoders);

}  // namespace pelorin

#endif  // PELORIN_FORMATS_PICTURE_SOURCE_H_
