// Adam7, PNG's interlacing, for the tests' PNG writer and reference
// decoder: seven passes, each the pixels at a first column and row and
// every step-th one after them.
#ifndef PELORIN_TESTING_PNG_ADAM7_H_
#define PELORIN_TESTING_PNG_ADAM7_H_

#include <cstdint>

namespace pelorin::testing {

struct Adam7Pass {
  uint32_t first_column, first_row, column_step, row_step;
};

inline constexpr Adam7Pass kAdam7Passes[7] = {
    {0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
    {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2},
};

// How many of `size` columns (or rows) a pass starting at `first` with
// `step` takes.
inline uint64_t Adam7Extent(uint64_t size, uint32_t first, uint32_t step) {
  return size > first ? (size - first + step - 1) / step : 0;
}

}  // namespace pelorin::testing

#endif  // PELORIN_TESTING_PNG_ADAM7_H_
