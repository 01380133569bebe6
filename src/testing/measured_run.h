// Test helper: the built program converting a large picture while the
// kernel's count of its peak resident memory (VmHWM) is read at the end of
// its run, as it waits: for Enter after a conversion, or to write its
// report to a standard error that is kept full. POSIX only.
#ifndef PELORIN_TESTING_MEASURED_RUN_H_
#define PELORIN_TESTING_MEASURED_RUN_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "testing/child_process.h"
#include "testing/temp_dir.h"

namespace pelorin::testing {

// What the program may hold resident at most, whatever the picture's size:
// it streams.
constexpr uint64_t kMemoryBound = uint64_t{16} << 20;

struct MeasuredRun {
  RunResult run;
  uint64_t peak_bytes = 0;  // 0 when the run's end could not be caught
};

// Converts `source` in `dir` and reads the program's peak resident memory
// at the end of its run.
MeasuredRun ConvertMeasured(const TempDir& dir, const std::string& source);

// Why a measured run cannot be had here (AddressSanitizer, whose shadow
// memory is resident too; a system that does not show a process's system
// call), or "" when it can.
std::string WhyMemoryCannotBeMeasured();

// Whether the ICI file at `path` holds exactly the ICI rows of
// `bgra_row(y)` for each y of `height`, read a row at a time.
::testing::AssertionResult HoldsIciRows(const std::string& path, uint64_t width, uint64_t height,
                                        const std::function<std::string(uint64_t)>& bgra_row);

}  // namespace pelorin::testing

#endif  // PELORIN_TESTING_MEASURED_RUN_H_
