/*
 * Builds PNG files for tests byte by byte: stored rows are split into Adam7 passes when
 * interlaced, filtered into scanlines, deflated with zlib and wrapped in chunks with CRCs, between
 * a header part and an end part. MakePng holds the whole image and compresses it in one call.
 * WritePngFile asks for rows one at a time and streams the scanlines through IdatStream. Both
 * share ForEachScanline, PngFileStart and PngFileEnd, so they lay out the same chunks around the
 * image data. The last helpers find a chunk by walking the length fields, then damage its CRC or
 * cut the file inside it.
 */
#include "testing/png_fixture.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <utility>

#include "testing/png_adam7.h"
#include "testing/tga_fixture.h"

namespace pelorin::testing {

namespace {

// Most significant byte first, as PNG stores every integer field.
void AppendBig32(std::string& bytes, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>(value >> shift & 0xFF);
}

uint8_t At(std::string_view bytes, size_t at) { return static_cast<uint8_t>(bytes[at]); }

// The four bytes from `at` on must be inside `bytes`.
uint32_t Big32(std::string_view bytes, size_t at) {
  return uint32_t{At(bytes, at)} << 24 | uint32_t{At(bytes, at + 1)} << 16 |
         uint32_t{At(bytes, at + 2)} << 8 | At(bytes, at + 3);
}

// Grey and palette count one channel, so RGBA at 16 bits gives 64 and a 2-bit palette index gives
// 2.
unsigned PixelBits(uint8_t colour_type, uint8_t bit_depth) {
  return PngChannels(colour_type) * bit_depth;
}

// Copies pixel `from_x` of the packed row `from` to pixel `to_x` of `to`.
void CopyPixel(std::string_view from, uint64_t from_x, std::string& to, uint64_t to_x,
               unsigned bits) {
  // Depths of 8 and 16 always give whole bytes per pixel, so the pixel is copied as a byte run.
  if (bits >= 8) {
    const size_t bytes = bits / 8;
    to.replace(to_x * bytes, bytes, from.substr(from_x * bytes, bytes));
    return;
  }
  const unsigned mask = (1u << bits) - 1;
  // Bit offset within the byte, counted from the top; for 2-bit pixels and from_x 5 the pixel is
  // in byte 10/8 = 1 with shift 8 - 2 - 2 = 4.
  const unsigned from_shift = 8 - bits - from_x * bits % 8;
  const unsigned value = At(from, from_x * bits / 8) >> from_shift & mask;
  const unsigned to_shift = 8 - bits - to_x * bits % 8;
  char& byte = to[to_x * bits / 8];
  // Only the target pixel's bits are cleared before the new value is OR-ed in, so the other pixels
  // packed into that byte survive.
  byte = static_cast<char>((static_cast<uint8_t>(byte) & ~(mask << to_shift)) | value << to_shift);
}

// Returns whichever neighbour is closest to left + above - upper_left, with ties going to left,
// then above; e.g. left 0, above 5, upper_left 0 gives estimate 5 and distances 5, 0, 5, so above.
uint8_t PaethPredictor(int left, int above, int upper_left) {
  const int estimate = left + above - upper_left;
  const int to_left = std::abs(estimate - left), to_above = std::abs(estimate - above);
  const int to_upper_left = std::abs(estimate - upper_left);
  if (to_left <= to_above && to_left <= to_upper_left) return static_cast<uint8_t>(left);
  if (to_above <= to_upper_left) return static_cast<uint8_t>(above);
  return static_cast<uint8_t>(upper_left);
}

// `row` filtered by `type` against `prior`, the row above it in its pass
// (zeros for the first), its filter byte first. Bytes to the left count
// whole pixels, at least one byte.
std::string FilteredScanline(std::string_view row, std::string_view prior, uint8_t type,
                             size_t pixel_bytes) {
  // Every byte gets the filter type, then each one after the first is overwritten with a filtered
  // byte.
  std::string scanline(1 + row.size(), static_cast<char>(type));
  for (size_t i = 0; i < row.size(); ++i) {
    // The first pixel's bytes see zero to the left and upper left; a pixel_bytes of at least 1
    // makes sub-byte pixels compare with the previous byte.
    const int left = i >= pixel_bytes ? At(row, i - pixel_bytes) : 0;
    // `prior` must be at least as long as `row`.
    const int above = At(prior, i);
    const int upper_left = i >= pixel_bytes ? At(prior, i - pixel_bytes) : 0;
    int prediction = 0;
    switch (type) {
      case kFilterSub:
        prediction = left;
        break;
      case kFilterUp:
        prediction = above;
        break;
      case kFilterAverage:
        // Summed as ints before halving, so 200 and 100 average to 150 without wrapping.
        prediction = (left + above) / 2;
        break;
      case kFilterPaeth:
        prediction = PaethPredictor(left, above, upper_left);
        break;
      // None keeps the prediction at 0, so the bytes are stored as they are.
      default:
        break;
    }
    // The difference wraps modulo 256, e.g. 5 - 10 is stored as 0xFB.
    scanline[1 + i] = static_cast<char>((At(row, i) - prediction) & 0xFF);
  }
  return scanline;
}

// The scanline of `row` that kFilterAdaptive picks: of the five types, the
// first whose filtered bytes have the least sum of absolute values as
// signed bytes.
std::string AdaptiveScanline(std::string_view row, std::string_view prior, size_t pixel_bytes) {
  std::string best;
  // The strict < below keeps the earlier type on a tie, in the order None, Sub, Up, Average,
  // Paeth.
  uint64_t least = UINT64_MAX;
  for (uint8_t type : {kFilterNone, kFilterSub, kFilterUp, kFilterAverage, kFilterPaeth}) {
    std::string scanline = FilteredScanline(row, prior, type, pixel_bytes);
    uint64_t sum = 0;
    for (size_t i = 1; i < scanline.size(); ++i)
      sum += static_cast<uint64_t>(std::abs(static_cast<int8_t>(scanline[i])));
    if (sum < least) {
      least = sum;
      best = std::move(scanline);
    }
  }
  return best;
}

}  // namespace

unsigned PngChannels(uint8_t colour_type) {
  switch (colour_type) {
    case kPngRgb:
      return 3;
    case kPngGreyAlpha:
      return 2;
    case kPngRgba:
      return 4;
    default:
      // Grey and palette are both one sample per pixel.
      return 1;
  }
}

uint64_t PngStoredRowBytes(uint64_t width, uint8_t colour_type, uint8_t bit_depth) {
  // Rounds up to a whole byte: nine 1-bit pixels take (9 + 7) / 8 = 2 bytes.
  return (width * PixelBits(colour_type, bit_depth) + 7) / 8;
}

std::string PackSamples(const std::vector<uint16_t>& samples, uint64_t width, unsigned channels,
                        uint8_t bit_depth) {
  // Samples per row; reaching a multiple of this ends a row.
  const uint64_t row_samples = width * channels;
  std::string packed;
  unsigned bits_used = 0;  // in the last byte of `packed`
  for (size_t i = 0; i < samples.size(); ++i) {
    const uint16_t value = samples[i];
    if (bit_depth == 16) {
      packed += static_cast<char>(value >> 8);
      packed += static_cast<char>(value & 0xFF);
    } else if (bit_depth == 8) {
      packed += static_cast<char>(value);
    } else {
      // A sub-byte sample that starts a byte appends a zero byte first.
      if (bits_used == 0) packed += '\0';
      bits_used += bit_depth;
      // The sample goes just below the bits already used: at depth 2 the third sample of a byte
      // lands at shift 8 - 6 = 2.
      packed.back() =
          static_cast<char>(static_cast<uint8_t>(packed.back()) | value << (8 - bits_used));
      bits_used %= 8;
    }
    if ((i + 1) % row_samples == 0) bits_used = 0;  // the next row starts on a whole byte
  }
  return packed;
}

namespace {

// Hands each scanline of an image of `spec`'s header to `emit`, pass after
// pass when it is interlaced, stored row y being `row_of(y)`.
void ForEachScanline(const PngSpec& spec, const std::function<std::string(uint64_t)>& row_of,
                     const std::function<void(const std::string&)>& emit) {
  // An empty filter list would leave the modulo in the type lookup below without a divisor.
  if (spec.filters.empty()) throw std::invalid_argument("no filter types");
  const unsigned bits = PixelBits(spec.colour_type, spec.bit_depth);
  // Filtering compares whole pixels, but with sub-byte pixels it compares bytes.
  const size_t pixel_bytes = std::max(1u, bits / 8);
  size_t count = 0;
  // A plain image is one pass of all pixels.
  const Adam7Pass whole = {0, 0, 1, 1};
  // A plain image runs the single whole-image pass; an interlaced one runs the seven Adam7 passes
  // in table order.
  const auto passes = spec.interlaced
                          ? std::vector<Adam7Pass>(std::begin(kAdam7Passes), std::end(kAdam7Passes))
                          : std::vector<Adam7Pass>{whole};
  for (const Adam7Pass& pass : passes) {
    const uint64_t columns = Adam7Extent(spec.width, pass.first_column, pass.column_step);
    const uint64_t rows = Adam7Extent(spec.height, pass.first_row, pass.row_step);
    // A pass without columns emits nothing and does not advance the filter count; one without rows
    // falls through to the empty row loop.
    if (columns == 0) continue;
    const uint64_t pass_row_bytes = PngStoredRowBytes(columns, spec.colour_type, spec.bit_depth);
    // Each pass starts against a zero row, so Up, Average and Paeth in its first scanline see
    // zeros above.
    std::string prior(pass_row_bytes, '\0');
    for (uint64_t r = 0; r < rows; ++r) {
      // The same stored row is asked for again in every pass that takes pixels from it.
      const std::string image_row = row_of(pass.first_row + r * pass.row_step);
      std::string row = image_row;
      // Only the whole-image pass uses the stored row as it is. Other passes gather their pixels
      // into a zeroed row, which keeps the padding bits zero.
      if (!(pass.column_step == 1 && pass.first_column == 0)) {
        row.assign(pass_row_bytes, '\0');
        for (uint64_t c = 0; c < columns; ++c)
          CopyPixel(image_row, pass.first_column + c * pass.column_step, row, c, bits);
      }
      // The count runs across passes: with filters None, Sub, the fourth scanline overall gets
      // Sub, wherever its pass starts.
      const uint8_t type = spec.filters[count++ % spec.filters.size()];
      emit(type == kFilterAdaptive ? AdaptiveScanline(row, prior, pixel_bytes)
                                   : FilteredScanline(row, prior, type, pixel_bytes));
      // The unfiltered row, not the scanline, is what the next row filters against.
      prior = std::move(row);
    }
  }
}

}  // namespace

std::string PngScanlines(const PngSpec& spec) {
  const uint64_t row_bytes = PngStoredRowBytes(spec.width, spec.colour_type, spec.bit_depth);
  // E.g. two RGBA pixels at 8 bits need 8 bytes per row, so 7 bytes of samples are refused.
  if (spec.samples.size() != row_bytes * spec.height)
    throw std::invalid_argument("the samples do not fill the image");
  std::string scanlines;
  ForEachScanline(
      spec, [&](uint64_t y) { return spec.samples.substr(y * row_bytes, row_bytes); },
      [&](const std::string& scanline) { scanlines += scanline; });
  return scanlines;
}

std::string ZlibStream(std::string_view data) {
  // compressBound gives the worst-case size; compress2 sets `size` to the bytes it wrote, which
  // the resize keeps.
  uLongf size = compressBound(data.size());
  std::string stream(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(stream.data()), &size,
                reinterpret_cast<const Bytef*>(data.data()), data.size(),
                Z_DEFAULT_COMPRESSION) != Z_OK)
    throw std::runtime_error("compress2 failed");
  stream.resize(size);
  return stream;
}

