#include "formats/png/png_source.h"

#include <spng.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "formats/messages.h"
#include "ici/buffer.h"
#include "platform/failure.h"

namespace pelorin {

namespace {

// Deflate cannot give more than about 1032 bytes for every byte it takes
// (a 258-byte match in 2 bits); a little over that is safe for any file.
constexpr uint64_t kMostDeflatedPerByte = 1040;

// The file is read in pieces of this size; libspng asks for 8 KiB at most.
constexpr size_t kReadBytes = size_t{256} << 10;

// Adam7: where each of the seven passes starts, and its step, in columns
// and rows. The last pass fills the odd rows whole.
constexpr uint32_t kPassFirstColumn[7] = {0, 4, 0, 2, 0, 1, 0};
constexpr uint32_t kPassFirstRow[7] = {0, 0, 4, 0, 2, 0, 1};
constexpr uint32_t kPassColumnStep[7] = {8, 8, 4, 4, 2, 2, 1};
constexpr uint32_t kPassRowStep[7] = {8, 8, 8, 4, 4, 2, 2};
constexpr int kWholeRowPass = 6;

uint64_t PassExtent(uint64_t size, uint32_t first, uint32_t step) {
  return size > first ? (size - first + step - 1) / step : 0;
}

// The ancillary chunks that libspng would keep in memory and Pelorin has no
// use for: text, colour profiles, Exif data and suggested palettes.
bool IsUnusedStoredChunk(const uint8_t* type) {
  constexpr const char* kUnused[] = {"tEXt", "zTXt", "iTXt", "iCCP", "eXIf", "sPLT"};
  return std::any_of(std::begin(kUnused), std::end(kUnused),
                     [type](const char* unused) { return std::memcmp(type, unused, 4) == 0; });
}

// What such a chunk is called on its way to libspng: an ancillary, private
// chunk it does not know, and so skips.
constexpr uint8_t kSkippedChunkType[4] = {'s', 'k', 'I', 'p'};

}  // namespace

// The file as libspng reads it: in order, from the start, through its read
// callback. A failure of the file itself cannot travel through libspng's C
// code: it is kept, and raised once libspng has returned.
//
// libspng 0.7.3 keeps every text, profile, Exif and palette-suggestion
// chunk, allows at most 1000 of them with no way to raise that, and
// inflates compressed ones. Pelorin ignores them all, so they reach libspng
// renamed as a chunk it does not know: it skips them, and a file's
// metadata costs neither memory nor a failure, however large or many.
class PngSource::Stream {
 public:
  explicit Stream(ByteSource& file)
      : file_(file), file_size_(file.Size()), buffer_(AllocateBuffer(kReadBytes)) {}

  uint64_t file_size() const { return file_size_; }

  // Whether a read found the end of the file. libspng takes the end of the
  // file inside IEND's checksum for a checksum to ignore (both are -1 to
  // it), so the end is told apart here.
  bool reached_end() const { return reached_end_; }

  static int Read(spng_ctx* /*context*/, void* user, void* into, size_t length) {
    return static_cast<Stream*>(user)->Read(static_cast<uint8_t*>(into), length);
  }

  // Raises the failure of a read, if one failed.
  void RaisePendingFailure() {
    if (pending_) std::rethrow_exception(std::exchange(pending_, nullptr));
  }

  // The type of the chunk that holds the last byte libspng has read, for
  // the failure message; "chunk" when it has no readable type.
  std::string LastChunkType() {
    std::string type = "chunk";
    WalkChunks([&](uint64_t end, const uint8_t* header) {
      if (consumed_ > end) return true;
      const bool letters = std::all_of(header + 4, header + 8, [](uint8_t c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
      });
      if (letters) type.assign(header + 4, header + 8);
      return false;
    });
    return type;
  }

  // Whether the file holds an IEND chunk where its chunks lead, so that it
  // is complete, whatever its image data holds.
  bool HasIend() {
    bool found = false;
    WalkChunks([&found](uint64_t /*end*/, const uint8_t* header) {
      found = std::memcmp(header + 4, "IEND", 4) == 0;
      return !found;
    });
    return found;
  }

