/*
 * Decides a picture's format from at most its first 18 bytes and opens the matching source.
 * IdentifyPicture checks these in order: the PNG signature, a header that names a TGA variant,
 * then the signatures of refused formats, with TGA as the fallback. OpenPicture reads those bytes
 * and passes them in. It then either raises EInvalidGraphic or builds a PngSource, or a TgaSource
 * that has read its header and passed RequireAllPixels before it is returned.
 */
#include "image/picture_format.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "image/png_source.h"
#include "image/tga_format.h"
#include "image/tga_source.h"
#include "platform/failure.h"

namespace pelorin {

namespace {

// Whether the file has `bytes` at `offset`.
bool HasAt(const uint8_t* first, size_t length, size_t offset, const char* bytes, size_t count) {
  // The length test comes first, so memcmp never reads past the bytes given; a file shorter than
  // offset + count never matches.
  return length >= offset + count && std::memcmp(first + offset, bytes, count) == 0;
}

template <size_t N>
bool HasAt(const uint8_t* first, size_t length, size_t offset, const char (&text)[N]) {
  // N - 1 leaves out the literal's terminating NUL, so "BM" compares 2 bytes.
  return HasAt(first, length, offset, text, N - 1);
}

bool IsBmp(const uint8_t* first, size_t length) {
  // A BMP needs both "BM" and a known DIB header size, so a file that merely starts with "BM"
  // still reaches the TGA fallback.
  if (!HasAt(first, length, 0, "BM") || length < 18) return false;
  // Bytes 14-17 are read as a little-endian 32-bit value; the top byte is widened before its
  // shift, so a byte 17 of 0x80 or more cannot shift into an int's sign.
  const uint32_t dib_header_size =
      first[14] | first[15] << 8 | first[16] << 16 | uint32_t{first[17]} << 24;
  constexpr uint32_t kDibHeaderSizes[] = {12, 40, 52, 56, 64, 108, 124};
  return std::find(std::begin(kDibHeaderSizes), std::end(kDibHeaderSizes), dib_header_size) !=
         std::end(kDibHeaderSizes);
}

// The name of the format of a file that starts so, or nullptr.
const char* RefusedFormat(const uint8_t* first, size_t length) {
  if (HasAt(first, length, 0, "\xFF\xD8\xFF")) return "JPEG";
  if (IsBmp(first, length)) return "BMP";
  if (HasAt(first, length, 0, "GIF87a") || HasAt(first, length, 0, "GIF89a")) return "GIF";
  if (HasAt(first, length, 0, "II*\0", 4) || HasAt(first, length, 0, "MM\0*", 4) ||
      HasAt(first, length, 0, "II+\0", 4) || HasAt(first, length, 0, "MM\0+", 4))
    return "TIFF";
  if (HasAt(first, length, 0, "RIFF") && HasAt(first, length, 8, "WEBP")) return "WebP";
  if (HasAt(first, length, 0, "8BPS")) return "Photoshop";
  if (HasAt(first, length, 0, "qoif")) return "QOI";
  if (HasAt(first, length, 0, "\xFF\x0A") ||
      HasAt(first, length, 0, "\0\0\0\x0CJXL \r\n\x87\n", 12))
    return "JPEG XL";
  // Brands are looked at only after "ftyp" at byte 4; any other brand, such as an MP4's, gives
  // nullptr.
  if (HasAt(first, length, 4, "ftyp")) {
    for (const char* brand : {"heic", "heix", "mif1", "msf1"})
      if (HasAt(first, length, 8, brand, 4)) return "HEIF";
    for (const char* brand : {"avif", "avis"})
      if (HasAt(first, length, 8, brand, 4)) return "AVIF";
  }
  return nullptr;
}

}  // namespace

PictureFormat IdentifyPicture(const uint8_t* first, size_t length) {
  constexpr size_t kPngMagicBytes = 4;
  // Four matching bytes decide PNG; the rest of the signature only tells a whole or cut-short
  // signature from a damaged one. With 89 'P' 'N' 'G' 0D, all five bytes compare equal, giving
  // kPng; with 89 'P' 'N' 'G' 0A, byte 4 differs, giving kDamagedPng.
  if (length >= kPngMagicBytes && std::memcmp(first, kPngSignature, kPngMagicBytes) == 0) {
    const size_t compared = std::min(length, sizeof kPngSignature);
    if (std::memcmp(first, kPngSignature, compared) == 0) return {PictureFormat::kPng, nullptr};
    return {PictureFormat::kDamagedPng, nullptr};
  }
  // The TGA variant test comes before the refused signatures, so a header that names a variant is
  // never refused.
  if (NamesTgaVariant(first, length)) return {PictureFormat::kTga, nullptr};
  if (const char* name = RefusedFormat(first, length)) return {PictureFormat::kRefused, name};
  return {PictureFormat::kTga, nullptr};
}

std::unique_ptr<PictureSource> OpenPicture(ByteSource& file) {
  uint8_t first[kFormatDecidingBytes];
  // Only a regular file has a size: a pipe or a device is never read.
  const uint64_t size = file.Size();
  const size_t length =
      file.ReadAt(0, first, static_cast<size_t>(std::min<uint64_t>(size, sizeof first)));
  const PictureFormat format = IdentifyPicture(first, length);
  switch (format.kind) {
    case PictureFormat::kPng:
      return std::make_unique<PngSource>(file);
    case PictureFormat::kDamagedPng:
      throw EInvalidGraphic("Corrupt PNG image: damaged signature (was it transferred as text?)");
    case PictureFormat::kRefused:
      throw EInvalidGraphic(std::string("This is a ") + format.refused_name +
                            " image; Pelorin converts TGA and PNG images");
    case PictureFormat::kTga:
      break;
  }
  // RequireAllPixels follows ReadHeader, the order WriteIciImage relies on for a TGA source.
  auto tga = std::make_unique<TgaSource>(file);
  tga->ReadHeader();
  tga->RequireAllPixels();
  return tga;
}

}  // namespace pelorin