std::string PngChunk(std::string_view type, std::string_view data) {
  std::string chunk;
  AppendBig32(chunk, static_cast<uint32_t>(data.size()));
  chunk += type;
  chunk += data;
  // The CRC covers the type and the data but not the length field, hence the start four bytes in.
  const auto* typed = reinterpret_cast<const Bytef*>(chunk.data() + 4);
  AppendBig32(chunk, static_cast<uint32_t>(crc32(0, typed, static_cast<uInt>(4 + data.size()))));
  return chunk;
}

std::string IhdrData(uint32_t width, uint32_t height, uint8_t bit_depth, uint8_t colour_type,
                     bool interlaced) {
  std::string data;
  AppendBig32(data, width);
  AppendBig32(data, height);
  data += static_cast<char>(bit_depth);
  data += static_cast<char>(colour_type);
  data += '\0';  // compression method
  data += '\0';  // filter method
  data += static_cast<char>(interlaced ? 1 : 0);
  return data;
}

namespace {

// The signature and the chunks of `spec` that come before its image data.
std::string PngFileStart(const PngSpec& spec) {
  std::string png = kPngFileSignature;
  png += PngChunk(
      "IHDR", IhdrData(spec.width, spec.height, spec.bit_depth, spec.colour_type, spec.interlaced));
  // PLTE is written before tRNS, the order PNG requires.
  if (spec.plte) png += PngChunk("PLTE", *spec.plte);
  if (spec.trns) png += PngChunk("tRNS", *spec.trns);
  return png + spec.before_idat;
}

// What comes after the image data.
std::string PngFileEnd(const PngSpec& spec) {
  return spec.after_idat + PngChunk("IEND", "") + spec.after_iend;
}

}  // namespace

