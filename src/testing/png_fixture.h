// PNG files for tests, made by hand in memory: every header field, chunk and
// byte of image data is the test's choice, so that tests reach the corners
// of the format and can break a file exactly where they mean to.
#ifndef PELORIN_TESTING_PNG_FIXTURE_H_
#define PELORIN_TESTING_PNG_FIXTURE_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace pelorin::testing {

// The eight bytes every PNG file starts with.
inline constexpr char kPngFileSignature[] = "\x89PNG\r\n\x1A\n";

// The colour types PNG defines.
enum PngColour : uint8_t {
  kPngGrey = 0,
  kPngRgb = 2,
  kPngPalette = 3,
  kPngGreyAlpha = 4,
  kPngRgba = 6,
};

// The five scanline filter types.
enum PngFilter : uint8_t { kFilterNone, kFilterSub, kFilterUp, kFilterAverage, kFilterPaeth };
// Not a type of its own: in a PngSpec's filters, the type whose filtered
// bytes, read as signed, add up to the least in absolute value, chosen for
// each scanline as libpng and libspng choose when they save a file.
inline constexpr uint8_t kFilterAdaptive = 0xFF;

// Samples per pixel of `colour_type`: 1 to 4.
unsigned PngChannels(uint8_t colour_type);
// The bytes a row of `width` pixels takes as stored, without its filter
// byte: sub-byte pixels packed, the row ended on a whole byte.
uint64_t PngStoredRowBytes(uint64_t width, uint8_t colour_type, uint8_t bit_depth);

// `samples` (each below 2^bit_depth), rows of `width` pixels of `channels`
// samples, top row first, packed as PNG stores them: 16-bit samples
// big-endian, smaller ones most significant bits first, each row padded to
// a whole byte with zero bits.
std::string PackSamples(const std::vector<uint16_t>& samples, uint64_t width, unsigned channels,
                        uint8_t bit_depth);

struct PngSpec {
  uint32_t width = 1;
  uint32_t height = 1;
  uint8_t colour_type = kPngRgba;
  uint8_t bit_depth = 8;
  bool interlaced = false;
  // The image's rows as stored, top first (PackSamples() makes them), each
  // PngStoredRowBytes() long.
  std::string samples;
  // Written when set: the data of PLTE (3 bytes an entry) and of tRNS.
  std::optional<std::string> plte;
  std::optional<std::string> trns;
  // The filter type of each scanline in turn, the list repeated as often as
  // needed; an interlaced image's scanlines count pass after pass.
  std::vector<uint8_t> filters = {kFilterNone};
  // The zlib stream goes into IDAT chunks of this many bytes each (the last
  // one shorter); 0: all of it in one.
  size_t idat_bytes = 0;
  // The zlib level and strategy WritePngFile deflates with: the fastest
  // level and the default strategy (0) unless set. libspng saves filtered
  // image data at level 6 with Z_FILTERED (1).
  int write_level = 1;
  int write_strategy = 0;
  // Whole chunks (PngChunk() makes them) put in as they are: after IHDR,
  // PLTE and tRNS, before the first IDAT; after the last IDAT, before IEND;
  // and whatever bytes follow IEND.
  std::string before_idat;
  std::string after_idat;
  std::string after_iend;
};

// Every filter type, for a PngSpec to use in turn.
inline const std::vector<uint8_t> kAllPngFilters = {kFilterNone, kFilterSub, kFilterUp,
                                                    kFilterAverage, kFilterPaeth};

// Every colour type at every depth PNG allows, named for test cases.
struct PngLayout {
  const char* name;
  uint8_t colour_type;
  uint8_t bit_depth;
};
void PrintTo(const PngLayout& layout, std::ostream* out);
extern const PngLayout kPngLayouts[15];

// A `width` x `height` picture of `colour_type` and `bit_depth` whose
// samples are random, drawn from `seed`; a palette picture gets a random
// PLTE entry for every index its depth names. The rest (filters,
// interlacing, tRNS) is the caller's to choose.
PngSpec RandomPngSpec(uint8_t colour_type, uint8_t bit_depth, uint32_t width, uint32_t height,
                      uint32_t seed = 1);

// The whole file `spec` describes.
std::string MakePng(const PngSpec& spec);

// The image data of `spec` before compression: each scanline's filter type
// and its filtered bytes, the seven Adam7 passes one after another when it
// is interlaced (a pass without pixels has no scanlines).
std::string PngScanlines(const PngSpec& spec);

// Writes a PNG of `spec` to `path` without holding its image: stored row y
// is `row_of(y)`, asked for as the scanlines need it (an interlaced image
// asks for some rows several times), and `spec.samples` is not used. The
// image data is deflated as it comes, as `spec.write_level` and
// `write_strategy` say, into IDAT
// chunks of at most `spec.idat_bytes` (1 MiB when 0). Throws when the file
// cannot be written.
void WritePngFile(const std::string& path, const PngSpec& spec,
                  const std::function<std::string(uint64_t y)>& row_of);

// `data` as one zlib stream.
std::string ZlibStream(std::string_view data);

// A chunk: the length of `data`, `type`, `data` and a correct CRC.
std::string PngChunk(std::string_view type, std::string_view data);
// The 13 bytes of IHDR's data; compression and filter method 0.
std::string IhdrData(uint32_t width, uint32_t height, uint8_t bit_depth, uint8_t colour_type,
                     bool interlaced);
// The three chunks of an animated PNG: acTL for `frames` frames played
// forever, the fcTL of a frame of `width` x `height` at the top left, and
// fdAT with a frame's zlib `data`. Frames after the first count their fcTL
// and fdAT chunks by `sequence`.
std::string ActlChunk(uint32_t frames);
std::string FctlChunk(uint32_t sequence, uint32_t width, uint32_t height);
std::string FdatChunk(uint32_t sequence, std::string_view data);

// Where the `occurrence`-th chunk of `type` in `png` starts (its length
// field), or nothing when there is none.
std::optional<size_t> FindPngChunk(std::string_view png, std::string_view type,
                                   size_t occurrence = 0);
// `png` with a wrong CRC on that chunk, which must be there.
std::string WithWrongCrc(std::string png, std::string_view type, size_t occurrence = 0);
// The first bytes of `png`, up to `into` bytes past the start of the chunk
// `type`: a file cut short inside that chunk.
std::string CutInside(std::string_view png, std::string_view type, size_t into,
                      size_t occurrence = 0);

}  // namespace pelorin::testing

#endif  // PELORIN_TESTING_PNG_FIXTURE_H_
