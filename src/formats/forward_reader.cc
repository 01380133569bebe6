/*
 * Serves a file's bytes in order from a fixed start. The constructor sizes one buffer from what is
 * left of the file, and each Take returns a pointer into that buffer. When a request needs more
 * than is held, Take moves the unread tail to the front and reads more.
 */
#include "formats/forward_reader.h"

#include <algorithm>
#include <cstring>

#include "ici/buffer.h"
#include "platform/failure.h"

namespace pelorin {

namespace {

// The bytes left after offset, kept between longest_take and the larger of largest and
// longest_take: 10 bytes left, a take of 4 and a largest of 256 KiB give 10, and an offset past
// the end gives 4.
size_t BufferBytesFor(ByteSource& file, uint64_t offset, size_t longest_take, size_t largest) {
  const uint64_t size = file.Size();
  const uint64_t left = size > offset ? size - offset : 0;
  return static_cast<size_t>(
      std::clamp<uint64_t>(left, longest_take, std::max<uint64_t>(largest, longest_take)));
}

}  // namespace

ForwardReader::ForwardReader(ByteSource& file, uint64_t offset, size_t longest_take)
    : file_(file),
      next_read_offset_(offset),
      buffer_bytes_(BufferBytesFor(file, offset, longest_take, kLargestBuffer)),
      buffer_(AllocateBuffer(buffer_bytes_)) {}

const uint8_t* ForwardReader::Take(size_t count) {
  if (buffer_end_ - buffer_begin_ < count) {
    // Keep what is left at the front, then fill the rest.
    std::memmove(buffer_.get(), buffer_.get() + buffer_begin_, buffer_end_ - buffer_begin_);
    buffer_end_ -= buffer_begin_;
    buffer_begin_ = 0;
    // ReadAt may return fewer bytes than asked, so this loops until count bytes are held; a read
    // of 0 means the file ended first.
    while (buffer_end_ < count) {
      const size_t got =
          file_.ReadAt(next_read_offset_, buffer_.get() + buffer_end_, buffer_bytes_ - buffer_end_);
      if (got == 0) throw EInOutError(kReadBeyondEndOfFile);
      next_read_offset_ += got;
      buffer_end_ += got;
    }
  }
  const uint8_t* taken = buffer_.get() + buffer_begin_;
  buffer_begin_ += count;
  return taken;
}

}  // namespace pelorin