 private:
  int Read(uint8_t* into, size_t length) noexcept {
    try {
      while (length > 0) {
        if (consumed_ < buffer_offset_ || consumed_ >= buffer_offset_ + buffer_bytes_) {
          buffer_offset_ = consumed_;
          buffer_bytes_ = file_.ReadAt(consumed_, buffer_.get(), kReadBytes);
          if (buffer_bytes_ == 0) {
            reached_end_ = true;
            return SPNG_IO_EOF;
          }
        }
        const size_t at = static_cast<size_t>(consumed_ - buffer_offset_);
        const size_t piece = std::min(length, buffer_bytes_ - at);
        std::memcpy(into, buffer_.get() + at, piece);
        RenameUnusedChunks(into, piece);
        into += piece;
        length -= piece;
        consumed_ += piece;
      }
      return 0;
    } catch (...) {
      pending_ = std::current_exception();
      return SPNG_IO_ERROR;
    }
  }

  // Calls `visit(end, header)` with each chunk's end and its 8-byte header,
  // from the first after the signature on, while it returns true and the
  // file holds them. Only for failures: it takes a read a chunk.
  template <typename Visit>
  void WalkChunks(Visit visit) {
    uint64_t offset = sizeof kPngSignature;
    uint8_t header[8];
    while (file_.ReadAt(offset, header, sizeof header) == sizeof header) {
      const uint64_t length =
          uint64_t{header[0]} << 24 | header[1] << 16 | header[2] << 8 | header[3];
      const uint64_t end = offset + 12 + length;
      if (!visit(end, header)) return;
      offset = end;
    }
  }

  // The 8 bytes at `offset` into `header`, from the buffer when they are in
  // it; false when the file ends before them.
  bool HeaderAt(uint64_t offset, uint8_t (&header)[8]) {
    if (offset >= buffer_offset_ && offset + 8 <= buffer_offset_ + buffer_bytes_) {
      std::memcpy(header, buffer_.get() + (offset - buffer_offset_), 8);
      return true;
    }
    return file_.ReadAt(offset, header, 8) == 8;
  }

  // Renames the type of an unused chunk where it lies among the `count`
  // bytes from consumed_ on, just copied to `into`. The chunks are followed
  // by their lengths from the first after the signature.
  void RenameUnusedChunks(uint8_t* into, size_t count) {
    const uint64_t end = consumed_ + count;
    while (next_chunk_ < end) {
      if (!next_chunk_known_) {
        uint8_t header[8];
        // A file that ends inside a header fails in libspng.
        if (!HeaderAt(next_chunk_, header)) {
          next_chunk_ = UINT64_MAX;
          return;
        }
        next_chunk_length_ =
            uint64_t{header[0]} << 24 | header[1] << 16 | header[2] << 8 | header[3];
        next_chunk_renamed_ = IsUnusedStoredChunk(header + 4);
        next_chunk_known_ = true;
      }
      for (uint64_t i = 0; next_chunk_renamed_ && i < 4; ++i) {
        const uint64_t at = next_chunk_ + 4 + i;
        if (at >= consumed_ && at < end) into[at - consumed_] = kSkippedChunkType[i];
      }
      if (next_chunk_ + 8 > end) return;  // the rest of its header comes later
      next_chunk_ += 12 + next_chunk_length_;
      next_chunk_known_ = false;
    }
  }

  ByteSource& file_;
  const uint64_t file_size_;
  std::unique_ptr<uint8_t[]> buffer_;
  uint64_t buffer_offset_ = 0;
  size_t buffer_bytes_ = 0;
  uint64_t consumed_ = 0;
  bool reached_end_ = false;
  std::exception_ptr pending_;

