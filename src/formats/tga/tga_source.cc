#include "formats/tga/tga_source.h"

#include <algorithm>
#include <optional>
#include <string>

#include "formats/messages.h"
#include "formats/tga/tga_pixels.h"
#include "ici/buffer.h"
#include "platform/failure.h"

namespace pelorin {

namespace {

uint64_t PixelCount(ImageSize size) { return uint64_t{size.width} * size.height; }

uint64_t ColourMapEnd(const TgaColourMap& map) {
  return map.offset + uint64_t{map.length} * StoredBytesPerPixel(map.entry_kind);
}

}  // namespace

uint64_t TgaFileSizeFor(const TgaLayout& layout) {
  // At most 18 + 255 + 4 · 65535 + 4 · 65535² bytes, far inside 64 bits.
  return layout.pixel_offset +
         StoredRowBytes(layout.pixel_kind, layout.size.width) * layout.size.height;
}

void TgaSource::ReadExactly(uint64_t offset, uint8_t* into, uint64_t count) {
  // Reads go in pieces that any platform's read call takes whole.
  constexpr uint64_t kLargestRead = uint64_t{1} << 30;
  while (count > 0) {
    size_t piece = static_cast<size_t>(count < kLargestRead ? count : kLargestRead);
    if (file_.ReadAt(offset, into, piece) != piece) throw EInOutError(kReadBeyondEndOfFile);
    offset += piece;
    into += piece;
    count -= piece;
  }
}

TgaSource::TgaSource(ByteSource& file) : file_(file) {
  ReadHeader();
  RequireAllPixels();
}

void TgaSource::ReadHeader() {
  const uint64_t file_size = file_.Size();
  if (file_size < kTgaSizeFieldsEnd) throw EInOutError(kReadBeyondEndOfFile);
  uint8_t header[kTgaHeaderSize];
  const size_t length =
      static_cast<size_t>(file_size < kTgaHeaderSize ? file_size : kTgaHeaderSize);
  ReadExactly(0, header, length);
  if (std::optional<std::string> what = UndecodableTgaVariant(header, length))
    throw EInvalidGraphic(UnconvertedVariant(Format::kTga, *what));
  layout_ = TgaLayoutOf(header, length);
}

void TgaSource::RequireAllPixels() {
  if (PixelCount(layout_.size) == 0) return;
  const uint64_t file_size = file_.Size();
  if (layout_.pixel_kind == TgaPixelKind::kIndex8 && file_size < ColourMapEnd(layout_.colour_map))
    throw EInOutError(kReadBeyondEndOfFile);
  if (!layout_.run_length_encoded && file_size < TgaFileSizeFor(layout_))
    throw EInOutError(kReadBeyondEndOfFile);
}

Palette TgaSource::ReadPalette() {
  const TgaColourMap& map = layout_.colour_map;
  // Only entries an 8-bit index can pick are read: at most 256 of 4 bytes.
  uint8_t entries[256 * 4];
  ReadExactly(map.offset, entries,
              uint64_t{ReachableEntries(map)} * StoredBytesPerPixel(map.entry_kind));
  return MakeTgaPalette(map, entries);
}

void TgaSource::ReadRows(uint32_t first_row, uint32_t row_count, uint8_t* into) {
  const uint64_t row_bytes = StoredRowBytes(layout_.pixel_kind, layout_.size.width);
  ReadExactly(layout_.pixel_offset + row_bytes * first_row, into, row_bytes * row_count);
}

RunLengthDecoder TgaSource::RunLengthPixels() {
  return {file_, layout_.pixel_offset, StoredBytesPerPixel(layout_.pixel_kind)};
}

uint64_t TgaSource::Start(uint64_t band_bytes, const Encoders& encoders) {
  const ImageSize size = layout_.size;
  if (size.width == 0 || size.height == 0) return 0;
  // At most 65535 rows.
  band_rows_ = static_cast<uint32_t>(RowsPerBand(size.width, size.height, band_bytes));
  if (layout_.pixel_kind == TgaPixelKind::kIndex8)
    palette_ = std::make_unique<Palette>(ReadPalette());
  encoder_ =
      std::make_unique<RowEncoder>(TgaPixelForm(layout_.pixel_kind, palette_.get()), encoders);
  // Fresh memory costs more than the encoding: the buffer is reused.
  stored_row_bytes_ = StoredRowBytes(layout_.pixel_kind, size.width);
  stored_ = AllocateBuffer(BytesFor(stored_row_bytes_, band_rows_));
  if (layout_.run_length_encoded) run_length_.emplace(RunLengthPixels());
  // An empty band before the first: at the top for run-length data, which
  // is decoded from the first stored row, past the bottom otherwise.
  band_first_ = layout_.run_length_encoded ? 0 : size.height;
  band_count_ = 0;
  return band_rows_;
}

std::optional<IciBand> TgaSource::NextBand() {
  if (!encoder_) return std::nullopt;
  const uint32_t height = layout_.size.height;
  if (layout_.run_length_encoded) {
    // From the first stored row on.
    const uint32_t next = band_first_ + band_count_;
    if (next == height) return std::nullopt;
    band_first_ = next;
    band_count_ = std::min(band_rows_, height - next);
  } else {
    // From the last stored row back.
    const uint32_t end = band_first_;
    if (end == 0) return std::nullopt;
    band_count_ = std::min(band_rows_, end);
    band_first_ = end - band_count_;
  }
  // The ICI rows of stored rows first to end - 1 start where those of the
  // rows after them end.
  return IciBand{uint64_t{height} - band_first_ - band_count_, band_count_, false};
}

void TgaSource::EncodeBand(uint8_t* ici) {
  if (run_length_)
    run_length_->Decode(uint64_t{layout_.size.width} * band_count_, stored_.get());
  else
    ReadRows(band_first_, band_count_, stored_.get());
  // The band's last stored row is its first ICI row.
  const uint64_t width = layout_.size.width;
  for (uint32_t row = 0; row < band_count_; ++row) {
    encoder_->Encode(stored_.get() + stored_row_bytes_ * (band_count_ - 1 - row), width,
                     ici + kIciBytesPerPixel * width * row);
  }
}

}  // namespace pelorin