// Lets gtest name parameterised cases and print them in failures by the layout's name.
void PrintTo(const PngLayout& layout, std::ostream* out) { *out << layout.name; }

const PngLayout kPngLayouts[15] = {
    {"Grey1", kPngGrey, 1},
    {"Grey2", kPngGrey, 2},
    {"Grey4", kPngGrey, 4},
    {"Grey8", kPngGrey, 8},
    {"Grey16", kPngGrey, 16},
    {"Rgb8", kPngRgb, 8},
    {"Rgb16", kPngRgb, 16},
    {"Palette1", kPngPalette, 1},
    {"Palette2", kPngPalette, 2},
    {"Palette4", kPngPalette, 4},
    {"Palette8", kPngPalette, 8},
    {"GreyAlpha8", kPngGreyAlpha, 8},
    {"GreyAlpha16", kPngGreyAlpha, 16},
    {"Rgba8", kPngRgba, 8},
    {"Rgba16", kPngRgba, 16},
};

PngSpec RandomPngSpec(uint8_t colour_type, uint8_t bit_depth, uint32_t width, uint32_t height,
                      uint32_t seed) {
  PngSpec spec;
  spec.width = width;
  spec.height = height;
  spec.colour_type = colour_type;
  spec.bit_depth = bit_depth;
  // The seed is mixed with the colour type and depth, so layouts drawn from one seed get different
  // samples; seed 1 for RGBA at 8 bits gives 1608.
  spec.samples = RandomBytes(PngStoredRowBytes(width, colour_type, bit_depth) * height,
                             seed * 1000 + colour_type * 100 + bit_depth);
  // One 3-byte entry for each index the depth can name: depth 4 gives 16 entries, 48 bytes.
  if (colour_type == kPngPalette) spec.plte = RandomBytes(3 * (size_t{1} << bit_depth), seed);
  return spec;
}

