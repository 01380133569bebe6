/*
 * Decodes RLE8 and RLE4 commands from a forward reader into bands of blue, green, red and alpha
 * rows. It keeps its place (row, column, end of bitmap) between calls, so each DecodeRows carries
 * on where the last one stopped. Run copies palette colours for the visible part of a run.
 * CheckRun and the delta check raise before any command moves the place out of the picture.
 */
#include "formats/bmp/bmp_rle.h"

#include <algorithm>
#include <cstring>

#include "formats/messages.h"
#include "platform/failure.h"

namespace pelorin {

// Reading starts at the pixel offset and never seeks back; kLongestTake bounds a single Take.
BmpRunLengthDecoder::BmpRunLengthDecoder(ByteSource& file, const BmpLayout& layout,
                                         const Palette& palette)
    : data_(file, layout.pixel_offset, kLongestTake),
      layout_(layout),
      palette_(palette),
      padded_width_(PaddedWidth(layout)) {}

void BmpRunLengthDecoder::CheckRun(uint64_t count) const {
  // After end-of-line commands or a delta, row_ can reach the height; any run then fails here.
  if (row_ >= layout_.height)
    throw EInvalidGraphic(CorruptPicture(Format::kBmp, "run-length data past the last row"));
  if (column_ + count > padded_width_)
    throw EInvalidGraphic(CorruptPicture(Format::kBmp, "run past the end of a row"));
}

template <typename IndexOf>
void BmpRunLengthDecoder::Run(uint64_t count, IndexOf index_of, uint64_t band_first,
                              uint8_t* bgra) {
  // Pixels in the row's padding are dropped.
  const uint64_t shown = column_ < layout_.width ? std::min(count, layout_.width - column_) : 0;
  // Rows are placed relative to the band's first stored row.
  uint8_t* pixel = bgra + 4 * (layout_.width * (row_ - band_first) + column_);
  for (uint64_t i = 0; i < shown; ++i, pixel += 4)
    std::memcpy(pixel, palette_.bgra[index_of(i)], 4);
  column_ += count;
}

void BmpRunLengthDecoder::DecodeRows(uint64_t rows, uint8_t* bgra) {
  // Clearing first makes every pixel the data skips transparent black, including rows after an
  // early end of bitmap.
  std::memset(bgra, 0, static_cast<size_t>(4 * layout_.width * rows));
  const uint64_t band_first = rows_decoded_;
  rows_decoded_ += rows;
  // The last band keeps reading after its rows are full, until the end of bitmap, so missing or
  // trailing data past the last row is still caught.
  const bool last = rows_decoded_ == layout_.height;
  const bool four_bits = layout_.compression == BmpCompression::kRle4;
  // The band ends where the next begins, or for the last one at the end of
  // bitmap.
  while (!ended_ && (row_ < rows_decoded_ || last)) {
    const uint8_t* pair = data_.Take(2);
    const unsigned count = pair[0], value = pair[1];
    if (count > 0) {
      CheckRun(count);
      const unsigned high = value >> 4, low = value & 0x0F;
      if (four_bits)
        Run(
            count, [=](uint64_t i) { return i % 2 == 0 ? high : low; }, band_first, bgra);
      else
        Run(
            count, [=](uint64_t) { return value; }, band_first, bgra);
      continue;
    }
    switch (value) {
      case 0:  // end of line
        ++row_;
        column_ = 0;
        break;
      case 1:  // end of bitmap
        ended_ = true;
        break;
      case 2: {  // delta
        const uint8_t* move = data_.Take(2);
        // Landing exactly on the padded width or on the height is allowed; the next run then fails
        // CheckRun.
        if (column_ + move[0] > padded_width_ || row_ + move[1] > layout_.height)
          throw EInvalidGraphic(CorruptPicture(Format::kBmp, "delta past the picture"));
        column_ += move[0];
        row_ += move[1];
        break;
      }
      default: {  // an absolute run, its bytes padded to a whole word
        CheckRun(value);
        // An RLE4 value of 5 takes 3 bytes, padded to 4.
        const unsigned bytes = four_bits ? (value + 1) / 2 : value;
        const uint8_t* indices = data_.Take(bytes + bytes % 2);
        if (four_bits)
          Run(
              value,
              [=](uint64_t i) { return i % 2 == 0 ? indices[i / 2] >> 4 : indices[i / 2] & 0x0F; },
              band_first, bgra);
        else
          Run(
              value, [=](uint64_t i) { return indices[i]; }, band_first, bgra);
        break;
      }
    }
  }
}

}  // namespace pelorin
