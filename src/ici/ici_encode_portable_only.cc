// The encoders on an architecture without vector implementations.
#include "ici/ici_encode.h"

namespace pelorin {

EncodersList AllEncoders() {
  static const Encoders kEncoders[] = {
      {"portable", EncodePixelsPortable, EncodeBgrPortable, [] { return true; }, EncodeRgbaPortable,
       EncodeRgbPortable, EncodeBgrxPortable},
  };
  return EncodersList{kEncoders, sizeof kEncoders / sizeof kEncoders[0]};
}

}  // namespace pelorin
