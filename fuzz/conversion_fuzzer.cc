// Fuzzes the whole conversion of one picture held in memory, TGA, PNG, BMP
// or anything else, and checks every result against the tests' reference
// conversions, which are slow and obvious on purpose: one pixel at a time,
// straight from the definitions, sharing no code with the program.
//
// The input's last three bytes are not part of the file. The first of them
// chooses what the rest becomes:
//   - 0: the file as it is;
//   - 1 to 63: a TGA whose header's image type, depth and colour-map
//     fields are rewritten to name one of the 23 TGA variants, with a colour
//     map or without, so that every decoder is reached however rarely
//     mutation alone would find it;
//   - 64 to 95: a BMP whose signature and info header size are mended, and
//     as the choice says its bit count, compression, size, masks and pixel
//     offset (bmp_frame.h), so that mutation gets past the header checks
//     into the pixels and the run-length data;
//   - 96 to 127: a whole, valid BMP built around the input, of every header
//     size, bit count, compression, row order and mask layout, whose rows or
//     run-length commands come from the input, and which the reference must
//     convert;
//   - 128 to 191: a PNG whose signature, IHDR and chunk checksums are
//     mended (png_frame.h), so that mutation gets past them into libspng;
//   - 192 to 255: a whole, valid PNG built around the input, which becomes
//     its scanlines, so that every colour type, depth, filter and pass of
//     the decoding and widening is reached.
// The other two choose the band size, so that small inputs are cut into
// many bands and every band edge is crossed. The file is then converted
// once with every encoder path this CPU runs, through the same format
// decision as the program.
//
// Any input must end in one of these ways:
//   - a TGA or a BMP converts to the reference's bytes, or fails with
//     exactly the reference's failure: EInOutError "Read beyond end of file"
//     for a short file, EInvalidGraphic for a refused or corrupt one. Only
//     run-length data (and a TGA's colour indices) are checked as they are
//     decoded; any other fault is found before anything is written;
//   - a PNG that converts gives exactly the reference's bytes, read as the
//     program reads the files PNG's rules leave open; one that fails does
//     so with "Read beyond end of file" or EInvalidGraphic "Corrupt PNG
//     image: ...". A PNG built around the input fails only if the reference
//     finds it invalid;
//   - a damaged PNG signature or a refused format fails with
//     EInvalidGraphic before anything is read past its first bytes.
// Any other failure, a crash or a difference aborts.
//
// Nothing is capped that the program holds no more of: a header may
// promise 65535 x 65535 pixels over a 20-byte input, and must then fail at
// once without allocating for them. Only pictures whose every row the
// reference, or the output held in memory, would have to hold at once are
// left to the end-to-end tests (see the PNG and BMP branches below).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "bmp_frame.h"
#include "formats/picture_format.h"
#include "formats/picture_source.h"
#include "ici/ici_encode.h"
#include "platform/failure.h"
#include "png_frame.h"
#include "testing/memory_file.h"
#include "testing/reference_bmp.h"
#include "testing/reference_ici.h"
#include "testing/reference_png.h"

