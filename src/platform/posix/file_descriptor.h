// An open file descriptor that closes itself.
#ifndef PELORIN_PLATFORM_POSIX_FILE_DESCRIPTOR_H_
#define PELORIN_PLATFORM_POSIX_FILE_DESCRIPTOR_H_

#include <errno.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "platform/failure.h"
#include "platform/posix/posix_error.h"

namespace pelorin {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int get() const { return fd_; }
  bool is_open() const { return fd_ >= 0; }
  // Takes `fd` in place of the one held, which is closed.
  void Reset(int fd = -1) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }
  // Closes the descriptor and returns close()'s result: a file system may
  // report a failed write only here.
  int Close() {
    int fd = fd_;
    fd_ = -1;
    return fd >= 0 ? close(fd) : 0;
  }

 private:
  int fd_;
};

// Reads up to `count` bytes at `offset` of `fd` into `into`, going on after
// short reads and interruptions, and returns how many there were: fewer only
// at the end of the file. Raises EInOutError when a read fails.
inline size_t ReadAtOffset(int fd, uint64_t offset, uint8_t* into, size_t count) {
  size_t done = 0;
  while (done < count) {
    ssize_t got = pread(fd, into + done, count - done, static_cast<off_t>(offset + done));
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      throw EInOutError(InOutCodeForErrno(errno));
    }
    done += static_cast<size_t>(got);
  }
  return done;
}

}  // namespace pelorin

#endif  // PELORIN_PLATFORM_POSIX_FILE_DESCRIPTOR_H_
