/*
 * Builds each format's messages from its name, so every refusal and fault is worded the same way.
 */
#include "formats/messages.h"

#include <iterator>

namespace pelorin {

const char* NameOf(Format format) {
  switch (format) {
    case Format::kTga:
      return "TGA";
    case Format::kPng:
      return "PNG";
    case Format::kBmp:
      return "BMP";
  }
  // Reached only for a value that no case names.
  return "";
}

std::string CorruptPicture(Format format, std::string_view what) {
  return std::string("Corrupt ") + NameOf(format) + " image: " + std::string(what);
}

std::string UnconvertedVariant(Format format, std::string_view what) {
  return std::string("This ") + NameOf(format) +
         " variant cannot be converted: " + std::string(what);
}

// Names kConvertedFormats in order, with ", " between names and " and " before the last: for three
// formats, i of 1 adds ", " and i of 2 adds " and ".
std::string RefusedFormat(std::string_view name) {
  std::string message = "This is " + std::string(name) + " image; Pelorin converts ";
  const size_t count = std::size(kConvertedFormats);
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) message += i + 1 == count ? " and " : ", ";
    message += NameOf(kConvertedFormats[i]);
  }
  return message + " images";
}

}  // namespace pelorin
