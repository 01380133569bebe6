#include "formats/tga/tga_rle.h"

#include <algorithm>
#include <cstring>

namespace pelorin {

RunLengthDecoder::RunLengthDecoder(ByteSource& file, uint64_t offset, unsigned pixel_bytes)
    : packets_(file, offset, kLongestPacket), pixel_bytes_(pixel_bytes) {}

void RunLengthDecoder::Decode(size_t count, uint8_t* into) {
  while (count > 0) {
    if (packet_left_ == 0) {
      const uint8_t head = packets_.TakeByte();
      packet_left_ = (head & 0x7Fu) + 1;
      packet_is_run_ = (head & 0x80u) != 0;
      if (packet_is_run_) std::memcpy(run_value_, packets_.Take(pixel_bytes_), pixel_bytes_);
    }
    const size_t pixels = std::min<size_t>(packet_left_, count);
    const size_t bytes = pixels * pixel_bytes_;
    if (packet_is_run_) {
      // One value, then copies of what is already there, doubling: a run
      // costs a few copies, not one a pixel.
      std::memcpy(into, run_value_, pixel_bytes_);
      for (size_t filled = pixel_bytes_; filled < bytes; filled *= 2)
        std::memcpy(into + filled, into, std::min(filled, bytes - filled));
    } else {
      std::memcpy(into, packets_.Take(bytes), bytes);  // at most 128 values of 4 bytes
    }
    into += bytes;
    packet_left_ -= static_cast<uint32_t>(pixels);
    count -= pixels;
  }
}

}  // namespace pelorin
