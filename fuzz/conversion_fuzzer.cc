// Fuzzes the whole conversion of one picture held in memory, TGA or PNG or
// anything else, and checks every result against the tests' reference
// conversions, which are slow and obvious on purpose: one pixel at a time,
// straight from the definitions, sharing no code with the program.
//
// The input's last three bytes are not part of the file. The first of them
// chooses what the rest becomes:
//   - 0: the file as it is;
//   - 1 to 127: a TGA whose header's image type, depth and colour-map
//     fields are rewritten to name one of the TGA variants, so that every
//     decoder is reached however rarely mutation alone would find it;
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
//   - a TGA converts to the reference's bytes, or fails with exactly the
//     reference's failure: EInOutError "Read beyond end of file" for a short
//     file, EInvalidGraphic for a refused or corrupt one. Only run-length
//     data and colour indices are checked as they are decoded; any other
//     fault is found before anything is written;
//   - a PNG that converts gives exactly the reference's bytes, read as the
//     program reads the files PNG's rules leave open; one that fails does
//     so with "Read beyond end of file" or EInvalidGraphic "Corrupt PNG
//     image: ...". A PNG built around the input fails only if the reference
//     finds it invalid;
//   - a damaged PNG signature or a refused format fails with
//     EInvalidGraphic before anything is read past its first bytes.
// Any other failure, a crash or a difference aborts.
//
// Nothing is capped: a header may promise 65535 x 65535 pixels over a
// 20-byte input, and must then fail at once without allocating for them.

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

#include "formats/picture_format.h"
#include "formats/picture_source.h"
#include "ici/ici_encode.h"
#include "platform/failure.h"
#include "png_frame.h"
#include "testing/memory_file.h"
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
constexpr unsigned kFirstPngVariant = 128;
constexpr unsigned kFirstWrappedPngVariant = 192;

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

// The file with its header rewritten as `variant` (1 to 127) chooses: the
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
  // A TGA whose faults are found only as it is decoded.
  bool checked_late = false;
  // The ICI image, or nothing when the file must fail.
  std::optional<std::string> ici;
  // A TGA's failure, when it must fail.
  std::string failure_class, message;
  // A PNG built around the input: it fails only as the reference does.
  bool wrapped_png = false;
};

void CheckTgaFailure(const pelorin::Failure& failure, const Expectation& expected,
                     const pelorin::testing::MemorySink& sink, const char* path) {
  if (expected.ici || failure.class_name() != expected.failure_class ||
      failure.message() != expected.message) {
    std::fprintf(stderr, "conversion_fuzzer: %s: %s (the reference: %s: %s)\n",
                 failure.class_name(), failure.message().c_str(), expected.failure_class.c_str(),
                 expected.message.c_str());
    Fail(expected.ici ? "a TGA that converts failed" : "a TGA failed otherwise than the reference",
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

void CheckBmpFailure(const pelorin::Failure& failure, const Expectation& expected,
                     const char* path) {
  if (expected.ici) Fail("a BMP that converts failed", path);
  if (const auto* in_out = dynamic_cast<const pelorin::EInOutError*>(&failure)) {
    if (in_out->code() != pelorin::kReadBeyondEndOfFile) Fail("unexpected I/O failure", path);
    return;
  }
  const std::string& message = failure.message();
  if (!dynamic_cast<const pelorin::EInvalidGraphic*>(&failure) ||
      (message.rfind("Corrupt BMP image: ", 0) != 0 &&
       message.rfind("This BMP variant cannot be converted: ", 0) != 0))
    Fail("a BMP failed otherwise than as short, corrupt or refused", path);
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
        CheckTgaFailure(failure, expected, sink, path.name);
        return;
      case Kind::kPng:
        CheckPngFailure(failure, expected, path.name);
        return;
      case Kind::kBmp:
        CheckBmpFailure(failure, expected, path.name);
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
    case Kind::kBmp:
    case Kind::kRefused:
      break;
  }

  pelorin::EncodersList paths = pelorin::AllEncoders();
  for (size_t i = 0; i < paths.count; ++i) {
    if (paths.items[i].supported()) CheckConversion(file, options, expected, paths.items[i]);
  }
  return 0;
}
