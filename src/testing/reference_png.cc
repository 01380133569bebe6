/*
 * Decodes a PNG file into blue, green, red and alpha pixels in four stages. ReadChunks checks the
 * signature and each chunk's framing, CRC and order, and gathers IHDR, PLTE, tRNS and the joined
 * IDAT data. The passes, one or Adam7's seven, fix how many scanline bytes Inflate must produce.
 * Each scanline is then unfiltered against the row above it in its pass, and Widening turns each
 * pixel into four bytes at its place in the full image. The leniency flag reaches only ReadChunks
 * and Inflate.
 */
#include "testing/reference_png.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "testing/png_adam7.h"
#include "testing/reference_ici.h"

namespace pelorin::testing {

namespace {

// Reads a byte as 0 to 255; callers keep `at` in range.
uint8_t At(std::string_view bytes, size_t at) { return static_cast<uint8_t>(bytes[at]); }

// Big-endian, as PNG stores its multi-byte integers.
uint32_t Big32(std::string_view bytes, size_t at) {
  return uint32_t{At(bytes, at)} << 24 | uint32_t{At(bytes, at + 1)} << 16 |
         uint32_t{At(bytes, at + 2)} << 8 | At(bytes, at + 3);
}

unsigned Big16(std::string_view bytes, size_t at) { return At(bytes, at) << 8 | At(bytes, at + 1); }

constexpr std::string_view kSignature("\x89PNG\r\n\x1A\n", 8);
// PNG's limit of 2^31 - 1 on chunk lengths, widths and heights.
constexpr uint32_t kLargestLength = 0x7FFFFFFF;

// This is how many samples a pixel holds: grey and palette (types 0 and 3) hold one, grey with
// alpha 2, RGB 3 and RGBA 4. Unknown types also give 1, but they never pass AllowsDepth.
unsigned Channels(uint8_t colour_type) {
  switch (colour_type) {
    case 2:
      return 3;
    case 4:
      return 2;
    case 6:
      return 4;
    default:
      return 1;
  }
}

// PNG's table of allowed depths by colour type. Any unknown type gives false, so ParseHeader
// refuses it.
bool AllowsDepth(uint8_t colour_type, uint8_t depth) {
  switch (colour_type) {
    case 0:
      return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3:
      return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2:
    case 4:
    case 6:
      return depth == 8 || depth == 16;
    default:
      return false;
  }
}

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Critical chunks have an upper-case first letter.
bool IsCritical(std::string_view type) { return type[0] >= 'A' && type[0] <= 'Z'; }

// The chunks that make the picture, gathered from the file.
struct PictureChunks {
  PngHeader header;
  std::optional<std::string_view> plte;
  std::optional<std::string_view> trns;
  std::string image_data;  // all IDAT chunks' data, joined
};

std::optional<PngHeader> ParseHeader(std::string_view data) {
  // IHDR data is exactly 13 bytes: width, height, depth, colour type, and the compression, filter
  // and interlace methods.
  if (data.size() != 13) return std::nullopt;
  PngHeader header;
  header.width = Big32(data, 0);
  header.height = Big32(data, 4);
  header.bit_depth = At(data, 8);
  header.colour_type = At(data, 9);
  const uint8_t compression = At(data, 10), filter = At(data, 11), interlace = At(data, 12);
  if (header.width == 0 || header.width > kLargestLength || header.height == 0 ||
      header.height > kLargestLength || !AllowsDepth(header.colour_type, header.bit_depth) ||
      compression != 0 || filter != 0 || interlace > 1)
    return std::nullopt;
  header.interlaced = interlace == 1;
  return header;
}

// How many PLTE entries the image's indices can name; 256 for the colour
// types whose PLTE only suggests colours.
size_t MostPaletteEntries(const PngHeader& header) {
  // For example, a 2-bit palette image can name 4 entries, so its PLTE may hold at most 4.
  return header.colour_type == 3 ? size_t{1} << header.bit_depth : 256;
}

// Whether `data` is a tRNS that the image's colour type allows.
bool IsValidTransparency(std::string_view data, uint8_t colour_type, size_t palette_entries) {
  // A grey key is one 16-bit sample and an RGB key is three. A palette tRNS may hold no more
  // alphas than PLTE has entries, so with no PLTE yet it may only be empty. Types with alpha allow
  // none.
  switch (colour_type) {
    case 0:
      return data.size() == 2;
    case 2:
      return data.size() == 6;
    case 3:
      return data.size() <= palette_entries;
    default:
      return false;
  }
}

// Walks the chunks from the signature to IEND.
std::optional<PictureChunks> ReadChunks(std::string_view png, PngLeniency leniency) {
  const bool lenient = leniency == PngLeniency::kAsConverted;
  if (png.substr(0, kSignature.size()) != kSignature) return std::nullopt;
  PictureChunks chunks;
  bool have_header = false, ended = false, in_image_data = false, image_data_ended = false;
  size_t at = kSignature.size();
  while (!ended) {
    // Sizes are compared by subtracting from what is left, so no sum can overflow. `at` never
    // passes the end, because each chunk is measured before it is stepped over. The 12 bytes are
    // the length, type and CRC.
    if (png.size() - at < 12) return std::nullopt;
    const uint32_t length = Big32(png, at);
    if (length > kLargestLength || png.size() - at - 12 < length) return std::nullopt;
    const std::string_view type = png.substr(at + 4, 4);
    const std::string_view data = png.substr(at + 8, length);
    const auto* typed = reinterpret_cast<const Bytef*>(png.data() + at + 4);
    // The CRC covers the type and the data but not the length.
    const bool crc_matches = crc32(0, typed, 4 + length) == Big32(png, at + 8 + length);
    at += size_t{12} + length;
    // IDAT chunks follow one another: any other chunk ends them.
    if (in_image_data && type != "IDAT") image_data_ended = true;
    if (!std::all_of(type.begin(), type.end(), IsLetter)) {
      // libspng tells an ancillary chunk by the bit of its first byte that
      // makes a letter lower case, and skips it whatever its type's bytes.
      if (lenient && (type[0] & 0x20) != 0) continue;
      return std::nullopt;
    }
    if (!crc_matches) {
      if (IsCritical(type)) return std::nullopt;
      continue;  // a broken ancillary chunk is dropped
    }
    // The first chunk kept must be IHDR; ancillary chunks dropped above for a bad CRC or name do
    // not count.
    if (!have_header && type != "IHDR") return std::nullopt;
    if (type == "IHDR") {
      if (have_header) return std::nullopt;
      std::optional<PngHeader> header = ParseHeader(data);
      if (!header) return std::nullopt;
      chunks.header = *header;
      have_header = true;
    } else if (type == "PLTE") {
      const uint8_t colour_type = chunks.header.colour_type;
      const bool grey = colour_type == 0 || colour_type == 4;
      // PLTE must be the only one, come before IDAT and tRNS, be non-empty, hold whole 3-byte
      // entries and stay within what indices can name. Read leniently, a grey image's PLTE must
      // still meet the length rules, but it is then not kept.
      if (chunks.plte || in_image_data || chunks.trns || (grey && !lenient) || length == 0 ||
          length % 3 != 0 || length / 3 > MostPaletteEntries(chunks.header))
        return std::nullopt;
      if (!grey) chunks.plte = data;
    } else if (type == "tRNS") {
      // Counted from the PLTE read so far, since a palette tRNS must come after it.
      const size_t entries = chunks.plte ? chunks.plte->size() / 3 : 0;
      if (chunks.trns || in_image_data ||
          !IsValidTransparency(data, chunks.header.colour_type, entries)) {
        if (lenient) continue;
        return std::nullopt;
      }
      chunks.trns = data;
    } else if (type == "IDAT") {
      if (image_data_ended) return std::nullopt;
      // A palette image needs its PLTE before the first IDAT.
      if (chunks.header.colour_type == 3 && !chunks.plte) return std::nullopt;
      in_image_data = true;
      chunks.image_data += data;
    } else if (type == "IEND") {
      ended = true;
    } else if (IsCritical(type)) {
      return std::nullopt;  // a critical chunk this decoder does not know
    }
  }
  // Without any IDAT there is no picture, even when IEND was reached.
  if (!in_image_data) return std::nullopt;
  return chunks;
}

// The bytes `stream`, one complete zlib stream, inflates to; nothing when it
// is invalid, or ends early, or holds anything but `expected` bytes. Read
// leniently, only the first `expected` bytes must be there, and whatever
// follows them is not looked at. The output grows as it comes, so that a
// header claiming a huge image costs no more than its data.
std::optional<std::string> Inflate(std::string_view stream, uint64_t expected,
                                   PngLeniency leniency) {
  z_stream z = {};
  if (inflateInit(&z) != Z_OK) return std::nullopt;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
  z.avail_in = static_cast<uInt>(stream.size());
  std::string data;
  int status = Z_OK;
  // The loop stops once the output passes `expected`, so memory stays within expected plus one 64
  // KiB piece. It also stops at the stream's end or on any error, including running out of input.
  while (status == Z_OK && data.size() <= expected) {
    char piece[1 << 16];
    z.next_out = reinterpret_cast<Bytef*>(piece);
    z.avail_out = sizeof piece;
    status = inflate(&z, Z_NO_FLUSH);
    data.append(piece, sizeof piece - z.avail_out);
  }
  inflateEnd(&z);
  // Read leniently, enough bytes are all that counts: a stream that inflates to 150 bytes when 100
  // are expected gives the first 100, even if it then failed or never ended.
  if (leniency == PngLeniency::kAsConverted && data.size() >= expected) {
    data.resize(expected);
    return data;
  }
  // Strictly, the stream must end cleanly with exactly `expected` bytes.
  if (status != Z_STREAM_END || data.size() != expected) return std::nullopt;
  return data;
}

// Sample `index` of an unfiltered row whose samples have `depth` bits.
unsigned Sample(std::string_view row, uint64_t index, uint8_t depth) {
  if (depth == 16) return Big16(row, 2 * index);
  if (depth == 8) return At(row, index);
  const uint64_t bit = index * depth;
  // Sub-byte samples are packed from the most significant bit. At depth 2, sample 5 starts at bit
  // 10, so it is in byte 1, shifted right by 8 - 2 - 2 = 4 and masked to 2 bits.
  return At(row, bit / 8) >> (8 - depth - bit % 8) & ((1u << depth) - 1);
}

// How a picture's pixels become blue, green, red and alpha.
class Widening {
 public:
  // plte_ is empty when there is no PLTE. tRNS becomes per-index alphas for a palette; otherwise
  // it becomes 16-bit key samples, one for grey and three for RGB.
  explicit Widening(const PictureChunks& chunks)
      : header_(chunks.header), plte_(chunks.plte.value_or("")) {
    if (!chunks.trns) return;
    if (header_.colour_type == 3) {
      alphas_ = *chunks.trns;
    } else {
      for (size_t i = 0; i < chunks.trns->size(); i += 2) key_.push_back(Big16(*chunks.trns, i));
    }
  }

