// A file read forward from an offset through a buffer, for data that can
// only be decoded from its front: run-length packets, command streams.
#ifndef PELORIN_FORMATS_FORWARD_READER_H_
#define PELORIN_FORMATS_FORWARD_READER_H_

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/byte_file.h"

namespace pelorin {

class ForwardReader {
 public:
  // Reads `file`, which must outlive the reader, from `offset` on, in
  // pieces of up to `longest_take` bytes at a time. Raises EOutOfMemory
  // when its buffer cannot be had.
  ForwardReader(ByteSource& file, uint64_t offset, size_t longest_take);

  // The next `count` bytes (at most the longest take), which stay valid
  // until the next call. Raises EInOutError "Read beyond end of file" when
  // the file ends before them; nothing past them is looked at.
  const uint8_t* Take(size_t count);
  uint8_t TakeByte() { return *Take(1); }

 private:
  // Reads go in pieces of up to 256 KiB: on 256 MiB of packets, 64 KiB
  // pieces cost 8% more time in system calls, 1 MiB ones no less, and this
  // still stays in the core's cache beside a band. A small file gets a
  // buffer its own size, but never less than the longest take.
  static constexpr size_t kLargestBuffer = size_t{256} << 10;

  ByteSource& file_;
  uint64_t next_read_offset_;
  size_t buffer_bytes_;
  std::unique_ptr<uint8_t[]> buffer_;
  size_t buffer_begin_ = 0;
  size_t buffer_end_ = 0;
};

}  // namespace pelorin

#endif  // PELORIN_FORMATS_FORWARD_READER_H_