std::string MakePng(const PngSpec& spec) {
  std::string png = PngFileStart(spec);
  const std::string stream = ZlibStream(PngScanlines(spec));
  // With idat_bytes 0 the whole stream goes into one chunk; otherwise a 10-byte stream with
  // idat_bytes 4 makes chunks of 4, 4 and 2.
  const size_t piece = spec.idat_bytes == 0 ? stream.size() : spec.idat_bytes;
  for (size_t at = 0; at < stream.size(); at += piece)
    png += PngChunk("IDAT", std::string_view(stream).substr(at, piece));
  return png + PngFileEnd(spec);
}

namespace {

// Deflates image data as it comes into IDAT chunks of a given size.
class IdatStream {
 public:
  // `out_` is the data of the next IDAT chunk; deflate writes into it directly, and a full buffer
  // is written out as one chunk.
  IdatStream(std::ostream& file, size_t chunk_bytes, int level, int strategy)
      : file_(file), out_(chunk_bytes, '\0') {
    // MAX_WBITS makes a zlib-wrapped stream, which IDAT data needs, and 8 is zlib's default memory
    // level.
    if (deflateInit2(&z_, level, Z_DEFLATED, MAX_WBITS, 8, strategy) != Z_OK)
      throw std::runtime_error("deflateInit2 failed");
    StartChunk();
  }
  ~IdatStream() { deflateEnd(&z_); }
  IdatStream(const IdatStream&) = delete;
  IdatStream& operator=(const IdatStream&) = delete;

  void Add(std::string_view data) {
    // zlib takes a non-const input pointer, though deflate only reads through it.
    z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z_.avail_in = static_cast<uInt>(data.size());
    while (z_.avail_in > 0) Deflate(Z_NO_FLUSH);
  }

  // Ends the stream and writes its last chunk.
  void Finish() {
    // Each pass that fills the buffer writes a full chunk inside Deflate, so a long finish may
    // write several chunks.
    while (Deflate(Z_FINISH) != Z_STREAM_END) {
    }
    // Writes the partly filled last buffer; when it is empty, no zero-length IDAT is written.
    if (z_.avail_out < out_.size()) WriteChunk();
  }