  // Pixel `x` of the unfiltered row `row`, 4 bytes at `bgra`.
  void Pixel(std::string_view row, uint64_t x, char* bgra) const {
    const uint8_t depth = header_.bit_depth;
    const unsigned channels = Channels(header_.colour_type);
    unsigned samples[4] = {};
    // `x` counts pixels within this row of the pass, not image columns. Samples beyond the colour
    // type's count stay 0.
    for (unsigned i = 0; i < channels; ++i) samples[i] = Sample(row, x * channels + i, depth);
    unsigned blue, green, red, alpha = 255;
    switch (header_.colour_type) {
      case 3: {
        const size_t index = samples[0];
        // An index past PLTE gives opaque black. An index within PLTE but past tRNS's end keeps
        // alpha 255.
        if (3 * index + 3 > plte_.size()) {
          red = green = blue = 0;
        } else {
          red = At(plte_, 3 * index);
          green = At(plte_, 3 * index + 1);
          blue = At(plte_, 3 * index + 2);
          if (index < alphas_.size()) alpha = At(alphas_, index);
        }
        break;
      }
      case 0:
      case 4:
        red = green = blue = Eight(samples[0]);
        if (header_.colour_type == 4) alpha = Eight(samples[1]);
        // The key is compared with the raw sample at the file's depth, before widening.
        if (!key_.empty() && samples[0] == key_[0]) alpha = 0;
        break;
      default:
        red = Eight(samples[0]);
        green = Eight(samples[1]);
        blue = Eight(samples[2]);
        if (header_.colour_type == 6) alpha = Eight(samples[3]);
        if (!key_.empty() && samples[0] == key_[0] && samples[1] == key_[1] &&
            samples[2] == key_[2])
          alpha = 0;
        break;
    }
    bgra[0] = static_cast<char>(blue);
    bgra[1] = static_cast<char>(green);
    bgra[2] = static_cast<char>(red);
    bgra[3] = static_cast<char>(alpha);
  }

