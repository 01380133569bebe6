// The conversion worked out the plainest way, one pixel at a time straight
// from the formats' definitions, for tests and the fuzzer to hold the real
// decoders and encoders against. It shares no code with them.
#ifndef PELORIN_TESTING_REFERENCE_ICI_H_
#define PELORIN_TESTING_REFERENCE_ICI_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pelorin::testing {

// The ICI pixels of `bgra`, pixels of 8-bit blue, green, red and alpha in
// the order given.
std::string ReferenceIciPixels(std::string_view bgra);

// The rows of `bgra` (each `width` pixels) in the opposite order.
std::string ReverseRows(std::string_view bgra, size_t width);

// How converting a TGA file must end.
struct ReferenceOutcome {
  std::optional<std::string> ici;  // its ICI image, when it converts
  std::string failure_class;       // otherwise the failure it ends in,
  std::string message;             // e.g. "EInOutError", "Read beyond end of file"
};

// What converting the file `tga` must give. A header that names a TGA
// image type of no variant is refused by name, whatever the image's size.
// A file that ends early fails as "Read beyond end of file", found before
// any pixel for uncompressed data. Run-length encoded data is decoded `band_rows` stored rows at a
// time (0: all of them), and a band's colour indices are looked up only
// once it is whole: data that ends within the band of the first index
// outside the map fails as short, not as corrupt.
ReferenceOutcome ReferenceOutcomeOf(std::string_view tga, uint64_t band_rows = 0);

// Its ICI image, or nothing when the conversion must fail.
std::optional<std::string> ReferenceConversion(std::string_view tga);

// The ICI image of a TGA file that converts; "" for one that does not.
std::string ReferenceIci(std::string_view tga);

}  // namespace pelorin::testing

#endif  // PELORIN_TESTING_REFERENCE_ICI_H_
