// A PNG decoder for tests and the fuzzer, written the plainest way from the
// format's definition and the conversion's rules, to hold Pelorin's decoding
// against. It uses zlib's inflate and nothing of libspng or of Pelorin.
//
// Each pixel becomes 8-bit blue, green, red and alpha:
//   - 16-bit samples keep their high byte;
//   - grey of 1, 2 or 4 bits widens by bit replication (x255, x85, x17);
//   - a palette index gives its PLTE entry, with alpha from tRNS where tRNS
//     has an entry for it and 255 past its end; an index past the end of
//     PLTE gives opaque black;
//   - grey or RGB equal to the tRNS key, compared at the file's own depth,
//     gets alpha 0, every other pixel 255; grey + alpha and RGBA keep their
//     stored alpha;
//   - every other ancillary chunk is ignored (an animated PNG gives its
//     default image, the one in IDAT).
// Rows stay in stored order, top first.
#ifndef PELORIN_TESTING_REFERENCE_PNG_H_
#define PELORIN_TESTING_REFERENCE_PNG_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pelorin::testing {

// What IHDR says.
struct PngHeader {
  uint32_t width = 0;
  uint32_t height = 0;
  uint8_t bit_depth = 0;
  uint8_t colour_type = 0;
  bool interlaced = false;
};

// The IHDR of `png`, read from where it must be, right after the signature,
// without any other check; nothing when it is not there.
std::optional<PngHeader> ReadPngHeader(std::string_view png);

// How a file whose fate PNG's rules leave open is read.
enum class PngLeniency {
  // PNG's own rules: such a file is invalid.
  kPngRules,
  // As the program reads it (through libspng): image data past the last
  // row, and a missing zlib end or Adler-32 after it, are ignored; a PLTE
  // in a grey image is ignored; a tRNS of the wrong length, in a colour
  // type with alpha, longer than PLTE, repeated or out of place is dropped.
  kAsConverted,
};

struct ReferencePngImage {
  PngHeader header;
  std::string bgra;  // 4 bytes a pixel, rows top first
};

// The decoded image of `png`, or nothing when it is not a complete, valid
// PNG: cut short, without IEND, with a wrong CRC on a critical chunk (one on
// an ancillary chunk drops that chunk), a missing or unknown critical chunk,
// header fields PNG does not allow, or image data that does not inflate to
// every scanline with a valid filter type.
//
// Where the conversion's rules leave a file's fate open, it holds to PNG's
// own and finds nothing, though libspng converts such a file: a zlib stream
// whose end or Adler-32 check is missing after the last row, image data
// that goes on past it, PLTE in a grey image, a tRNS of the wrong length or
// in a colour type with alpha, a tRNS longer than PLTE.
std::optional<ReferencePngImage> ReferencePngDecode(std::string_view png,
                                                    PngLeniency leniency = PngLeniency::kPngRules);

// The ICI image of `png`, its rows in stored order; nothing when it does
// not decode.
std::optional<std::string> ReferencePngIci(std::string_view png,
                                           PngLeniency leniency = PngLeniency::kPngRules);

}  // namespace pelorin::testing

#endif  // PELORIN_TESTING_REFERENCE_PNG_H_