 private:
  int Deflate(int flush) {
    const int status = deflate(&z_, flush);
    // Z_BUF_ERROR means deflate could make no progress on this call, which is not fatal here.
    if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
      throw std::runtime_error("deflate failed");
    // A full buffer is written at once, so the next deflate call always has room.
    if (z_.avail_out == 0) WriteChunk();
    return status;
  }

  void WriteChunk() {
    // The chunk holds only the bytes deflate produced, size minus what is still free.
    file_ << PngChunk("IDAT", std::string_view(out_).substr(0, out_.size() - z_.avail_out));
    StartChunk();
  }

  void StartChunk() {
    z_.next_out = reinterpret_cast<Bytef*>(out_.data());
    z_.avail_out = static_cast<uInt>(out_.size());
  }

  std::ostream& file_;
  std::string out_;
  z_stream z_ = {};
};

}  // namespace

void WritePngFile(const std::string& path, const PngSpec& spec,
                  const std::function<std::string(uint64_t y)>& row_of) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << PngFileStart(spec);
  // 1 MiB chunks when the spec asks for no size.
  IdatStream image_data(file, spec.idat_bytes == 0 ? size_t{1} << 20 : spec.idat_bytes,
                        spec.write_level, spec.write_strategy);
  ForEachScanline(spec, row_of, [&](const std::string& scanline) { image_data.Add(scanline); });
  image_data.Finish();
  file << PngFileEnd(spec);
  // A stream's failure state persists, so an earlier failed write also fails this check.
  if (!file.flush()) throw std::runtime_error("cannot write " + path);
}

std::string ActlChunk(uint32_t frames) {
  std::string data;
  AppendBig32(data, frames);
  // A play count of 0 means the animation loops forever.
  AppendBig32(data, 0);  // played forever
  return PngChunk("acTL", data);
}

std::string FctlChunk(uint32_t sequence, uint32_t width, uint32_t height) {
  std::string data;
  AppendBig32(data, sequence);
  AppendBig32(data, width);
  AppendBig32(data, height);
  AppendBig32(data, 0);                        // x offset
  AppendBig32(data, 0);                        // y offset
  // The delay fraction: numerator 1, denominator 10.
  data += std::string("\x00\x01\x00\x0A", 4);  // a delay of 1/10 s
  data += std::string("\x00\x00", 2);          // no disposal, source blending
  return PngChunk("fcTL", data);
}

std::string FdatChunk(uint32_t sequence, std::string_view data) {
  std::string sequenced;
  AppendBig32(sequenced, sequence);
  sequenced += data;
  return PngChunk("fdAT", sequenced);
}

std::optional<size_t> FindPngChunk(std::string_view png, std::string_view type, size_t occurrence) {
  // Starts after the 8 signature bytes (sizeof counts the terminating NUL) and steps over 12 bytes
  // of length, type and CRC plus the data's length; it stops when fewer than the 8 bytes of length
  // and type remain.
  for (size_t at = sizeof kPngFileSignature - 1; at + 8 <= png.size();
       at += size_t{12} + Big32(png, at)) {
    // `occurrence` counts down only on chunks of the asked type, so 1 returns the second such
    // chunk.
    if (png.substr(at + 4, 4) == type && occurrence-- == 0) return at;
  }
  return std::nullopt;
}

std::string WithWrongCrc(std::string png, std::string_view type, size_t occurrence) {
  const std::optional<size_t> at = FindPngChunk(png, type, occurrence);
  if (!at) throw std::invalid_argument("no such chunk");
  // The CRC follows the 4-byte length, the 4-byte type and the data.
  const size_t crc_at = *at + 8 + Big32(png, *at);
  // Flipping one bit always leaves a CRC different from the correct one.
  png[crc_at] = static_cast<char>(At(png, crc_at) ^ 0x01);
  return png;
}

std::string CutInside(std::string_view png, std::string_view type, size_t into, size_t occurrence) {
  const std::optional<size_t> at = FindPngChunk(png, type, occurrence);
  if (!at) throw std::invalid_argument("no such chunk");
  // `into` 0 cuts just before the chunk; IHDR starts at 8, so `into` 10 keeps 18 bytes.
  return std::string(png.substr(0, *at + into));
}

}  // namespace pelorin::testing
