// Memory for pixels and their encoding, taken in one checked way: a size is
// checked before it is multiplied, and memory that cannot be had is
// EOutOfMemory, never a crash.
#ifndef PELORIN_ICI_BUFFER_H_
#define PELORIN_ICI_BUFFER_H_

#include <cstdint>
#include <memory>

namespace pelorin {

// The bytes of `count` items of `each` bytes. Raises EOutOfMemory when that
// is more than this program can address.
uint64_t BytesFor(uint64_t count, uint64_t each);

// A buffer of `bytes`, uninitialised. Raises EOutOfMemory when it cannot be
// had.
std::unique_ptr<uint8_t[]> AllocateBuffer(uint64_t bytes);

}  // namespace pelorin

#endif  // PELORIN_ICI_BUFFER_H_