  uint64_t next_chunk_ = sizeof kPngSignature;
  bool next_chunk_known_ = false;
  uint64_t next_chunk_length_ = 0;
  bool next_chunk_renamed_ = false;
};

void PngSource::ContextDeleter::operator()(spng_ctx* context) const { spng_ctx_free(context); }

PngSource::PngSource(ByteSource& file)
    : stream_(std::make_unique<Stream>(file)), context_(spng_ctx_new(0)) {
  if (!context_) throw EOutOfMemory();
  Check(spng_set_png_stream(context_.get(), Stream::Read, stream_.get()));
  // A broken ancillary chunk is dropped, as PNG allows; a broken critical
  // one fails the picture.
  Check(spng_set_crc_action(context_.get(), SPNG_CRC_ERROR, SPNG_CRC_DISCARD));
  Check(spng_set_chunk_limits(context_.get(), kPngLargestChunk, kPngChunkMemory));
  spng_ihdr header = {};
  Check(spng_get_ihdr(context_.get(), &header));
  width_ = header.width;
  height_ = header.height;
  interlaced_ = header.interlace_method != 0;
  colour_type_ = static_cast<PngColourType>(header.color_type);
  form_ = PngPixelForm(colour_type_, header.bit_depth);
}

PngSource::~PngSource() = default;

uint64_t PngSource::Start(uint64_t band_bytes, const Encoders& encoders) {
  // A header may claim rows that no file of this size can hold, and their
  // buffers are the one thing that grows with the header: such a file fails
  // before anything is allocated for them. Complete to IEND, its image data
  // ends early; otherwise the file itself does.
  if (StoredBytes(form_, width_) + 1 > kMostDeflatedPerByte * stream_->file_size()) {
    if (stream_->HasIend())
      throw EInvalidGraphic(CorruptPicture(Format::kPng, "image data ends before the last row"));
    throw EInOutError(kReadBeyondEndOfFile);
  }
  // Reads on to the first IDAT chunk: PLTE and tRNS are known from here on.
  Check(spng_decode_image(context_.get(), nullptr, 0, SPNG_FMT_RAW, SPNG_DECODE_PROGRESSIVE));
  spng_trns transparency = {};
  const int has_transparency = spng_get_trns(context_.get(), &transparency);
  if (has_transparency != SPNG_ECHUNKAVAIL) Check(has_transparency);
  if (colour_type_ == PngColourType::kPalette) {
    spng_plte plte = {};
    Check(spng_get_plte(context_.get(), &plte));
    uint8_t entries[256][3];
    for (uint32_t i = 0; i < plte.n_entries; ++i) {
      entries[i][0] = plte.entries[i].red;
      entries[i][1] = plte.entries[i].green;
      entries[i][2] = plte.entries[i].blue;
    }
    palette_ = std::make_unique<Palette>(
        MakePngPalette(entries[0], plte.n_entries, transparency.type3_alpha,
                       has_transparency == 0 ? transparency.n_type3_entries : 0));
    form_.palette = palette_.get();
  } else if (has_transparency == 0) {
    form_.has_key = true;
    const bool grey = colour_type_ == PngColourType::kGrey;
    form_.key[0] = grey ? transparency.gray : transparency.red;
    form_.key[1] = transparency.green;
    form_.key[2] = transparency.blue;
  }

  encoder_ = std::make_unique<RowEncoder>(form_, encoders);
  raw_ = AllocateBuffer(StoredBytes(form_, width_));
  if (!interlaced_) {
    band_rows_ = RowsPerBand(width_, height_, band_bytes);
    return band_rows_;
  }
  // A pass row at a time; the widest of the passes that fill rows in part
  // has every other pixel of a row.
  pass_ici_ = AllocateBuffer(kIciBytesPerPixel * ((width_ + 1) / 2));
  for (int pass = 0; pass < 7; ++pass) {
    const uint64_t rows = PassExtent(height_, kPassFirstRow[pass], kPassRowStep[pass]);
    if (PassExtent(width_, kPassFirstColumn[pass], kPassColumnStep[pass]) > 0)
      scanlines_left_ += rows;
  }
  band_rows_ = 1;
  return band_rows_;
}

std::optional<IciBand> PngSource::NextBand() {
  if (finished_) return std::nullopt;
  if (interlaced_ ? scanlines_left_ == 0 : next_row_ == height_) {
    // libspng hands out the last row before it has read the rest of the
    // image data: the file is read on to IEND, so that a checksum there
    // fails the picture before it takes tic.ici's place.
    Check(spng_decode_chunks(context_.get()));
    if (stream_->reached_end()) throw EInOutError(kReadBeyondEndOfFile);
    finished_ = true;
    return std::nullopt;
  }
  if (!interlaced_) {
    band_ = IciBand{next_row_, std::min(band_rows_, height_ - next_row_), false};
    return band_;
  }
  spng_row_info row = {};
  Check(spng_get_row_info(context_.get(), &row));
  band_pass_ = row.pass;
  band_ = IciBand{row.row_num, 1, row.pass != kWholeRowPass};
  return band_;
}

void PngSource::EncodeBand(uint8_t* ici) {
  if (!interlaced_) {
    const uint64_t row_bytes = StoredBytes(form_, width_);
    for (uint64_t row = 0; row < band_.rows; ++row) {
      DecodeScanline(row_bytes);
      encoder_->Encode(raw_.get(), width_, ici + kIciBytesPerPixel * width_ * row);
    }
    next_row_ += band_.rows;
    return;
  }
  const uint32_t first = kPassFirstColumn[band_pass_], step = kPassColumnStep[band_pass_];
  const uint64_t count = PassExtent(width_, first, step);
  DecodeScanline(StoredBytes(form_, count));
  --scanlines_left_;
  if (band_pass_ == kWholeRowPass) {
    encoder_->Encode(raw_.get(), count, ici);
    return;
  }
  encoder_->Encode(raw_.get(), count, pass_ici_.get());
  for (uint64_t i = 0; i < count; ++i) {
    std::memcpy(ici + kIciBytesPerPixel * (first + i * step),
                pass_ici_.get() + kIciBytesPerPixel * i, kIciBytesPerPixel);
  }
}

void PngSource::DecodeScanline(uint64_t bytes) {
  // The last scanline says so; the count of scanlines is ours.
  const int status = spng_decode_scanline(context_.get(), raw_.get(), static_cast<size_t>(bytes));
  if (status != SPNG_EOI) Check(status);
}

void PngSource::Check(int status) {
  if (status == 0) return;
  // A read of the file that failed is that failure, whatever libspng made
  // of it.
  stream_->RaisePendingFailure();
  std::string what;
  switch (status) {
    case SPNG_IO_EOF:
    case SPNG_IO_ERROR:
    case SPNG_EOF:
    case SPNG_EIO:
      throw EInOutError(kReadBeyondEndOfFile);
    case SPNG_EMEM:
    case SPNG_ECHUNK_LIMITS:
    case SPNG_EOVERFLOW:
      throw EOutOfMemory();
    case SPNG_ECHUNK_CRC:
      what = stream_->LastChunkType() + " checksum mismatch";
      break;
    case SPNG_EZLIB:
    case SPNG_EIDAT_STREAM:
      what = "invalid deflate data";
      break;
    case SPNG_EIDAT_TOO_SHORT:
      what = "image data ends before the last row";
      break;
    case SPNG_EFILTER:
      what = "invalid row filter";
      break;
    case SPNG_ECHUNK_UNKNOWN_CRITICAL:
      what = "unknown critical chunk";
      break;
    case SPNG_ENOPLTE:
      what = "no PLTE for a palette image";
      break;
    case SPNG_ENOIHDR:
      what = "no IHDR at the start";
      break;
    case SPNG_EIHDR_SIZE:
      // libspng looks at the first chunk's length before its type.
      what = stream_->LastChunkType() == "IHDR" ? "IHDR of a wrong length" : "no IHDR at the start";
      break;
    case SPNG_ECHUNK_POS: {
      const std::string chunk = stream_->LastChunkType();
      // IEND before any image data.
      what = chunk == "IEND" ? "no IDAT" : chunk + " out of place";
      break;
    }
    case SPNG_ECHUNK_SIZE:
      what = stream_->LastChunkType() + " of a wrong length";
      break;
    case SPNG_ESIGNATURE:
      what = "damaged signature (was it transferred as text?)";
      break;
    case SPNG_EWIDTH:
      what = "invalid width";
      break;
    case SPNG_EHEIGHT:
      what = "invalid height";
      break;
    case SPNG_EBIT_DEPTH:
      what = "invalid bit depth";
      break;
    case SPNG_ECOLOR_TYPE:
      what = "invalid colour type";
      break;
    default:
      what = spng_strerror(status);
      break;
  }
  throw EInvalidGraphic(CorruptPicture(Format::kPng, what));
}

}  // namespace pelorin