 private:
  // A sample of the file's depth as 8 bits.
  unsigned Eight(unsigned sample) const {
    switch (header_.bit_depth) {
      case 16:
        // At 16 bits only the high byte is kept, so 0x1234 becomes 0x12.
        return sample >> 8;
      case 8:
        return sample;
      default:
        // For 1, 2 and 4 bits the factor is 255, 85 or 17, so 4-bit sample 10 becomes 170 and each
        // depth's largest sample becomes 255.
        return sample * (255 / ((1u << header_.bit_depth) - 1));
    }
  }

  PngHeader header_;
  std::string_view plte_;
  std::string_view alphas_;
  std::vector<unsigned> key_;
};

unsigned Paeth(unsigned left, unsigned above, unsigned upper_left) {
  // The predictor picks the neighbour nearest to left + above - upper_left, ties going to left,
  // then to above. Signed arithmetic keeps negative estimates: with left 10, above 20 and
  // upper_left 15, the estimate is 15 and upper_left wins.
  const int estimate = static_cast<int>(left + above) - static_cast<int>(upper_left);
  const int to_left = std::abs(estimate - static_cast<int>(left));
  const int to_above = std::abs(estimate - static_cast<int>(above));
  const int to_upper_left = std::abs(estimate - static_cast<int>(upper_left));
  if (to_left <= to_above && to_left <= to_upper_left) return left;
  if (to_above <= to_upper_left) return above;
  return upper_left;
}

// Undoes filter `type` on `row` in place, `prior` being the unfiltered row
// above it in its pass (zeros for the first). False for an unknown type.
bool Unfilter(uint8_t type, std::string& row, const std::string& prior, size_t pixel_bytes) {
  // `left` is read from `row` after it has been unfiltered in place, as the filters need.
  // `pixel_bytes` is whole bytes per pixel, 1 for depths below 8. Sums wrap modulo 256.
  for (size_t i = 0; i < row.size(); ++i) {
    const unsigned left = i >= pixel_bytes ? At(row, i - pixel_bytes) : 0;
    const unsigned above = At(prior, i);
    const unsigned upper_left = i >= pixel_bytes ? At(prior, i - pixel_bytes) : 0;
    unsigned prediction = 0;
    switch (type) {
      case 0:
        break;
      case 1:
        prediction = left;
        break;
      case 2:
        prediction = above;
        break;
      case 3:
        prediction = (left + above) / 2;
        break;
      case 4:
        prediction = Paeth(left, above, upper_left);
        break;
      default:
        return false;
    }
    row[i] = static_cast<char>((At(row, i) + prediction) & 0xFF);
  }
  return true;
}

uint64_t RowBytes(uint64_t width, const PngHeader& header) {
  // Whole bytes for `width` pixels, the last one rounded up: 13 pixels of 1-bit grey take 2 bytes,
  // and 13 of 8-bit RGB take 39.
  return (width * Channels(header.colour_type) * header.bit_depth + 7) / 8;
}

// The passes of `header`'s image: Adam7's seven, or one of every pixel.
std::vector<Adam7Pass> Passes(const PngHeader& header) {
  if (!header.interlaced) return {{0, 0, 1, 1}};
  return {std::begin(kAdam7Passes), std::end(kAdam7Passes)};
}

}  // namespace

std::optional<PngHeader> ReadPngHeader(std::string_view png) {
  const size_t at = kSignature.size();
  // The fields sit at fixed offsets after the signature, past 4 length bytes and the type; the
  // interlace byte is at 12 within the data. Neither the length nor the CRC is read, and no value
  // is checked.
  if (png.size() < at + 8 + 13 || png.substr(at + 4, 4) != "IHDR") return std::nullopt;
  PngHeader header;
  header.width = Big32(png, at + 8);
  header.height = Big32(png, at + 12);
  header.bit_depth = At(png, at + 16);
  header.colour_type = At(png, at + 17);
  header.interlaced = At(png, at + 20) == 1;
  return header;
}

std::optional<ReferencePngImage> ReferencePngDecode(std::string_view png, PngLeniency leniency) {
  const std::optional<PictureChunks> chunks = ReadChunks(png, leniency);
  if (!chunks) return std::nullopt;
  const PngHeader& header = chunks->header;
  const std::vector<Adam7Pass> passes = Passes(header);

  uint64_t expected = 0;
  for (const Adam7Pass& pass : passes) {
    const uint64_t columns = Adam7Extent(header.width, pass.first_column, pass.column_step);
    const uint64_t rows = Adam7Extent(header.height, pass.first_row, pass.row_step);
    // Each row of a pass takes a filter byte plus its row bytes, and a pass with no columns is
    // left out, filter bytes too. A plain 13 x 11 8-bit RGB image expects 11 * (1 + 39) = 440
    // bytes.
    if (columns > 0) expected += rows * (1 + RowBytes(columns, header));
  }
  // Inflate gets the total, so it refuses a stream of any other length before any row is read.
  const std::optional<std::string> scanlines = Inflate(chunks->image_data, expected, leniency);
  if (!scanlines) return std::nullopt;

  ReferencePngImage image;
  image.header = header;
  // Allocated only after the scanlines have inflated, at 4 bytes a pixel and zeroed.
  image.bgra.assign(size_t{4} * header.width * header.height, '\0');
  const Widening widening(*chunks);
  // Filters work on whole bytes: 16-bit RGB steps 6 bytes back, and depths that fit several pixels
  // in a byte step back 1.
  const size_t pixel_bytes =
      std::max<size_t>(1, Channels(header.colour_type) * header.bit_depth / 8);
  size_t at = 0;
  for (const Adam7Pass& pass : passes) {
    const uint64_t columns = Adam7Extent(header.width, pass.first_column, pass.column_step);
    const uint64_t rows = Adam7Extent(header.height, pass.first_row, pass.row_step);
    if (columns == 0) continue;
    const uint64_t row_bytes = RowBytes(columns, header);
    // Each pass starts with a row of zeros above its first row.
    std::string prior(row_bytes, '\0');
    for (uint64_t r = 0; r < rows; ++r) {
      // This stays in range, since `scanlines` holds exactly `expected` bytes and the loops walk
      // the same passes that summed it.
      const uint8_t filter = At(*scanlines, at);
      std::string row = scanlines->substr(at + 1, row_bytes);
      at += 1 + row_bytes;
      // A filter type above 4 fails the whole decode.
      if (!Unfilter(filter, row, prior, pixel_bytes)) return std::nullopt;
      const uint64_t y = pass.first_row + r * pass.row_step;
      for (uint64_t c = 0; c < columns; ++c) {
        const uint64_t x = pass.first_column + c * pass.column_step;
        // Column c of the pass lands at x, y in the full image, 4 bytes a pixel.
        widening.Pixel(row, c, &image.bgra[4 * (y * header.width + x)]);
      }
      prior = std::move(row);
    }
  }
  return image;
}

std::optional<std::string> ReferencePngIci(std::string_view png, PngLeniency leniency) {
  const std::optional<ReferencePngImage> image = ReferencePngDecode(png, leniency);
  if (!image) return std::nullopt;
  // Packs the rows in stored order, top first, with no ReverseRows step.
  return ReferenceIciPixels(image->bgra);
}

}  // namespace pelorin::testing
