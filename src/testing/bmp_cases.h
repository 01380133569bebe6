// BMP files made by hand, each with what it must give: pictures that show
// every rule at work, with their pixels, and every way a file fails, with
// its exact failure, where two faults meet the one found first. The tests'
// reference decoder and Pelorin's own are both held to them.
#ifndef PELORIN_TESTING_BMP_CASES_H_
#define PELORIN_TESTING_BMP_CASES_H_

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "testing/bmp_fixture.h"

namespace pelorin::testing {

struct BmpWorkedCase {
  const char* name;
  BmpSpec spec;
  std::string bgra;  // blue, green, red, alpha; rows top first
};
void PrintTo(const BmpWorkedCase& c, std::ostream* out);
std::vector<BmpWorkedCase> BmpWorkedCases();

struct BmpFailureCase {
  const char* name;
  std::string bmp;
  const char* failure_class;  // "EInOutError" or "EInvalidGraphic"
  std::string message;
};
void PrintTo(const BmpFailureCase& c, std::ostream* out);
std::vector<BmpFailureCase> BmpFailureCases();

// A `width` x `height` picture of `bits` and `compression` with an info
// header of `header` bytes and nothing else set.
BmpSpec BmpSpecOf(uint32_t header, int32_t width, int32_t height, uint16_t bits,
                  uint32_t compression = kBmpRgb);

// Two rows of two 24-bit pixels, bottom-up, the rows' padding 0xEE, with an
// info header of `header` bytes; and their pixels, top row first.
BmpSpec TwoByTwoBmp(uint32_t header = kBmpInfoHeader);
std::string TwoByTwoBgra();

// `spec` as `change` leaves it.
template <class Change>
BmpSpec With(BmpSpec spec, Change change) {
  change(spec);
  return spec;
}

}  // namespace pelorin::testing

#endif  // PELORIN_TESTING_BMP_CASES_H_
