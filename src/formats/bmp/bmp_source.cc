#include "formats/bmp/bmp_source.h"

#include <algorithm>
#include <cstring>

#include "ici/buffer.h"
#include "platform/failure.h"

namespace pelorin {

namespace {

// The form in which rows of `layout` are encoded: run-length data is decoded
// to blue, green, red and alpha; 32-bit pixels without masks are opaque
// until their fourth byte says otherwise.
PixelForm FormOf(const BmpLayout& layout, const Palette* palette) {
  PixelForm form;
  if (layout.compression == BmpCompression::kRle8 || layout.compression == BmpCompression::kRle4)
    return form;  // kBgra
  if (layout.bits <= 8) {
    form.layout = PixelLayout::kIndex;
    form.bits = static_cast<uint8_t>(layout.bits);
    form.palette = palette;
    return form;
  }
  if (layout.bits == 24) {
    form.layout = PixelLayout::kBgr;
    return form;
  }
  // Blue, green, red and alpha a byte each, in that order, are what the
  // encoders take as they are.
  const ChannelMasks& masks = layout.masks;
  const bool bytes_in_order = layout.bits == 32 && masks.blue == 0x000000FF &&
                              masks.green == 0x0000FF00 && masks.red == 0x00FF0000;
  if (bytes_in_order && (masks.alpha == 0xFF000000 || masks.alpha == 0)) {
    form.layout =
        masks.alpha == 0 || layout.fourth_byte_decides ? PixelLayout::kBgrx : PixelLayout::kBgra;
    return form;
  }
  form.layout = PixelLayout::kWord;
  form.bits = static_cast<uint8_t>(layout.bits);
  form.masks = masks;
  return form;
}

}  // namespace

BmpSource::BmpSource(ByteSource& file) : file_(file) {
  uint8_t headers[kBmpLongestHeaders];
  const uint64_t file_size = file_.Size();
  const size_t length =
      file_.ReadAt(0, headers, static_cast<size_t>(std::min<uint64_t>(file_size, sizeof headers)));
  layout_ = ReadBmpLayout(headers, length, file_size);
}

Palette BmpSource::ReadPalette() {
  // At most 256 entries of 4 bytes, checked to be in the file.
  uint8_t entries[256 * 4];
  const size_t bytes = size_t{layout_.palette_entries} * layout_.palette_entry_bytes;
  if (file_.ReadAt(layout_.palette_offset, entries, bytes) != bytes)
    throw EInOutError(kReadBeyondEndOfFile);
  Palette palette;
  std::fill(std::begin(palette.mapped), std::end(palette.mapped), true);
  for (uint32_t index = 0; index < 256; ++index) {
    uint8_t* pixel = palette.bgra[index];
    if (index < layout_.palette_entries)
      std::memcpy(pixel, entries + size_t{index} * layout_.palette_entry_bytes, 3);
    pixel[3] = 0xFF;  // past the end: opaque black
  }
  return palette;
}

uint64_t BmpSource::Start(uint64_t band_bytes, const Encoders& encoders) {
  band_rows_ = RowsPerBand(layout_.width, layout_.height, band_bytes);
  if (layout_.bits <= 8) palette_ = std::make_unique<Palette>(ReadPalette());
  const PixelForm form = FormOf(layout_, palette_.get());
  encoder_ = std::make_unique<RowEncoder>(form, encoders);
  if (layout_.compression == BmpCompression::kRle8 ||
      layout_.compression == BmpCompression::kRle4) {
    // Decoded to blue, green, red and alpha.
    run_length_ = std::make_unique<BmpRunLengthDecoder>(file_, layout_, *palette_);
    stored_row_bytes_ = BytesFor(layout_.width, 4);
  } else {
    stored_row_bytes_ = layout_.row_bytes;
  }
  if (layout_.fourth_byte_decides) {
    PixelForm with_alpha = form;
    with_alpha.layout = PixelLayout::kBgra;
    alpha_encoder_ = std::make_unique<RowEncoder>(with_alpha, encoders);
  }
  stored_ = AllocateBuffer(BytesFor(stored_row_bytes_, band_rows_));
  return band_rows_;
}

std::optional<IciBand> BmpSource::NextBand() {
  const uint64_t height = layout_.height;
  if (again_next_ < again_end_) {
    const uint64_t rows = std::min(band_rows_, again_end_ - again_next_);
    band_ = IciBand{again_next_, rows, false};
    again_next_ += rows;
    return band_;
  }
  if (next_row_ == height || (run_length_ && run_length_->ended())) return std::nullopt;
  const uint64_t rows = std::min(band_rows_, height - next_row_);
  // Run-length rows count from the bottom: their ICI rows end where those
  // of the rows below them begin.
  const uint64_t first = run_length_ ? height - next_row_ - rows : next_row_;
  band_ = IciBand{first, rows, false};
  next_row_ += rows;
  return band_;
}

void BmpSource::ReadBand() {
  // The band's stored rows lie together: for a bottom-up file its first
  // ICI row is the last of them.
  const uint64_t first_stored =
      layout_.top_down ? band_.first_row : layout_.height - band_.first_row - band_.rows;
  const uint64_t bytes = stored_row_bytes_ * band_.rows;
  const uint64_t offset = layout_.pixel_offset + stored_row_bytes_ * first_stored;
  // Reads go in pieces that any platform's read call takes whole.
  constexpr uint64_t kLargestRead = uint64_t{1} << 30;
  for (uint64_t done = 0; done < bytes;) {
    const size_t piece = static_cast<size_t>(std::min(bytes - done, kLargestRead));
    if (file_.ReadAt(offset + done, stored_.get() + done, piece) != piece)
      throw EInOutError(kReadBeyondEndOfFile);
    done += piece;
  }
}

bool BmpSource::BandHasAlpha() const {
  // 32-bit rows have no padding: the band is whole pixels, two to a 64-bit
  // word, whose fourth bytes are ORed together at the speed of memory.
  const uint8_t* stored = stored_.get();
  const uint64_t words = layout_.width * band_.rows / 2;
  uint64_t any = 0;
  for (uint64_t i = 0; i < words; ++i) {
    uint64_t two;
    std::memcpy(&two, stored + 8 * i, sizeof two);
    any |= two;
  }
  const bool odd_pixel = (layout_.width * band_.rows) % 2 != 0;
  const uint8_t last = odd_pixel ? stored[8 * words + 3] : 0;
  // Bytes 3 and 7 of each word, in memory order.
  uint8_t fourth_bytes[8];
  std::memcpy(fourth_bytes, &any, sizeof any);
  return (fourth_bytes[3] | fourth_bytes[7] | last) != 0;
}

void BmpSource::EncodeBand(uint8_t* ici) {
  const uint64_t width = layout_.width;
  if (run_length_) {
    run_length_->DecodeRows(band_.rows, stored_.get());
    // Decoded from the bottom: the band's last row is its first ICI row.
    for (uint64_t row = 0; row < band_.rows; ++row)
      encoder_->Encode(stored_.get() + stored_row_bytes_ * (band_.rows - 1 - row), width,
                       ici + kIciBytesPerPixel * width * row);
    return;
  }
  ReadBand();
  if (alpha_encoder_ && !alpha_ && BandHasAlpha()) {
    alpha_ = true;
    again_next_ = 0;
    again_end_ = band_.first_row;
  }
  RowEncoder& encoder = alpha_ ? *alpha_encoder_ : *encoder_;
  for (uint64_t row = 0; row < band_.rows; ++row) {
    const uint64_t stored_row = layout_.top_down ? row : band_.rows - 1 - row;
    encoder.Encode(stored_.get() + stored_row_bytes_ * stored_row, width,
                   ici + kIciBytesPerPixel * width * row);
  }
}

}  // namespace pelorin
