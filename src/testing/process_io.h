// Test helper: how much a program wrote, as /proc/<pid>/io counts it.
#ifndef PELORIN_TESTING_PROCESS_IO_H_
#define PELORIN_TESTING_PROCESS_IO_H_

#include <chrono>
#include <cstdint>
#include <optional>

#include "testing/child_process.h"

namespace pelorin::testing {

struct WrittenBytes {
  // "wchar": what the process handed to write calls, whether or not it
  // reached a disk. Zeros a program wrote itself to fill a gap count here.
  uint64_t handed = 0;
  // "write_bytes": what the file systems it wrote to made ready for their
  // storage on its behalf, counted as pages are dirtied. Zeros a file
  // system writes into a gap count here; a file system without storage of
  // its own (tmpfs) counts nothing.
  uint64_t stored = 0;
};

// Waits for `child` to end, for at most `limit`, without collecting it, so
// that its /proc entry still holds its counts, and returns them. nullopt
// when it is still running after `limit` (a test then fails, and the child
// is killed with the ChildProcess) or its counts cannot be read.
std::optional<WrittenBytes> WrittenBytesAtEnd(ChildProcess& child, std::chrono::milliseconds limit);

}  // namespace pelorin::testing

#endif  // PELORIN_TESTING_PROCESS_IO_H_
