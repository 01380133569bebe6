// The BMP source: one BMP file, read by Pelorin itself (bmp_format.h states
// which files, and how), and made into bands of ICI rows.
//
// Uncompressed rows are read a band at a time from wherever the top of the
// picture is stored, so the ICI image is written front to back: from the
// last stored row back for a bottom-up file, from the first on for a
// top-down one. Run-length data is decoded from the front, which is the
// bottom of the picture, so its ICI image is written back to front; once
// its end of bitmap is read, the rows above are left as they are, zeros:
// transparent black.
//
// A 32-bit file without masks is taken as opaque until a pixel's fourth
// byte is not 0. From that band on the fourth byte is alpha, and the bands
// converted before it, every fourth byte of which was 0, are converted once
// more, now transparent: a file with alpha shows it in its first bands, as
// a rule, so deciding costs a look at each pixel and nothing else.
#ifndef PELORIN_FORMATS_BMP_BMP_SOURCE_H_
#define PELORIN_FORMATS_BMP_BMP_SOURCE_H_

#include <cstdint>
#include <memory>
#include <optional>

#include "formats/bmp/bmp_format.h"
#include "formats/bmp/bmp_rle.h"
#include "formats/picture_source.h"
#include "ici/pixel_form.h"
#include "ici/row_encoder.h"
#include "platform/byte_file.h"

namespace pelorin {

class BmpSource final : public PictureSource {
 public:
  // Reads and checks the headers of the BMP in `file`, which must outlive
  // the source (bmp_format.h says what fails).
  explicit BmpSource(ByteSource& file);

  const BmpLayout& layout() const { return layout_; }

  uint64_t width() const override { return layout_.width; }
  uint64_t Start(uint64_t band_bytes, const Encoders& encoders) override;
  std::optional<IciBand> NextBand() override;
  void EncodeBand(uint8_t* ici) override;

 private:
  Palette ReadPalette();
  // Reads the stored rows of ICI rows band_ into stored_, the band's first
  // ICI row first.
  void ReadBand();
  // Whether a pixel of the band in stored_ has a fourth byte other than 0.
  bool BandHasAlpha() const;

  ByteSource& file_;
  BmpLayout layout_;

  uint64_t band_rows_ = 0;
  IciBand band_ = {};
  // The next ICI row to convert; for run-length data, counted from the
  // bottom.
  uint64_t next_row_ = 0;
  // 32 bits without masks: whether the fourth byte is alpha, and the rows
  // converted as opaque before that was found, still to convert again.
  bool alpha_ = false;
  uint64_t again_next_ = 0;
  uint64_t again_end_ = 0;

  std::unique_ptr<Palette> palette_;
  std::unique_ptr<uint8_t[]> stored_;
  uint64_t stored_row_bytes_ = 0;
  std::unique_ptr<RowEncoder> encoder_;
  // 32 bits without masks: the encoder once the fourth byte is alpha.
  std::unique_ptr<RowEncoder> alpha_encoder_;
  std::unique_ptr<BmpRunLengthDecoder> run_length_;
};

}  // namespace pelorin

#endif  // PELORIN_FORMATS_BMP_BMP_SOURCE_H_
