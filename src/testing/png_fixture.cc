#include "testing/png_fixture.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "testing/png_adam7.h"

namespace pelorin::testing {

namespace {

void AppendBig32(std::string& bytes, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>(value >> shift & 0xFF);
}

uint8_t At(std::string_view bytes, size_t at) { return static_cast<uint8_t>(bytes[at]); }

uint32_t Big32(std::string_view bytes, size_t at) {
  return uint32_t{At(bytes, at)} << 24 | uint32_t{At(bytes, at + 1)} << 16 |
         uint32_t{At(bytes, at + 2)} << 8 | At(bytes, at + 3);
}

unsigned PixelBits(uint8_t colour_type, uint8_t bit_depth) {
  return PngChannels(colour_type) * bit_depth;
}

// Copies pixel `from_x` of the packed row `from` to pixel `to_x` of `to`.
void CopyPixel(std::string_view from, uint64_t from_x, std::string& to, uint64_t to_x,
               unsigned bits) {
  if (bits >= 8) {
    const size_t bytes = bits / 8;
    to.replace(to_x * bytes, bytes, from.substr(from_x * bytes, bytes));
    return;
  }
  const unsigned mask = (1u << bits) - 1;
  const unsigned from_shift = 8 - bits - from_x * bits % 8;
  const unsigned value = At(from, from_x * bits / 8) >> from_shift & mask;
  const unsigned to_shift = 8 - bits - to_x * bits % 8;
  char& byte = to[to_x * bits / 8];
  byte = static_cast<char>((static_cast<uint8_t>(byte) & ~(mask << to_shift)) | value << to_shift);
}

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
  std::string scanline(1, static_cast<char>(type));
  for (size_t i = 0; i < row.size(); ++i) {
    const int left = i >= pixel_bytes ? At(row, i - pixel_bytes) : 0;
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
        prediction = (left + above) / 2;
        break;
      case kFilterPaeth:
        prediction = PaethPredictor(left, above, upper_left);
        break;
      default:
        break;
    }
    scanline += static_cast<char>((At(row, i) - prediction) & 0xFF);
  }
  return scanline;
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
      return 1;
  }
}

uint64_t PngStoredRowBytes(uint64_t width, uint8_t colour_type, uint8_t bit_depth) {
  return (width * PixelBits(colour_type, bit_depth) + 7) / 8;
}

std::string PackSamples(const std::vector<uint16_t>& samples, uint64_t width, unsigned channels,
                        uint8_t bit_depth) {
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
      if (bits_used == 0) packed += '\0';
      bits_used += bit_depth;
      packed.back() =
          static_cast<char>(static_cast<uint8_t>(packed.back()) | value << (8 - bits_used));
      bits_used %= 8;
    }
    if ((i + 1) % row_samples == 0) bits_used = 0;  // the next row starts on a whole byte
  }
  return packed;
}

std::string PngScanlines(const PngSpec& spec) {
  const uint64_t row_bytes = PngStoredRowBytes(spec.width, spec.colour_type, spec.bit_depth);
  if (spec.samples.size() != row_bytes * spec.height)
    throw std::invalid_argument("the samples do not fill the image");
  if (spec.filters.empty()) throw std::invalid_argument("no filter types");
  const unsigned bits = PixelBits(spec.colour_type, spec.bit_depth);
  const size_t pixel_bytes = std::max(1u, bits / 8);
  const std::string_view samples = spec.samples;

  std::string scanlines;
  size_t count = 0;
  // A plain image is one pass of all pixels.
  const Adam7Pass whole = {0, 0, 1, 1};
  const auto passes = spec.interlaced
                          ? std::vector<Adam7Pass>(std::begin(kAdam7Passes), std::end(kAdam7Passes))
                          : std::vector<Adam7Pass>{whole};
  for (const Adam7Pass& pass : passes) {
    const uint64_t columns = Adam7Extent(spec.width, pass.first_column, pass.column_step);
    const uint64_t rows = Adam7Extent(spec.height, pass.first_row, pass.row_step);
    if (columns == 0) continue;
    const uint64_t pass_row_bytes = PngStoredRowBytes(columns, spec.colour_type, spec.bit_depth);
    std::string prior(pass_row_bytes, '\0');
    for (uint64_t r = 0; r < rows; ++r) {
      const std::string_view image_row =
          samples.substr((pass.first_row + r * pass.row_step) * row_bytes, row_bytes);
      std::string row(pass_row_bytes, '\0');
      for (uint64_t c = 0; c < columns; ++c)
        CopyPixel(image_row, pass.first_column + c * pass.column_step, row, c, bits);
      const uint8_t type = spec.filters[count++ % spec.filters.size()];
      scanlines += FilteredScanline(row, prior, type, pixel_bytes);
      prior = row;
    }
  }
  return scanlines;
}

std::string ZlibStream(std::string_view data) {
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

std::string MakePng(const PngSpec& spec) {
  std::string png = kPngFileSignature;
  png += PngChunk(
      "IHDR", IhdrData(spec.width, spec.height, spec.bit_depth, spec.colour_type, spec.interlaced));
  if (spec.plte) png += PngChunk("PLTE", *spec.plte);
  if (spec.trns) png += PngChunk("tRNS", *spec.trns);
  png += spec.before_idat;
  const std::string stream = ZlibStream(PngScanlines(spec));
  const size_t piece = spec.idat_bytes == 0 ? stream.size() : spec.idat_bytes;
  for (size_t at = 0; at < stream.size(); at += piece)
    png += PngChunk("IDAT", std::string_view(stream).substr(at, piece));
  png += spec.after_idat;
  png += PngChunk("IEND", "");
  png += spec.after_iend;
  return png;
}

std::string ActlChunk(uint32_t frames) {
  std::string data;
  AppendBig32(data, frames);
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
  for (size_t at = sizeof kPngFileSignature - 1; at + 8 <= png.size();
       at += size_t{12} + Big32(png, at)) {
    if (png.substr(at + 4, 4) == type && occurrence-- == 0) return at;
  }
  return std::nullopt;
}

std::string WithWrongCrc(std::string png, std::string_view type, size_t occurrence) {
  const std::optional<size_t> at = FindPngChunk(png, type, occurrence);
  if (!at) throw std::invalid_argument("no such chunk");
  const size_t crc_at = *at + 8 + Big32(png, *at);
  png[crc_at] = static_cast<char>(At(png, crc_at) ^ 0x01);
  return png;
}

std::string CutInside(std::string_view png, std::string_view type, size_t into, size_t occurrence) {
  const std::optional<size_t> at = FindPngChunk(png, type, occurrence);
  if (!at) throw std::invalid_argument("no such chunk");
  return std::string(png.substr(0, *at + into));
}

}  // namespace pelorin::testing
