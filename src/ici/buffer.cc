#include "ici/buffer.h"

#include <cstddef>
#include <cstdint>
#include <new>

#include "platform/failure.h"

namespace pelorin {

uint64_t BytesFor(uint64_t count, uint64_t each) {
  if (each != 0 && count > SIZE_MAX / each) throw EOutOfMemory();
  return count * each;
}

std::unique_ptr<uint8_t[]> AllocateBuffer(uint64_t bytes) {
  // No object may be larger than the largest distance between two
  // pointers, whatever memory there is.
  if (bytes > PTRDIFF_MAX) throw EOutOfMemory();
  uint8_t* buffer = new (std::nothrow) uint8_t[static_cast<size_t>(bytes)];
  if (buffer == nullptr) throw EOutOfMemory();
  return std::unique_ptr<uint8_t[]>(buffer);
}

}  // namespace pelorin
