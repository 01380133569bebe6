// A BMP decoder for tests and the fuzzer, written the plainest way, one
// pixel at a time, from the BMP rules Pelorin adopts, to hold Pelorin's own
// decoder against. It shares no code with it.
//
// The rules in short (the checks in this order, the first that applies
// deciding the failure):
//   1. "BA" at byte 0: an OS/2 bitmap array, refused. Any other file is
//      read as a BMP: its first two bytes are not looked at again.
//   2. Fewer than 18 bytes: short.
//   3. An info header of other than 12, 16, 40, 52, 56, 64, 108 or 124
//      bytes: refused.
//   4. The file ends inside the info header or the masks after a 40-byte
//      one: short.
//   5. JPEG, PNG, OS/2 Huffman 1D and RLE24, other compression codes:
//      refused; then 64-bit pixels, refused whatever the compression (so
//      64 bits with RLE8 is refused, not corrupt).
//   6. A bit count the compression does not allow: corrupt.
//   7. A width below 1, a height of 0: corrupt.
//   8. Top-down run-length data: refused.
//   9. BI_BITFIELDS and BI_ALPHABITFIELDS: a mask that is not one run of
//      set bits, then masks that share a bit: corrupt.
//  10. 1 to 8 bits: a palette of more than 256 entries: corrupt.
//  11. A pixel offset inside the headers (and the palette): corrupt.
//  12. The file ends before the palette's end or, uncompressed, before the
//      last stored row: short. Run-length data fails at its first fault; a
//      run that starts past the last row fails as that, even when it also
//      runs past the row's end.
// Then each pixel becomes 8-bit blue, green, red and alpha: palette colours
// opaque, an index past the palette's end opaque black; 16 bits 5-5-5 or
// the masks, each channel scaled from its own bits with rounding (which
// for 5 and 6 bits is not always bit replication: 5-bit 24 gives 197, not
// 198, though the ICI bits are the same either way); 24 bits
// opaque; 32 bits by the masks, or (BI_RGB) with the fourth byte as alpha
// only when some pixel's fourth byte is not 0. Pixels that run-length data
// never sets are transparent black.
#ifndef PELORIN_TESTING_REFERENCE_BMP_H_
#define PELORIN_TESTING_REFERENCE_BMP_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pelorin::testing {

// What the headers of a BMP say, read as its info header's size lays them
// out: 16-bit width and height for 12 bytes, no compression (0) nor colours
// used (0) for 12 and 16.
struct ReferenceBmpHeader {
  uint32_t info_header_size = 0;
  int32_t width = 0;
  int32_t height = 0;
  uint16_t bit_count = 0;
  uint32_t compression = 0;
  uint32_t colours_used = 0;
  uint32_t pixel_offset = 0;
};

// The headers of `bmp` without any check, for tests of what a maker wrote;
// nothing when the file ends before the fields its header size names (the
// whole 40 bytes for a header of 40 or more).
std::optional<ReferenceBmpHeader> ReadBmpHeader(std::string_view bmp);

// How converting a BMP must end.
struct ReferenceBmpOutcome {
  // When it converts: 4 bytes a pixel, blue green red alpha, rows top first.
  std::optional<std::string> bgra;
  uint32_t width = 0;
  uint32_t height = 0;
  // Otherwise "EInOutError" or "EInvalidGraphic", and the exact message:
  // "Read beyond end of file", "This BMP variant cannot be converted: ...",
  // "Corrupt BMP image: ...".
  std::string failure_class;
  std::string message;
  // Whether the failure lies in run-length data, which is checked as it is
  // decoded: every other one is found before any pixel is converted.
  bool found_decoding = false;
};

// What converting `bmp` must give. A picture that converts is held whole:
// a run-length file that claims a huge picture and ends at once costs its
// full size. Uncompressed data is measured before any pixel is held;
// run-length data holds the pixels its runs set until it ends.
ReferenceBmpOutcome ReferenceBmpOutcomeOf(std::string_view bmp);

// Its ICI image, rows top first, or nothing when the conversion must fail.
std::optional<std::string> ReferenceBmpIci(std::string_view bmp);

}  // namespace pelorin::testing

#endif  // PELORIN_TESTING_REFERENCE_BMP_H_