namespace {

[[noreturn]] void Fail(const char* what, const char* path) {
  std::fprintf(stderr, "conversion_fuzzer: %s (encoder path %s)\n", what, path);
  std::abort();
}

// The options the input's last bytes choose.
struct Options {
  unsigned variant;  // 0: the file as it is
  uint64_t band_bytes;
};
constexpr size_t kOptionBytes = 3;
constexpr unsigned kFirstMendedBmpVariant = 64;
constexpr unsigned kFirstBuiltBmpVariant =
    kFirstMendedBmpVariant + pelorin::fuzzing::kBmpMendChoices;
constexpr unsigned kFirstPngVariant = 128;
constexpr unsigned kFirstWrappedPngVariant = 192;
static_assert(kFirstBuiltBmpVariant + pelorin::fuzzing::kBmpBuildChoices == kFirstPngVariant);

Options OptionsFrom(const uint8_t* last_bytes) {
  // 0 to 65535 bytes of pixels a band: from one row a band up to every row
  // of the largest image a few KiB can hold.
  return Options{last_bytes[0], last_bytes[1] + 256u * last_bytes[2]};
}

// Image type, pixel depth and colour-map entry size of every variant.
struct Variant {
  uint8_t image_type, depth, entry_bits;
};
constexpr Variant kVariants[] = {
    {2, 15, 0},  {2, 16, 0},  {2, 24, 0}, {2, 32, 0}, {10, 15, 0}, {10, 16, 0},
    {10, 24, 0}, {10, 32, 0}, {3, 8, 0},  {3, 16, 0}, {11, 8, 0},  {11, 16, 0},
    {1, 8, 15},  {1, 8, 16},  {1, 8, 24}, {1, 8, 32}, {9, 8, 15},  {9, 8, 16},
    {9, 8, 24},  {9, 8, 32},  {3, 1, 0},  {1, 8, 8},  {9, 8, 8},
};
constexpr unsigned kVariantCount = sizeof kVariants / sizeof kVariants[0];

// The file with its header rewritten as `variant` (1 to 63) chooses: the
// variant, and for those without an index, whether a colour map is there.
void Rewrite(std::string& tga, unsigned variant) {
  if (variant == 0 || tga.size() < 18) return;
  const Variant& chosen = kVariants[(variant - 1) % kVariantCount];
  const bool with_map = chosen.entry_bits != 0 || (variant - 1) / kVariantCount % 2 == 1;
  tga[1] = with_map ? 1 : 0;
  tga[2] = static_cast<char>(chosen.image_type);
  if (chosen.entry_bits != 0) tga[7] = static_cast<char>(chosen.entry_bits);
  tga[16] = static_cast<char>(chosen.depth);
}

// The stored rows the conversion decodes at a time, as the reference needs
// them to tell which of two faults run-length data meets first.
uint64_t BandRows(std::string_view tga, uint64_t band_bytes) {
  if (tga.size() < 16) return 0;
  const auto byte = [&](size_t at) { return uint64_t{static_cast<uint8_t>(tga[at])}; };
  return pelorin::RowsPerBand(byte(12) + 256 * byte(13), byte(14) + 256 * byte(15), band_bytes);
}

// Whether a BMP's run-length data claims more than 2^22 pixels. A few
// bytes of it can end at once and leave a picture of billions of pixels, most
// of them transparent: the program writes such a file with holes, but the
// reference holds the whole picture, and the output held in memory here
// and its band of rows grow with it, past the 64 MiB the fuzzer allows one
// allocation. The end-to-end tests convert huge run-length files on disk.
// Uncompressed pixels are all in the file, which the fuzzer keeps small.
bool BmpPictureTooLarge(std::string_view bmp) {
  constexpr uint64_t kLargestPicture = uint64_t{1} << 22;
  const auto header = pelorin::testing::ReadBmpHeader(bmp);
  if (!header || header->info_header_size < 40 ||
      (header->compression != 1 && header->compression != 2))
    return false;
  const int64_t width = header->width;
  const int64_t height = header->height;
  return width > 0 && height != 0 &&
         static_cast<uint64_t>(width) * static_cast<uint64_t>(std::abs(height)) > kLargestPicture;
}

// What the format decision makes of a file.
enum class Kind { kTga, kPng, kBmp, kRefused };

Kind KindOf(const pelorin::PictureFormat& format) {
  if (format.verdict != pelorin::PictureFormat::Verdict::kConverts) return Kind::kRefused;
  switch (format.format) {
    case pelorin::Format::kTga:
      return Kind::kTga;
    case pelorin::Format::kPng:
      return Kind::kPng;
    case pelorin::Format::kBmp:
      return Kind::kBmp;
  }
  return Kind::kRefused;
}

// Whether a TGA's faults can be found only as its pixels are decoded: its
// header names a run-length or colour-mapped variant (tga_format.h). Any
// other fault is found before anything is written.
bool TgaChecksLate(std::string_view tga) {
  if (tga.size() < 18 || static_cast<uint8_t>(tga[1]) > 1) return false;
  const uint8_t image_type = static_cast<uint8_t>(tga[2]);
  return image_type == 1 || (image_type >= 9 && image_type <= 11);
}

// What the conversion of a file must come to.
struct Expectation {
  Kind kind;
  // A TGA or BMP whose faults are found only as it is decoded.
  bool checked_late = false;
  // The ICI image, or nothing when the file must fail.
  std::optional<std::string> ici;
  // A TGA's or BMP's failure, when it must fail.
  std::string failure_class, message;
  // A PNG built around the input: it fails only as the reference does.
  bool wrapped_png = false;
  // A BMP built around the input: valid, so the reference must convert it.
  bool built_bmp = false;
};

// A TGA or a BMP fails exactly as the reference says.
void CheckExactFailure(const pelorin::Failure& failure, const Expectation& expected,
                       const pelorin::testing::MemorySink& sink, const char* format,
                       const char* path) {
  if (expected.ici || failure.class_name() != expected.failure_class ||
      failure.message() != expected.message) {
    std::fprintf(stderr, "conversion_fuzzer: %s %s: %s (the reference: %s: %s)\n", format,
                 failure.class_name(), failure.message().c_str(), expected.failure_class.c_str(),
                 expected.message.c_str());
    Fail(expected.ici ? "a picture that converts failed"
                      : "a picture failed otherwise than the reference",
         path);
  }
  if (!expected.checked_late && !sink.empty())
    Fail("bytes were written before a fault found up front", path);
}

void CheckPngFailure(const pelorin::Failure& failure, const Expectation& expected,
                     const char* path) {
  if (expected.wrapped_png && expected.ici) {
    std::fprintf(stderr, "conversion_fuzzer: %s: %s\n", failure.class_name(),
                 failure.message().c_str());
    Fail("a valid PNG failed", path);
  }
  if (const auto* in_out = dynamic_cast<const pelorin::EInOutError*>(&failure)) {
    if (in_out->code() != pelorin::kReadBeyondEndOfFile) Fail("unexpected I/O failure", path);
    return;
  }
  if (dynamic_cast<const pelorin::EInvalidGraphic*>(&failure)) {
    if (failure.message().rfind("Corrupt PNG image: ", 0) != 0)
      Fail("a PNG's failure message does not say it is corrupt", path);
    return;
  }
  std::fprintf(stderr, "conversion_fuzzer: %s: %s\n", failure.class_name(),
               failure.message().c_str());
  Fail("unexpected failure class for a PNG", path);
}

void CheckConversion(std::string_view bytes, const Options& options, const Expectation& expected,
                     const pelorin::Encoders& path) {
  pelorin::testing::MemorySource file{std::string(bytes)};
  pelorin::testing::MemorySink sink;
  std::unique_ptr<pelorin::PictureSource> picture;
  try {
    picture = pelorin::OpenPicture(file);
    pelorin::WriteIciImage(*picture, sink, options.band_bytes, path);
  } catch (const pelorin::Failure& failure) {
    switch (expected.kind) {
      case Kind::kTga:
        CheckExactFailure(failure, expected, sink, "TGA", path.name);
        return;
      case Kind::kPng:
        CheckPngFailure(failure, expected, path.name);
        return;
      case Kind::kBmp:
        CheckExactFailure(failure, expected, sink, "BMP", path.name);
        return;
      case Kind::kRefused:
        if (!dynamic_cast<const pelorin::EInvalidGraphic*>(&failure) || picture)
          Fail("a refused picture failed the wrong way", path.name);
        return;
    }
  }
  if (!expected.ici) Fail("a picture converted that must fail", path.name);
  if (sink.bytes() != *expected.ici) Fail("ICI bytes differ from the reference", path.name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kOptionBytes) return 0;
  const Options options = OptionsFrom(data + size - kOptionBytes);
  std::string file(reinterpret_cast<const char*>(data), size - kOptionBytes);
  Expectation expected = {};
  if (options.variant >= kFirstWrappedPngVariant) {
    file = pelorin::fuzzing::WrapPng(file, options.variant - kFirstWrappedPngVariant);
    expected.wrapped_png = true;
  } else if (options.variant >= kFirstPngVariant) {
    file = pelorin::fuzzing::MendPng(file, options.variant - kFirstPngVariant);
  } else if (options.variant >= kFirstBuiltBmpVariant) {
    file = pelorin::fuzzing::BuildBmp(file, options.variant - kFirstBuiltBmpVariant);
    expected.built_bmp = true;
  } else if (options.variant >= kFirstMendedBmpVariant) {
    file = pelorin::fuzzing::MendBmp(file, options.variant - kFirstMendedBmpVariant);
  } else {
    Rewrite(file, options.variant);
  }

  expected.kind =
      KindOf(pelorin::IdentifyPicture(reinterpret_cast<const uint8_t*>(file.data()),
                                      std::min(file.size(), pelorin::kFormatDecidingBytes)));
  switch (expected.kind) {
    case Kind::kTga: {
      expected.checked_late = TgaChecksLate(file);
      pelorin::testing::ReferenceOutcome outcome =
          pelorin::testing::ReferenceOutcomeOf(file, BandRows(file, options.band_bytes));
      expected.ici = std::move(outcome.ici);
      expected.failure_class = std::move(outcome.failure_class);
      expected.message = std::move(outcome.message);
      break;
    }
    case Kind::kPng: {
      // A row's buffers are the one allocation that grows with the header;
      // past a million pixels they outgrow what the fuzzer allows any
      // single allocation, so such rows are left to the end-to-end tests.
      const auto header = pelorin::testing::ReadPngHeader(file);
      if (header && header->width > (uint32_t{1} << 20)) return 0;
      expected.ici =
          pelorin::testing::ReferencePngIci(file, pelorin::testing::PngLeniency::kAsConverted);
      break;
    }
    case Kind::kBmp: {
      if (BmpPictureTooLarge(file)) return 0;
      pelorin::testing::ReferenceBmpOutcome outcome = pelorin::testing::ReferenceBmpOutcomeOf(file);
      if (expected.built_bmp && !outcome.bgra) {
        std::fprintf(stderr, "conversion_fuzzer: the reference: %s: %s\n",
                     outcome.failure_class.c_str(), outcome.message.c_str());
        Fail("the reference refuses a BMP built to be valid", "none");
      }
      if (outcome.bgra) expected.ici = pelorin::testing::ReferenceIciPixels(*outcome.bgra);
      expected.checked_late = outcome.found_decoding;
      expected.failure_class = std::move(outcome.failure_class);
      expected.message = std::move(outcome.message);
      break;
    }
    case Kind::kRefused:
      break;
  }

  pelorin::EncodersList paths = pelorin::AllEncoders();
  for (size_t i = 0; i < paths.count; ++i) {
    if (paths.items[i].supported()) CheckConversion(file, options, expected, paths.items[i]);
  }
  return 0;
}
