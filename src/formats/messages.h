// What Pelorin says about a picture it will not convert, in one voice: the
// formats it converts, and each one's words for a file that breaks its
// rules and for a variant it does not decode.
//
//   Corrupt BMP image: run past the end of a row
//   This TGA variant cannot be converted: image type 1, 16-bit colour indices
//   This is a JPEG image; Pelorin converts TGA, PNG and BMP images
//
// Each is the message of an EInvalidGraphic, raised where the fault is found.
#ifndef PELORIN_FORMATS_MESSAGES_H_
#define PELORIN_FORMATS_MESSAGES_H_

#include <string>
#include <string_view>

namespace pelorin {

// The formats Pelorin converts, in the order the refusal of any other
// format names them.
enum class Format { kTga, kPng, kBmp };
inline constexpr Format kConvertedFormats[] = {Format::kTga, Format::kPng, Format::kBmp};

// "TGA", "PNG", "BMP".
const char* NameOf(Format format);

// "Corrupt <format> image: <what>", for a file that breaks its format's
// rules.
std::string CorruptPicture(Format format, std::string_view what);

// "This <format> variant cannot be converted: <what>", for a valid file of
// a kind that Pelorin does not decode.
std::string UnconvertedVariant(Format format, std::string_view what);

// "This is <name> image; Pelorin converts TGA, PNG and BMP images", for a
// picture of a format Pelorin does not convert; `name` comes with its
// article: "a JPEG", "an AVIF".
std::string RefusedFormat(std::string_view name);

}  // namespace pelorin

#endif  // PELORIN_FORMATS_MESSAGES_H_
