/*
 * Decides a file's format from its first bytes and opens a source for it. IdentifyPicture takes a
 * decodable TGA header first, then walks kSignatures in order, where the first match decides; a
 * file that nothing matches is taken as TGA. OpenPicture reads at most kFormatDecidingBytes. It
 * raises EInvalidGraphic for a damaged PNG signature or a refused format, and otherwise builds the
 * PNG, BMP or TGA source over the same file.
 */
#include "formats/picture_format.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "formats/bmp/bmp_source.h"
#include "formats/png/png_source.h"
#include "formats/tga/tga_format.h"
#include "formats/tga/tga_source.h"
#include "platform/failure.h"

namespace pelorin {

namespace {

// The first bytes of a file.
struct Start {
  // May hold fewer bytes than a signature, so every test checks length before comparing.
  const uint8_t* bytes;
  size_t length;

  // Whether the file has `count` bytes `expected` at `offset`.
  bool Has(size_t offset, const char* expected, size_t count) const {
    // The length test comes first, so memcmp never reads past the bytes held, and a file shorter
    // than the signature does not match.
    return length >= offset + count && std::memcmp(bytes + offset, expected, count) == 0;
  }
  template <size_t N>
  bool Has(size_t offset, const char (&text)[N]) const {
    // N - 1 leaves out the literal's closing zero, so "BM" compares 2 bytes.
    return Has(offset, text, N - 1);
  }
  // Whether the file is `signature` as far as it goes, at least `needed`
  // bytes of it.
  bool IsCutFrom(const char* signature, size_t count, size_t needed) const {
    // Compares only as much of the signature as the file holds, so a file cut inside the signature
    // still matches: with needed 4, the first 5 PNG signature bytes match and the first 3 do not.
    return length >= needed && std::memcmp(bytes, signature, std::min(length, count)) == 0;
  }
};

bool IsPng(const Start& file) {
  // A PNG cut after four or more signature bytes is still given to the PNG source, not refused or
  // taken as TGA.
  return file.IsCutFrom(reinterpret_cast<const char*>(kPngSignature), sizeof kPngSignature, 4);
}
// Tried only after IsPng fails: the first four bytes are right but a later signature byte is not.
bool IsDamagedPng(const Start& file) { return file.Has(0, "\x89PNG"); }
bool IsBmp(const Start& file) { return file.Has(0, "BM") || file.Has(0, "BA"); }
bool IsJpeg(const Start& file) { return file.Has(0, "\xFF\xD8\xFF"); }
bool IsGif(const Start& file) { return file.Has(0, "GIF87a") || file.Has(0, "GIF89a"); }
bool IsTiff(const Start& file) {
  return file.Has(0, "II*\0", 4) || file.Has(0, "MM\0*", 4) || file.Has(0, "II+\0", 4) ||
         file.Has(0, "MM\0+", 4);
}
// Bytes 4 to 7 between the two tags are not looked at.
bool IsWebp(const Start& file) { return file.Has(0, "RIFF") && file.Has(8, "WEBP"); }
bool IsPhotoshop(const Start& file) { return file.Has(0, "8BPS"); }
bool IsQoi(const Start& file) { return file.Has(0, "qoif"); }
bool IsJpegXl(const Start& file) {
  return file.Has(0, "\xFF\x0A") || file.Has(0, "\0\0\0\x0CJXL \r\n\x87\n", 12);
}
// "ftyp" at offset 4 and a brand of four bytes at offset 8.
bool HasBrand(const Start& file, std::initializer_list<const char*> brands) {
  return file.Has(4, "ftyp") && std::any_of(brands.begin(), brands.end(), [&](const char* brand) {
           return file.Has(8, brand, 4);
         });
}
bool IsHeif(const Start& file) { return HasBrand(file, {"heic", "heix", "mif1", "msf1"}); }
bool IsAvif(const Start& file) { return HasBrand(file, {"avif", "avis"}); }
// A directory of at least one image.
bool IsIconDirectory(const Start& file, uint8_t type) {
  // Bytes 4 and 5 hold the image count, so a directory with a count of 0 does not match.
  return file.Has(0, "\0\0", 2) && file.length >= 6 && file.bytes[2] == type &&
         file.bytes[3] == 0 && (file.bytes[4] | file.bytes[5]) != 0;
}
bool IsIco(const Start& file) { return IsIconDirectory(file, 1); }
bool IsCur(const Start& file) { return IsIconDirectory(file, 2); }
bool IsXcf(const Start& file) { return file.Has(0, "gimp xcf "); }
bool IsJpeg2000(const Start& file) {
  return file.Has(0, "\0\0\0\x0CjP  \r\n\x87\n", 12) || file.Has(0, "\xFF\x4F\xFF\x51");
}
bool IsDds(const Start& file) { return file.Has(0, "DDS "); }
bool IsSgi(const Start& file) { return file.Has(0, "\x01\xDA"); }
bool IsSunRaster(const Start& file) { return file.Has(0, "\x59\xA6\x6A\x95"); }
bool IsFarbfeld(const Start& file) { return file.Has(0, "farbfeld"); }
bool IsPcx(const Start& file) {
  // Byte 0 is 0x0A, byte 2 is 1, and the version in byte 1 is 0 or from 2 to 5.
  if (file.length < 3 || file.bytes[0] != 0x0A || file.bytes[2] != 1) return false;
  const uint8_t version = file.bytes[1];
  return version == 0 || (version >= 2 && version <= 5);
}
// "P" and one of the kind's letters or digits, then a blank or a line end.
bool IsNetpbm(const Start& file, std::string_view kinds) {
  // "P6 " matches IsPpm, while "P6x" matches no Netpbm kind, since the third byte must be a blank
  // or a line end.
  if (file.length < 3 || file.bytes[0] != 'P') return false;
  constexpr std::string_view kBlanks = " \t\r\n";
  return kinds.find(static_cast<char>(file.bytes[1])) != std::string_view::npos &&
         kBlanks.find(static_cast<char>(file.bytes[2])) != std::string_view::npos;
}
bool IsPbm(const Start& file) { return IsNetpbm(file, "14"); }
bool IsPgm(const Start& file) { return IsNetpbm(file, "25"); }
bool IsPpm(const Start& file) { return IsNetpbm(file, "36"); }
bool IsPam(const Start& file) { return IsNetpbm(file, "7"); }
bool IsPfm(const Start& file) { return IsNetpbm(file, "Ff"); }
bool IsOpenExr(const Start& file) { return file.Has(0, "\x76\x2F\x31\x01"); }
bool IsRadianceHdr(const Start& file) { return file.Has(0, "#?RADIANCE") || file.Has(0, "#?RGBE"); }
bool IsMng(const Start& file) { return file.Has(0, "\x8AMNG\r\n\x1A\n"); }
bool IsJng(const Start& file) { return file.Has(0, "\x8BJNG\r\n\x1A\n"); }
bool IsSvg(const Start& file) {
  // Steps over a UTF-8 byte order mark; any file then starting with "<?xml" counts as SVG too.
  const size_t bom = file.Has(0, "\xEF\xBB\xBF") ? 3 : 0;
  return file.Has(bom, "<svg") || file.Has(bom, "<?xml");
}

struct Signature {
  bool (*matches)(const Start& file);
  PictureFormat format;
};

constexpr PictureFormat Converts(Format format) {
  return {PictureFormat::Verdict::kConverts, format, nullptr};
}
// OpenPicture reads only refused_name of a refusal and throws before it looks at the format field.
constexpr PictureFormat Refused(const char* name) {
  return {PictureFormat::Verdict::kRefused, Format::kTga, name};
}

// In order: the first that matches decides. The names are as the refusal
// says them, after its "This is".
constexpr Signature kSignatures[] = {
    {IsPng, Converts(Format::kPng)},
    {IsDamagedPng, {PictureFormat::Verdict::kDamagedPng, Format::kPng, nullptr}},
    {IsBmp, Converts(Format::kBmp)},
    {IsJpeg, Refused("a JPEG")},
    {IsGif, Refused("a GIF")},
    {IsTiff, Refused("a TIFF")},
    {IsWebp, Refused("a WebP")},
    {IsPhotoshop, Refused("a Photoshop")},
    {IsQoi, Refused("a QOI")},
    {IsJpegXl, Refused("a JPEG XL")},
    {IsHeif, Refused("a HEIF")},
    {IsAvif, Refused("an AVIF")},
    {IsIco, Refused("an ICO")},
    {IsCur, Refused("a CUR")},
    {IsXcf, Refused("an XCF")},
    {IsJpeg2000, Refused("a JPEG 2000")},
    {IsDds, Refused("a DDS")},
    {IsSgi, Refused("an SGI")},
    {IsSunRaster, Refused("a Sun raster")},
    {IsFarbfeld, Refused("a farbfeld")},
    {IsPcx, Refused("a PCX")},
    {IsPbm, Refused("a PBM")},
    {IsPgm, Refused("a PGM")},
    {IsPpm, Refused("a PPM")},
    {IsPam, Refused("a PAM")},
    {IsPfm, Refused("a PFM")},
    {IsOpenExr, Refused("an OpenEXR")},
    {IsRadianceHdr, Refused("a Radiance HDR")},
    {IsMng, Refused("an MNG")},
    {IsJng, Refused("a JNG")},
    {IsSvg, Refused("an SVG")},
};

}  // namespace

PictureFormat IdentifyPicture(const uint8_t* first, size_t length) {
  // A header that names a decodable TGA variant is taken as TGA before any signature is tried.
  if (NamesTgaVariant(first, length) && !UndecodableTgaVariant(first, length))
    return Converts(Format::kTga);
  const Start file{first, length};
  for (const Signature& signature : kSignatures)
    if (signature.matches(file)) return signature.format;
  // No signature matched, so the file is opened as TGA, including one whose header names an
  // undecodable variant.
  return Converts(Format::kTga);
}

std::unique_ptr<PictureSource> OpenPicture(ByteSource& file) {
  uint8_t first[kFormatDecidingBytes];
  // Only a regular file has a size: a pipe or a device is never read.
  const uint64_t size = file.Size();
  const size_t length =
      file.ReadAt(0, first, static_cast<size_t>(std::min<uint64_t>(size, sizeof first)));
  const PictureFormat format = IdentifyPicture(first, length);
  switch (format.verdict) {
    case PictureFormat::Verdict::kDamagedPng:
      throw EInvalidGraphic(
          CorruptPicture(Format::kPng, "damaged signature (was it transferred as text?)"));
    case PictureFormat::Verdict::kRefused:
      throw EInvalidGraphic(RefusedFormat(format.refused_name));
    case PictureFormat::Verdict::kConverts:
      break;
  }
  // Only a kConverts verdict gets here; the other two verdicts have already thrown.
  switch (format.format) {
    case Format::kPng:
      return std::make_unique<PngSource>(file);
    case Format::kBmp:
      return std::make_unique<BmpSource>(file);
    case Format::kTga:
      break;
  }
  // Format::kTga breaks out of the switch to reach this line.
  return std::make_unique<TgaSource>(file);
}

}  // namespace pelorin
