// The TGA source: one TGA file, read at absolute offsets, and made into
// bands of ICI rows. Which files are read, and how, is stated in
// tga_format.h.
#ifndef PELORIN_FORMATS_TGA_TGA_SOURCE_H_
#define PELORIN_FORMATS_TGA_TGA_SOURCE_H_

#include <cstdint>
#include <memory>
#include <optional>

#include "formats/picture_source.h"
#include "formats/tga/tga_format.h"
#include "formats/tga/tga_rle.h"
#include "ici/pixel_form.h"
#include "ici/row_encoder.h"
#include "platform/byte_file.h"

namespace pelorin {

// Its ICI rows are the stored rows last first: an uncompressed file is read
// from its last band, so the ICI image is written front to back; run-length
// encoded data is decoded from the front, so its bands go back to front.
class TgaSource final : public PictureSource {
 public:
  // Reads the header of the TGA in `file`, which must outlive the source:
  // the image size and where and how the pixels are stored. Raises
  // EInOutError "Read beyond end of file" when the file is shorter than 16
  // bytes, or when it does not hold the colour map of a colour-mapped image
  // and, uncompressed, every stored pixel: checked before any work, so that
  // a short file (or a giant header on a tiny one) fails at once. An image
  // without pixels needs nothing beyond the size fields; run-length data is
  // checked as it is decoded. Raises EInvalidGraphic "This TGA variant
  // cannot be converted: ..." when the header names a TGA image type that
  // Pelorin cannot decode, whatever its size.
  explicit TgaSource(ByteSource& file);

  const TgaLayout& layout() const { return layout_; }

  // The colour map of a colour-mapped image, as its indices see it.
  Palette ReadPalette();

  // Reads stored rows `first_row` to `first_row + row_count - 1` of an
  // uncompressed image into `into`, as stored. Raises "Read beyond end of
  // file" when they are not all there.
  void ReadRows(uint32_t first_row, uint32_t row_count, uint8_t* into);

  // A decoder of the run-length encoded pixel data, from the first pixel.
  RunLengthDecoder RunLengthPixels();

  // The picture. Short pixel data and run-length data that ends early raise
  // "Read beyond end of file"; a colour index outside the map raises
  // EInvalidGraphic.
  uint64_t width() const override { return layout_.size.width; }
  uint64_t Start(uint64_t band_bytes, const Encoders& encoders) override;
  std::optional<IciBand> NextBand() override;
  void EncodeBand(uint8_t* ici) override;

 private:
  void ReadHeader();
  void RequireAllPixels();
  void ReadExactly(uint64_t offset, uint8_t* into, uint64_t count);

  ByteSource& file_;
  TgaLayout layout_ = {};

  // The bands: stored rows band_first_ to band_first_ + band_count_ - 1 are
  // the band given last.
  uint32_t band_rows_ = 0;
  uint32_t band_first_ = 0;
  uint32_t band_count_ = 0;
  // Where a band's stored rows go before they are encoded.
  uint64_t stored_row_bytes_ = 0;
  std::unique_ptr<uint8_t[]> stored_;
  std::unique_ptr<Palette> palette_;
  std::unique_ptr<RowEncoder> encoder_;
  std::optional<RunLengthDecoder> run_length_;
};

// The number of bytes from the start of the file to the end of the stored
// pixels of an uncompressed image.
uint64_t TgaFileSizeFor(const TgaLayout& layout);

}  // namespace pelorin

#endif  // PELORIN_FORMATS_TGA_TGA_SOURCE_H_
