// PNG frames for the conversion fuzzer. Mutated bytes rarely get past a
// PNG's checksums, so an option byte can have the fuzzer mend them, or
// build a whole valid file around the input, before the conversion runs.
#ifndef PELORIN_FUZZ_PNG_FRAME_H_
#define PELORIN_FUZZ_PNG_FRAME_H_

#include <string>
#include <string_view>

namespace pelorin::fuzzing {

// The input as a PNG's chunks, mended: the signature put in front when it
// is missing, an IHDR of colour type and depth `choice` picks (and Adam7
// when it says so) in place of the first chunk's header fields, or before
// it when the first chunk is no IHDR, and the checksum of every chunk that
// the input holds whole made right. Chunk lengths, types and data stay the
// fuzzer's.
std::string MendPng(std::string_view input, unsigned choice);

// A whole, valid PNG of colour type and depth `choice` picks: its size
// from the input's first two bytes, a PLTE or a tRNS key from the bytes
// after them when the choice asks for one, and the rest of the input, as
// the scanlines (each a filter byte and its row), deflated into IDAT.
std::string WrapPng(std::string_view input, unsigned choice);

}  // namespace pelorin::fuzzing

#endif  // PELORIN_FUZZ_PNG_FRAME_H_
