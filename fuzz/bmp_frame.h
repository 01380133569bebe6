// BMP frames for the conversion fuzzer. Mutated bytes seldom make a BMP
// whose headers pass every check, so an option byte can have the fuzzer
// mend them, or build a whole valid file around the input, before the
// conversion runs; the files are made with the tests' BMP writer
// (testing/bmp_fixture.h).
#ifndef PELORIN_FUZZ_BMP_FRAME_H_
#define PELORIN_FUZZ_BMP_FRAME_H_

#include <string>
#include <string_view>

namespace pelorin::fuzzing {

// How many choices each of the two takes.
constexpr unsigned kBmpMendChoices = 32;
constexpr unsigned kBmpBuildChoices = 32;

// The input as a BMP, mended: "BM" in front and an info header size of the
// eight BMP readers know, as `choice` picks, in place of the input's own
// (the file grown with zeros to hold that header and four masks after it).
// Some choices also make the bit count and compression a pair that the
// header can name (picked by the input's bit count), the size small (at
// most 64 x 64, the input's row order kept), the colours used no more than
// the indices reach and the masks runs of bits that do not overlap; some
// point the pixel offset at the end of the headers, the masks and the
// palette. Every other byte stays the fuzzer's.
std::string MendBmp(std::string_view input, unsigned choice);

// A whole, valid BMP of a bit count and compression `choice` picks, stored
// bottom-up or, where the header allows, top-down as it also picks: its
// size, info header size,
// colours used, masks, a gap before the pixels and, for 32 bits without
// masks, how many rows from the top have every fourth byte 0 taken from
// the input's first bytes; the palette, then the rows from the bytes after
// them (zeros where the input runs out). Run-length data is made of
// commands the input picks one after another (encoded and absolute runs,
// ends of line, deltas, an early end of bitmap), each kept inside the
// picture.
std::string BuildBmp(std::string_view input, unsigned choice);

}  // namespace pelorin::fuzzing

#endif  // PELORIN_FUZZ_BMP_FRAME_H_
