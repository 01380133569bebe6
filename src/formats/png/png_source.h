// The PNG source: one PNG file, decoded by libspng as a stream, row by row,
// and made into bands of ICI rows. What its pixels become is stated in
// png_pixels.h.
//
// A PNG stores its rows top first, and the ICI image holds them in that
// order: the picture upright on the device, the same ICI that a bottom-up
// TGA of the same picture gives. An interlaced (Adam7) picture arrives in
// seven passes of partial rows; each row is put together in the output
// itself, one pass after another, so the picture is never held.
//
// Failures:
//   - a file that ends before its IEND chunk: EInOutError "Read beyond end
//     of file", as a short TGA. The whole file is read to IEND before the
//     last band is given, so that a checksum after the last row counts too.
//     So does a file too small to hold even one of the rows its header
//     claims (deflate packs at most about 1032 bytes into one), before any
//     memory is taken for them;
//   - a corrupt file (a critical chunk's checksum, deflate data, header
//     fields PNG does not allow, missing or unknown critical chunks, image
//     data that ends before the last row): EInvalidGraphic "Corrupt PNG
//     image: " and what is wrong. An ancillary chunk that is broken is
//     dropped, as PNG allows;
//   - memory for a row's buffers that cannot be had: EOutOfMemory.
// Text, colour profiles and Exif data are never read into memory, so a
// file's metadata, however large, changes nothing.
#ifndef PELORIN_FORMATS_PNG_PNG_SOURCE_H_
#define PELORIN_FORMATS_PNG_PNG_SOURCE_H_

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>

#include "formats/picture_source.h"
#include "formats/png/png_pixels.h"
#include "ici/pixel_form.h"
#include "ici/row_encoder.h"
#include "platform/byte_file.h"

struct spng_ctx;

namespace pelorin {

// The eight bytes every PNG file starts with.
constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// The most memory libspng may give to the ancillary chunks it keeps, and
// to any one of them. The large ones never reach it (see png_source.cc);
// this only bounds what is left, should a chunk get past.
constexpr uint64_t kPngChunkMemory = uint64_t{6} << 20;
constexpr uint64_t kPngLargestChunk = uint64_t{4} << 20;

class PngSource final : public PictureSource {
 public:
  // Reads the signature and the header of the PNG in `file`, which must
  // outlive the source.
  explicit PngSource(ByteSource& file);
  ~PngSource() override;
  PngSource(const PngSource&) = delete;
  PngSource& operator=(const PngSource&) = delete;

  uint64_t width() const override { return width_; }
  uint64_t height() const { return height_; }
  bool interlaced() const { return interlaced_; }

  uint64_t Start(uint64_t band_bytes, const Encoders& encoders) override;
  std::optional<IciBand> NextBand() override;
  void EncodeBand(uint8_t* ici) override;

 private:
  class Stream;
  struct ContextDeleter {
    void operator()(spng_ctx* context) const;
  };

  // Raises the failure that libspng's `status` stands for; returns when it
  // is success.
  void Check(int status);
  // Decodes the next stored row, or pass row, into raw_.
  void DecodeScanline(uint64_t bytes);

  std::unique_ptr<Stream> stream_;
  std::unique_ptr<spng_ctx, ContextDeleter> context_;
  uint64_t width_ = 0;
  uint64_t height_ = 0;
  bool interlaced_ = false;

  PngColourType colour_type_ = PngColourType::kGrey;
  PixelForm form_;
  std::unique_ptr<Palette> palette_;
  std::unique_ptr<RowEncoder> encoder_;
  uint64_t band_rows_ = 0;
  std::unique_ptr<uint8_t[]> raw_;
  // Interlaced pictures: one pass row's ICI pixels, before they go to their
  // places in the row.
  std::unique_ptr<uint8_t[]> pass_ici_;

  // What comes next: the first row of a plain picture's next band; the
  // number of scanlines of an interlaced picture still to come.
  uint64_t next_row_ = 0;
  uint64_t scanlines_left_ = 0;
  IciBand band_ = {};
  int band_pass_ = 0;
  bool finished_ = false;
};

}  // namespace pelorin

#endif  // PELORIN_FORMATS_PNG_PNG_SOURCE_H_
