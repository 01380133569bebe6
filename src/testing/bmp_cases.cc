/*
 * Builds the BMP test tables: worked cases that pair a BmpSpec, which MakeBmp turns into file
 * bytes, with the pixels a reader must give, and failure cases that pair file bytes with the error
 * class and message expected. Specs start from BmpSpecOf and are changed through With or the local
 * helpers Indexed, Masked and Os2. Expected pixels are four-byte blue, green, red, alpha strings
 * listed from the top row down, whatever order the file stores its rows in. Where a failing file
 * breaks two rules at once, its expected message fixes which check has to run first.
 */
#include "testing/bmp_cases.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "testing/bytes.h"
#include "testing/tga_fixture.h"

namespace pelorin::testing {

namespace {

// A pixel: blue, green, red, alpha.
std::string Bgra(int blue, int green, int red, int alpha = 0xFF) {
  // Each argument becomes one byte through Bytes; alpha defaults to 0xFF, fully opaque.
  return Bytes({blue, green, red, alpha});
}

// These two must stay distinct: an index past the palette gives opaque kBlack, while a pixel that
// no run sets gives transparent kClear.
const std::string kBlack = Bgra(0, 0, 0);
const std::string kClear = Bgra(0, 0, 0, 0);

// Four palette colours, 0xRRGGBB, two with a reserved byte that must not
// count; and the pixels they give.
const std::vector<uint32_t> kColours = {0x99302010, 0x00605040, 0x12908070, 0x00C0B0A0};
// The reserved top byte of an entry is dropped, so kC0 comes out opaque with alpha 0xFF even
// though its entry begins 0x99.
const std::string kC0 = Bgra(0x10, 0x20, 0x30);
const std::string kC1 = Bgra(0x40, 0x50, 0x60);
const std::string kC2 = Bgra(0x70, 0x80, 0x90);
const std::string kC3 = Bgra(0xA0, 0xB0, 0xC0);

// Takes the first `count` entries of kColours, so count runs from 0 to the 4 it holds.
std::vector<uint32_t> FirstColours(size_t count) {
  return {kColours.begin(), kColours.begin() + static_cast<std::ptrdiff_t>(count)};
}

// Least significant byte first, as BMP stores its words: 0x7FF80001 gives the bytes 01 00 F8 7F.
std::string Little32(uint32_t value) {
  return Bytes({static_cast<int>(value & 0xFF), static_cast<int>(value >> 8 & 0xFF),
                static_cast<int>(value >> 16 & 0xFF), static_cast<int>(value >> 24)});
}
// Only the low 16 bits go in, low byte first: 0x6001 gives 01 60.
std::string Little16(uint32_t value) {
  return Bytes({static_cast<int>(value & 0xFF), static_cast<int>(value >> 8 & 0xFF)});
}

// A picture of indices whose palette holds the first `entries` colours
// (colours used says so when `entries` is not 2^bits).
BmpSpec Indexed(int32_t width, uint16_t bits, size_t entries, const std::string& pixels,
                uint32_t compression = kBmpRgb, int32_t height = 1) {
  // Compression defaults to BI_RGB and height to 1. For example, Palette2's Indexed(5, 2, 3, ...)
  // sets colours used to 3 and writes a three-entry palette. The byte 0x1B then splits into the
  // indices 0, 1, 2 and 3, and since 3 is past the palette it comes out black.
  BmpSpec spec = BmpSpecOf(kBmpInfoHeader, width, height, bits, compression);
  if (entries != (size_t{1} << bits)) spec.colours_used = static_cast<uint32_t>(entries);
  spec.palette = BmpPalette(FirstColours(entries));
  spec.pixels = pixels;
  return spec;
}

BmpSpec Masked(uint32_t header, uint16_t bits, uint32_t compression, BmpMasks masks,
               const std::string& pixels) {
  // The width follows from the pixel bytes: two Little16 values are 4 bytes, and 4 / 2 gives width
  // 2. Every call passes 16 or 32 bits, so bits / 8 divides evenly.
  BmpSpec spec =
      BmpSpecOf(header, static_cast<int32_t>(pixels.size() / (bits / 8)), 1, bits, compression);
  spec.masks = masks;
  spec.pixels = pixels;
  // Zero bytes fill the row out to BmpRowBytes. One 16-bit pixel, as in MaskAboveSixteenBits,
  // grows from 2 bytes to a 4-byte row.
  spec.pixels.resize(BmpRowBytes(static_cast<uint64_t>(spec.width), bits), '\0');
  return spec;
}

// A 256-entry palette: entry i is blue i, green 255 - i, red i ^ 0x55.
std::vector<uint32_t> GradedColours() {
  std::vector<uint32_t> colours;
  // Red is i XOR 0x55, so the three channels differ for each sampled entry. For i = 0x80 this
  // gives blue 0x80, green 0x7F and red 0xD5, the middle pixel expected by Palette8Whole and
  // Os2Palette8.
  for (uint32_t i = 0; i < 256; ++i) colours.push_back((i ^ 0x55) << 16 | (255 - i) << 8 | i);
  return colours;
}

BmpSpec Os2(uint16_t bits, int32_t width, const std::string& palette, const std::string& pixels) {
  // Height is 1 and compression is whatever BmpSpecOf defaults to. The palette is taken as raw
  // bytes, so callers build it with 3-byte entries for the 12-byte header.
  BmpSpec spec = BmpSpecOf(kBmpOs2CoreHeader, width, 1, bits);
  spec.palette = palette;
  spec.pixels = pixels;
  return spec;
}

}  // namespace

// Sets only the shape fields. Palette, masks, pixels, colours used, offset, gap and trailing bytes
// keep BmpSpec's defaults until a caller changes them.
BmpSpec BmpSpecOf(uint32_t header, int32_t width, int32_t height, uint16_t bits,
                  uint32_t compression) {
  BmpSpec spec;
  spec.info_header_size = header;
  spec.width = width;
  spec.height = height;
  spec.bit_count = bits;
  spec.compression = compression;
  return spec;
}

BmpSpec TwoByTwoBmp(uint32_t header) {
  // Two rows of two 24-bit pixels. Each row is 6 bytes, padded to 8 with 0xEE bytes that must
  // never show in the output. With a positive height the first stored row is the bottom one.
  BmpSpec spec = BmpSpecOf(header, 2, 2, 24);
  spec.pixels = Bytes({1, 2, 3, 4, 5, 6, 0xEE, 0xEE, 7, 8, 9, 10, 11, 12, 0xEE, 0xEE});
  return spec;
}

std::string TwoByTwoBgra() {
  // The same pixels with the top row first: the second stored row (7 to 12) leads, as a reader
  // returns a bottom-up file.
  return Bgra(7, 8, 9) + Bgra(10, 11, 12) + Bgra(1, 2, 3) + Bgra(4, 5, 6);
}

namespace {

// Each worked case has a name, a spec, and the pixels expected from the top row down. Palette1,
// width 10 at 1 bit, reads the bits of 0xA0 then 0xFF as 1010000011, giving C1 C0 C1 C0 C0 C0 C0
// C0 C1 C1. Rle8Delta, 4 by 3, sets C1 at x 0 of the bottom row. Its delta then moves from x 1 by
// 2 across and 1 up to x 3 of the middle row, where C2 goes. So the output reads four clear
// pixels, three clear and C2, then C1 and three clear.
const BmpWorkedCase kWorkedCases[] = {
    // Indices from the top bit of each byte; the bits and bytes after the
    // last pixel are padding, whatever they hold. The reserved byte of an
    // entry is not alpha.
    {"Palette1", Indexed(10, 1, 2, Bytes({0xA0, 0xFF, 0xEE, 0xEE})),
     kC1 + kC0 + kC1 + kC0 + kC0 + kC0 + kC0 + kC0 + kC1 + kC1},
    // Fewer entries than the indices name: past the end is opaque black.
    {"Palette1OfOneEntry", Indexed(2, 1, 1, Bytes({0x40, 0, 0, 0})), kC0 + kBlack},
    {"Palette2", Indexed(5, 2, 3, Bytes({0x1B, 0x40, 0, 0})), kC0 + kC1 + kC2 + kBlack + kC1},
    {"Palette4", Indexed(3, 4, 3, Bytes({0xF2, 0x10, 0, 0})), kBlack + kC2 + kC1},
    {"Palette8", Indexed(3, 8, 2, Bytes({1, 0, 0xFF, 0})), kC1 + kC0 + kBlack},
    // Colours used 0: as many entries as the indices name.
    {"Palette8Whole",
     With(BmpSpecOf(kBmpInfoHeader, 3, 1, 8),
          [](BmpSpec& s) {
            // Colours used stays 0, so all 256 graded entries count. Index 0xFF reaches the last
            // one: blue 0xFF, green 0, red 0xAA.
            s.palette = BmpPalette(GradedColours());
            s.pixels = Bytes({0, 0x80, 0xFF, 0});
          }),
     Bgra(0, 0xFF, 0x55) + Bgra(0x80, 0x7F, 0xD5) + Bgra(0xFF, 0, 0xAA)},
    // The 12-byte header: 3-byte entries, always 2^bits of them.
    {"Os2Palette1", Os2(1, 3, BmpPalette(FirstColours(2), 3), Bytes({0x60, 0, 0, 0})),
     kC0 + kC1 + kC1},
    {"Os2Palette8", Os2(8, 3, BmpPalette(GradedColours(), 3), Bytes({0, 0x80, 0xFF, 0})),
     Bgra(0, 0xFF, 0x55) + Bgra(0x80, 0x7F, 0xD5) + Bgra(0xFF, 0, 0xAA)},
    // Any palette of 16, 24 or 32 bits is not read, however long it says
    // it is.
    {"PaletteIgnoredAbove8Bits",
     With(BmpSpecOf(kBmpInfoHeader, 1, 1, 24),
          [](BmpSpec& s) {
            // At 24 bits the 1000 declared entries and the two present are skipped, and the row
            // bytes 1, 2, 3 are read directly as blue, green, red.
            s.colours_used = 1000;
            s.palette = BmpPalette(FirstColours(2));
            s.pixels = Bytes({1, 2, 3, 0});
          }),
     Bgra(1, 2, 3)},
    {"ColoursUsedIgnoredAbove8Bits",
     With(BmpSpecOf(kBmpInfoHeader, 1, 1, 24),
          [](BmpSpec& s) {
            // The same count at 1 bit is refused as a palette of 4294967295 entries (PaletteMost);
            // at 24 bits it is never looked at.
            s.colours_used = 0xFFFFFFFF;
            s.pixels = Bytes({1, 2, 3, 0});
          }),
     Bgra(1, 2, 3)},
    // 16 bits without masks: 5-5-5, the top bit ignored, each channel
    // rounded from its 5 bits: 16 -> 132, 24 -> 197 (not 198, as bit
    // replication would give), 1 -> 8.
    {"Rgb16",
     With(BmpSpecOf(kBmpInfoHeader, 5, 1, 16),
          [](BmpSpec& s) {
            // 0x0210 holds red 0, green 16 and blue 16, and 16 x 255 / 31 = 131.6 rounds to 132.
            // 0x6001 holds red 24 (0x6001 >> 10 & 31) and blue 1. Five pixels make 10 bytes, and
            // the two 0xEE bytes pad them to a 12-byte row.
            s.pixels = Little16(0x7FFF) + Little16(0xFFFF) + Little16(0x7C00) + Little16(0x0210) +
                       Little16(0x6001) + Bytes({0xEE, 0xEE});
          }),
     Bgra(255, 255, 255) + Bgra(255, 255, 255) + Bgra(0, 0, 255) + Bgra(132, 132, 0) +
         Bgra(8, 0, 197)},
    // Masks: each channel rounded from its own bits.
    {"Masks565",
     Masked(kBmpInfoHeader, 16, kBmpBitfields, kBmpMasks565,
            Little16(0xF800) + Little16(0x07E0) + Little16(0x0821) + Little16(0x0160)),
     Bgra(0, 0, 255) + Bgra(0, 255, 0) + Bgra(8, 4, 8) + Bgra(0, 45, 0)},
    // 10-10-10-2: green 512 -> 128, blue 1 -> 0, alpha 1 -> 85, 2 -> 170.
    {"Masks1010102",
     Masked(kBmpRgbaMasksHeader, 32, kBmpBitfields,
            {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000},
            Little32(0x7FF80001) + Little32(0xBFF003FF)),
     Bgra(0, 128, 255, 85) + Bgra(255, 0, 255, 170)},
    // 2-3-1: red 2 -> 170, green 2 -> 73, blue 1 -> 255.
    {"Masks231",
     Masked(kBmpInfoHeader, 16, kBmpBitfields, {0x30, 0x0E, 0x01, 0},
            Little16(0x0025) + Little16(0x003E)),
     Bgra(255, 73, 170) + Bgra(0, 255, 255)},
    {"Masks1555",
     Masked(kBmpRgbaMasksHeader, 16, kBmpBitfields, kBmpMasks1555,
            Little16(0xFC00) + Little16(0x001F)),
     Bgra(0, 0, 255, 255) + Bgra(255, 0, 0, 0)},
    // 4 bits: v x 17.
    {"Masks4444",
     Masked(kBmpV4Header, 16, kBmpBitfields, kBmpMasks4444, Little16(0x8F3C) + Little16(0)),
     Bgra(204, 51, 255, 136) + Bgra(0, 0, 0, 0)},
    {"ZeroMask",
     Masked(kBmpInfoHeader, 32, kBmpBitfields, {0xFF0000, 0, 0xFF, 0}, Little32(0x00123456)),
     Bgra(0x56, 0, 0x12)},
    // A mask above bit 15 of a 16-bit pixel reads zeros.
    {"MaskAboveSixteenBits",
     Masked(kBmpInfoHeader, 16, kBmpBitfields, {0x10000, 0x07E0, 0x001F, 0}, Little16(0xFFFF)),
     Bgra(255, 255, 0)},
    // Alpha comes only from a header that holds an alpha mask, or from
    // BI_ALPHABITFIELDS after a 40-byte one.
    {"AlphaMaskOf56ByteHeader",
     Masked(kBmpRgbaMasksHeader, 32, kBmpBitfields, kBmpMasks8888, Little32(0x80123456)),
     Bgra(0x56, 0x34, 0x12, 0x80)},
    {"AlphaMaskOfV5Header",
     Masked(kBmpV5Header, 32, kBmpAlphaBitfields, kBmpMasks8888, Little32(0x80123456)),
     Bgra(0x56, 0x34, 0x12, 0x80)},
    {"AlphaBitfieldsAfterInfoHeader",
     Masked(kBmpInfoHeader, 32, kBmpAlphaBitfields, kBmpMasks8888, Little32(0x80123456)),
     Bgra(0x56, 0x34, 0x12, 0x80)},
    {"NoAlphaIn52ByteHeader",
     Masked(kBmpRgbMasksHeader, 32, kBmpAlphaBitfields, kBmpMasks8888, Little32(0x80123456)),
     Bgra(0x56, 0x34, 0x12)},
    // After a 40-byte header, BI_BITFIELDS has three masks: a fourth word
    // there is not one.
    {"NoAlphaAfterInfoHeaderWithBitfields",
     With(Masked(kBmpInfoHeader, 32, kBmpBitfields, kBmpMasks8888, Little32(0x80123456)),
          [](BmpSpec& s) { s.gap = Little32(0xFF000000); }),
     Bgra(0x56, 0x34, 0x12)},
    // With BI_RGB the masks of a V5 header are not used.
    {"MasksIgnoredWithoutBitfields",
     Masked(kBmpV5Header, 32, kBmpRgb, {0xFF, 0xFF00, 0xFF0000, 0xFF000000},
            Bytes({0x10, 0x20, 0x30, 0})),
     Bgra(0x10, 0x20, 0x30)},
    // 32 bits BI_RGB: every fourth byte 0, opaque; one that is not, alpha
    // for every pixel, even in another row.
    {"Rgb32FourthBytesAllZero",
     With(BmpSpecOf(kBmpInfoHeader, 1, 2, 32),
          [](BmpSpec& s) {
            // Height 2 and bottom-up: the stored pixel 1, 2, 3 is the bottom row, so it is listed
            // last. Since every fourth byte is 0, both pixels come out opaque.
            s.pixels = Bytes({1, 2, 3, 0, 4, 5, 6, 0});
          }),
     Bgra(4, 5, 6) + Bgra(1, 2, 3)},
    {"Rgb32OneFourthByteSet",
     With(BmpSpecOf(kBmpInfoHeader, 2, 2, 32),
          [](BmpSpec& s) {
            // The single nonzero fourth byte, 7, is in the bottom row. It turns every fourth byte
            // into alpha, so the top row's pixels come out with alpha 0 even though none of their
            // own bytes is nonzero.
            s.pixels = Bytes({1, 2, 3, 7, 4, 5, 6, 0, 8, 9, 10, 0, 11, 12, 13, 0});
          }),
     Bgra(8, 9, 10, 0) + Bgra(11, 12, 13, 0) + Bgra(1, 2, 3, 7) + Bgra(4, 5, 6, 0)},
    // A negative height stores the top row first.
    {"TopDown", With(TwoByTwoBmp(), [](BmpSpec& s) { s.height = -2; }),
     Bgra(1, 2, 3) + Bgra(4, 5, 6) + Bgra(7, 8, 9) + Bgra(10, 11, 12)},
    // The pixels start at the offset, wherever that is; what follows the
    // last row is not read.
    {"GapBeforeThePixels", With(TwoByTwoBmp(), [](BmpSpec& s) { s.gap = "gap"; }), TwoByTwoBgra()},
    {"TrailingBytes", With(TwoByTwoBmp(), [](BmpSpec& s) { s.trailing = "trailing"; }),
     TwoByTwoBgra()},

    // Run-length data, always bottom-up. Pixels no run sets are transparent
    // black; an absolute run of an odd number of bytes skips a pad byte.
    {"Rle8",
     Indexed(3, 8, 3,
             RleRun(3, 2) + RleEndOfLine() + RleAbsolute(3, Bytes({0, 1, 2})) + RleEndOfLine() +
                 RleEndOfBitmap(),
             kBmpRle8, 2),
     kC0 + kC1 + kC2 + kC2 + kC2 + kC2},
    {"Rle8AbsoluteRunOfOddLength",
     Indexed(4, 8, 3, RleAbsolute(3, Bytes({1, 2, 1})) + RleRun(1, 0) + RleEndOfBitmap(), kBmpRle8),
     kC1 + kC2 + kC1 + kC0},
    {"Rle8Delta",
     Indexed(4, 8, 3, RleRun(1, 1) + RleDelta(2, 1) + RleRun(1, 2) + RleEndOfBitmap(), kBmpRle8, 3),
     kClear + kClear + kClear + kClear + kClear + kClear + kClear + kC2 + kC1 + kClear + kClear +
         kClear},
    {"Rle8EarlyEndOfLine",
     Indexed(3, 8, 3,
             RleRun(1, 1) + RleEndOfLine() + RleRun(3, 2) + RleEndOfLine() + RleEndOfBitmap(),
             kBmpRle8, 2),
     kC2 + kC2 + kC2 + kC1 + kClear + kClear},
    // Nothing after the end of bitmap is read, not even half a pair.
    {"Rle8EarlyEndOfBitmap",
     With(Indexed(3, 8, 3, RleRun(2, 1) + RleEndOfBitmap(), kBmpRle8, 2),
          [](BmpSpec& s) { s.trailing = Bytes({5}); }),
     kClear + kClear + kClear + kC1 + kC1 + kClear},
    // Runs may fill the padding of a row (ImageMagick's do); those pixels
    // are dropped.
    {"Rle8RunIntoThePadding", Indexed(3, 8, 3, RleRun(4, 1) + RleEndOfBitmap(), kBmpRle8),
     kC1 + kC1 + kC1},
    {"Rle8AbsoluteRunIntoThePadding",
     Indexed(3, 8, 3, RleAbsolute(4, Bytes({0, 1, 2, 1})) + RleEndOfBitmap(), kBmpRle8),
     kC0 + kC1 + kC2},
    {"Rle8IndexPastThePalette", Indexed(2, 8, 3, RleRun(2, 5) + RleEndOfBitmap(), kBmpRle8),
     kBlack + kBlack},
    // End of line past the last row, and a delta to just past it, are
    // allowed.
    {"Rle8EndOfLinePastTheLastRow",
     Indexed(1, 8, 3, RleRun(1, 1) + RleEndOfLine() + RleEndOfLine() + RleEndOfBitmap(), kBmpRle8),
     kC1},
    {"Rle8DeltaToTheCorner",
     Indexed(3, 8, 3, RleRun(1, 1) + RleDelta(3, 1) + RleEndOfBitmap(), kBmpRle8),
     kC1 + kClear + kClear},
    // RLE4: an encoded run alternates the nibbles of its value.
    {"Rle4", Indexed(5, 4, 4, RleRun(5, 0x12) + RleEndOfBitmap(), kBmpRle4),
     kC1 + kC2 + kC1 + kC2 + kC1},
    // 5 nibbles take 3 bytes and a pad byte; 4 take 2 bytes and none.
    {"Rle4AbsoluteRunOfOddLength",
     Indexed(6, 4, 4,
             RleAbsolute(5, PackNibbles({3, 2, 1, 0, 3})) + RleRun(1, 0x20) + RleEndOfBitmap(),
             kBmpRle4),
     kC3 + kC2 + kC1 + kC0 + kC3 + kC2},
    {"Rle4AbsoluteRunOfEvenLength",
     Indexed(5, 4, 4,
             RleAbsolute(4, PackNibbles({0, 1, 2, 3})) + RleRun(1, 0x10) + RleEndOfBitmap(),
             kBmpRle4),
     kC0 + kC1 + kC2 + kC3 + kC1},
    {"Rle4AbsoluteRunOfThree",
     Indexed(4, 4, 4, RleAbsolute(3, PackNibbles({1, 2, 3})) + RleRun(1, 0x00) + RleEndOfBitmap(),
             kBmpRle4),
     kC1 + kC2 + kC3 + kC0},
    {"Rle4RunIntoThePadding", Indexed(5, 4, 4, RleRun(8, 0x12) + RleEndOfBitmap(), kBmpRle4),
     kC1 + kC2 + kC1 + kC2 + kC1},
    {"Rle4Delta",
     Indexed(3, 4, 4, RleDelta(1, 1) + RleRun(2, 0x30) + RleEndOfBitmap(), kBmpRle4, 2),
     kClear + kC3 + kC0 + kClear + kClear + kClear},
};

// Every failure case pairs kInOut with kShort for a file that ends too soon. Every other case
// pairs kInvalid with a Refused or Corrupt message.
const char kShort[] = "Read beyond end of file";
const char kInOut[] = "EInOutError";
const char kInvalid[] = "EInvalidGraphic";

// Refused covers variants the reader declines: bitmap arrays, other header sizes, embedded JPEG or
// PNG, OS/2 compressions, 64-bit pixels and top-down runs. Corrupt covers values that break the
// format's own rules.
std::string Refused(const std::string& what) {
  return "This BMP variant cannot be converted: " + what;
}
std::string Corrupt(const std::string& what) { return "Corrupt BMP image: " + what; }

// Made builds a file from a spec, optionally changed first through With, so one base such as
// TwoByTwoBmp can serve many cases.
std::string Made(const BmpSpec& spec) { return MakeBmp(spec); }
template <class Change>
std::string Made(const BmpSpec& spec, Change change) {
  return MakeBmp(With(spec, change));
}
// Keeps the first `length` bytes. Lengths below count from the file's start, where a 14-byte file
// header precedes the info header: 54 ends a 40-byte info header and 26 ends a 12-byte one.
std::string Cut(const std::string& bmp, size_t length) { return bmp.substr(0, length); }

// A 3 x 1 RLE8 (4 x 1 padded) file of three colours and `data`.
std::string Rle8(const std::string& data, int32_t height = 1) {
  // Each row is three one-byte indices padded to 4, so a run may end at x 4 but not beyond, and
  // the 12 palette bytes end the headers at 66. A delta may land at x 4 or just past the last row,
  // yet a run from x 4 is a run past the row end. Any number of ends of line past the last row are
  // accepted, but a delta made there, even by 0, 0, lies past the picture. A fault found while
  // decoding is reported even when the data later runs out or has no end of bitmap.
  return MakeBmp(Indexed(3, 8, 3, data, kBmpRle8, height));
}

// Each case gives the file bytes, the error class and the message. In HeaderSizeBeforeShort only
// 18 bytes remain (the file header and the 4-byte header size), yet the refusal of 44 bytes must
// come out, so the size is judged before the rest is read. CutInInfoHeader stops one byte short of
// 54. CutInMasks stops one short of 54 plus three 4-byte masks, and CutInAlphaMask one short of
// four, 70. CutInMasksBeforeBitCount shows the masks are read before 8 bits is checked against
// BI_BITFIELDS.
const BmpFailureCase kFailureCases[] = {
    // What the file is.
    {"BitmapArray", Made(TwoByTwoBmp(), [](BmpSpec& s) { s.bitmap_array = true; }), kInvalid,
     Refused("an OS/2 bitmap array")},
    {"BitmapArrayBeforeShort", "BA", kInvalid, Refused("an OS/2 bitmap array")},
    {"Empty", "", kInOut, kShort},
    {"SeventeenBytes", Cut(Made(TwoByTwoBmp()), 17), kInOut, kShort},
    {"HeaderOf44Bytes", Made(TwoByTwoBmp(44)), kInvalid, Refused("an info header of 44 bytes")},
    {"HeaderOf0Bytes", Made(TwoByTwoBmp(0)), kInvalid, Refused("an info header of 0 bytes")},
    {"HeaderOfMostBytes", Made(TwoByTwoBmp(0xFFFFFFFF)), kInvalid,
     Refused("an info header of 4294967295 bytes")},
    {"HeaderSizeBeforeShort", Cut(Made(TwoByTwoBmp(44)), 18), kInvalid,
     Refused("an info header of 44 bytes")},
    {"CutInInfoHeader", Cut(Made(TwoByTwoBmp()), 53), kInOut, kShort},
    {"CutInV5Header", Cut(Made(TwoByTwoBmp(kBmpV5Header)), 100), kInOut, kShort},
    {"CutInOs2Header", Cut(Made(TwoByTwoBmp(kBmpOs2CoreHeader)), 25), kInOut, kShort},
    {"CutInMasks", Cut(Made(RandomBmpSpec(16, kBmpBitfields, 2, 2)), 65), kInOut, kShort},
    {"CutInAlphaMask", Cut(Made(RandomBmpSpec(32, kBmpAlphaBitfields, 2, 2)), 69), kInOut, kShort},
    {"CutInMasksBeforeBitCount",
     Cut(Made(RandomBmpSpec(16, kBmpBitfields, 2, 2), [](BmpSpec& s) { s.bit_count = 8; }), 65),
     kInOut, kShort},

    // The compression.
    {"Jpeg", Made(TwoByTwoBmp(), [](BmpSpec& s) { s.compression = kBmpJpeg; }), kInvalid,
     Refused("embedded JPEG")},
    {"Png", Made(TwoByTwoBmp(), [](BmpSpec& s) { s.compression = kBmpPng; }), kInvalid,
     Refused("embedded PNG")},
    {"Os2Rle24", Made(TwoByTwoBmp(kBmpOs2Header), [](BmpSpec& s) { s.compression = kBmpJpeg; }),
     kInvalid, Refused("OS/2 RLE24 compression")},
    {"Os2Huffman",
     Made(TwoByTwoBmp(kBmpOs2Header),
          [](BmpSpec& s) {
            // With the OS/2 header, the value that means BI_BITFIELDS elsewhere names Huffman 1D,
            // here with 1-bit pixels. In the same way, Os2Rle24 above reads the JPEG value as
            // RLE24.
            s.compression = kBmpBitfields;
            s.bit_count = 1;
          }),
     kInvalid, Refused("OS/2 Huffman 1D compression")},
    {"Compression7", Made(TwoByTwoBmp(), [](BmpSpec& s) { s.compression = 7; }), kInvalid,
     Refused("compression 7")},
    // OS/2 defines no compression past RLE24: neither masks nor PNG.
    {"AlphaBitfieldsWithOs2Header",
     Made(Masked(kBmpOs2Header, 16, kBmpAlphaBitfields, kBmpMasks565, Little16(0xFFFF))), kInvalid,
     Refused("compression 6")},
    {"PngWithOs2Header",
     Made(TwoByTwoBmp(),
          [](BmpSpec& s) {
            // OS/2 gives this value no name, so the message states its number, 5.
            s.info_header_size = kBmpOs2Header;
            s.compression = kBmpPng;
          }),
     kInvalid, Refused("compression 5")},
    {"CompressionMost", Made(TwoByTwoBmp(), [](BmpSpec& s) { s.compression = 0xFFFFFFFF; }),
     kInvalid, Refused("compression 4294967295")},
    {"Pixels64", Made(TwoByTwoBmp(), [](BmpSpec& s) { s.bit_count = 64; }), kInvalid,
     Refused("64-bit pixels")},
    {"Pixels64WithRle8",
     Made(TwoByTwoBmp(),
          [](BmpSpec& s) {
            // Two faults at once: 64 bits is refused before the bit count is compared with RLE8.
            s.bit_count = 64;
            s.compression = kBmpRle8;
          }),
     kInvalid, Refused("64-bit pixels")},
    {"CompressionBefore64Bits",
     Made(TwoByTwoBmp(),
          [](BmpSpec& s) {
            // The compression is judged first, so PNG is reported rather than the 64 bits.
            s.bit_count = 64;
            s.compression = kBmpPng;
          }),
     kInvalid, Refused("embedded PNG")},
    {"ShortBeforeCompression",
     Cut(Made(TwoByTwoBmp(kBmpV5Header), [](BmpSpec& s) { s.compression = kBmpJpeg; }), 100),
     kInOut, kShort},

    // The bit count the compression allows.
    {"Bits24WithRle8", Made(TwoByTwoBmp(), [](BmpSpec& s) { s.compression = kBmpRle8; }), kInvalid,
     Corrupt("24-bit pixels with RLE8 compression")},
    {"Bits8WithRle4",
     Made(TwoByTwoBmp(),
          [](BmpSpec& s) {
            // 8-bit pixels with RLE4 are a corrupt pairing, just as 24-bit pixels with RLE8 are
            // above.
            s.bit_count = 8;
            s.compression = kBmpRle4;
          }),
     kInvalid, Corrupt("8-bit pixels with RLE4 compression")},
    {"Bits24WithBitfields", Made(TwoByTwoBmp(), [](BmpSpec& s) { s.compression = kBmpBitfields; }),
     kInvalid, Corrupt("24-bit pixels with BI_BITFIELDS")},
    {"Bits8WithAlphaBitfields",
     Made(TwoByTwoBmp(),
          [](BmpSpec& s) {
            // BI_ALPHABITFIELDS with 8-bit pixels is a corrupt pairing, like 24 bits with
            // BI_BITFIELDS above.
            s.bit_count = 8;
            s.compression = kBmpAlphaBitfields;
          }),
     kInvalid, Corrupt("8-bit pixels with BI_ALPHABITFIELDS")},
    {"Bits0", Made(TwoByTwoBmp(), [](BmpSpec& s) { s.bit_count = 0; }), kInvalid,
     Corrupt("0-bit pixels with no compression")},
    {"Bits3", Made(TwoByTwoBmp(), [](BmpSpec& s) { s.bit_count = 3; }), kInvalid,
     Corrupt("3-bit pixels with no compression")},
    {"Os2Bits15", Made(TwoByTwoBmp(kBmpOs2CoreHeader), [](BmpSpec& s) { s.bit_count = 15; }),
     kInvalid, Corrupt("15-bit pixels with no compression")},
    {"BitCountBeforeWidth",
     Made(TwoByTwoBmp(),
          [](BmpSpec& s) {
            // Both the bit count and the width are wrong, and the bit count is the one reported.
            s.bit_count = 0;
            s.width = 0;
          }),
     kInvalid, Corrupt("0-bit pixels with no compression")},

    // The size.
    {"Width0", Made(TwoByTwoBmp(), [](BmpSpec& s) { s.width = 0; }), kInvalid,
     Corrupt("width of 0")},
    {"WidthNegative", Made(TwoByTwoBmp(), [](BmpSpec& s) { s.width = -3; }), kInvalid,
     Corrupt("width of -3")},
    {"WidthLeast", Made(TwoByTwoBmp(), [](BmpSpec& s) { s.width = INT32_MIN; }), kInvalid,
     Corrupt("width of -2147483648")},
    {"Os2Width0", Made(TwoByTwoBmp(kBmpOs2CoreHeader), [](BmpSpec& s) { s.width = 0; }), kInvalid,
     Corrupt("width of 0")},
    {"Height0", Made(TwoByTwoBmp(), [](BmpSpec& s) { s.height = 0; }), kInvalid,
     Corrupt("height of 0")},
    {"Os2Height0", Made(TwoByTwoBmp(kBmpOs2CoreHeader), [](BmpSpec& s) { s.height = 0; }), kInvalid,
     Corrupt("height of 0")},
    {"WidthBeforeHeight",
     Made(TwoByTwoBmp(),
          [](BmpSpec& s) {
            // Both sizes are 0, and the width is reported first.
            s.width = 0;
            s.height = 0;
          }),
     kInvalid, Corrupt("width of 0")},
    {"TopDownRle8", Made(Indexed(3, 8, 3, RleEndOfBitmap(), kBmpRle8, -1)), kInvalid,
     Refused("top-down run-length data")},
    {"TopDownRle4", Made(Indexed(3, 4, 3, RleEndOfBitmap(), kBmpRle4, -1)), kInvalid,
     Refused("top-down run-length data")},
    {"WidthBeforeTopDownRle",
     Made(Indexed(3, 8, 3, RleEndOfBitmap(), kBmpRle8, -1), [](BmpSpec& s) { s.width = 0; }),
     kInvalid, Corrupt("width of 0")},

    // The masks.
    {"MaskNotARun", Made(Masked(kBmpInfoHeader, 16, kBmpBitfields, {0x0F0F, 0, 0, 0}, Little16(0))),
     kInvalid, Corrupt("colour mask that is not a run of bits")},
    {"AlphaMaskNotARun",
     Made(Masked(kBmpV5Header, 32, kBmpBitfields, {0xFF, 0, 0, 0x80000001}, Little32(0))), kInvalid,
     Corrupt("colour mask that is not a run of bits")},
    {"MasksOverlap",
     Made(Masked(kBmpInfoHeader, 16, kBmpBitfields, {0xFF00, 0x0FF0, 0, 0}, Little16(0))), kInvalid,
     Corrupt("colour masks that overlap")},
    {"AlphaMaskOverlaps",
     Made(Masked(kBmpRgbaMasksHeader, 32, kBmpBitfields, {0xFF000000, 0xFF00, 0xFF, 0xFF000000},
                 Little32(0))),
     kInvalid, Corrupt("colour masks that overlap")},
    {"NotARunBeforeOverlap",
     Made(Masked(kBmpInfoHeader, 16, kBmpBitfields, {0xFF00, 0x0FF0, 0x0101, 0}, Little16(0))),
     kInvalid, Corrupt("colour mask that is not a run of bits")},
    {"MasksBeforeOffset",
     Made(Masked(kBmpInfoHeader, 16, kBmpBitfields, {0x0F0F, 0, 0, 0}, Little16(0)),
          [](BmpSpec& s) { s.pixel_offset = 54; }),
     kInvalid, Corrupt("colour mask that is not a run of bits")},
    {"MasksBeforeShort",
     Cut(Made(Masked(kBmpInfoHeader, 16, kBmpBitfields, {0x0F0F, 0, 0, 0}, Little16(0))), 66),
     kInvalid, Corrupt("colour mask that is not a run of bits")},

    // The palette.
    {"Palette257",
     Made(Indexed(3, 8, 3, Bytes({0, 1, 2, 0})), [](BmpSpec& s) { s.colours_used = 257; }),
     kInvalid, Corrupt("palette of 257 entries")},
    {"PaletteMost",
     Made(Indexed(3, 1, 2, Bytes({0, 0, 0, 0})), [](BmpSpec& s) { s.colours_used = 0xFFFFFFFF; }),
     kInvalid, Corrupt("palette of 4294967295 entries")},
    {"PaletteBeforeOffset",
     Made(Indexed(3, 8, 3, Bytes({0, 1, 2, 0})),
          [](BmpSpec& s) {
            // Offset 0 also lies inside the headers, but the 257-entry palette is reported first.
            s.colours_used = 257;
            s.pixel_offset = 0;
          }),
     kInvalid, Corrupt("palette of 257 entries")},

    // Where the pixels start.
    {"OffsetInInfoHeader", Made(TwoByTwoBmp(), [](BmpSpec& s) { s.pixel_offset = 53; }), kInvalid,
     Corrupt("pixel data inside the headers")},
    {"OffsetInMasks",
     Made(RandomBmpSpec(16, kBmpBitfields, 2, 2), [](BmpSpec& s) { s.pixel_offset = 65; }),
     kInvalid, Corrupt("pixel data inside the headers")},
    {"OffsetInPalette",
     Made(Indexed(3, 8, 2, Bytes({0, 1, 1, 0})), [](BmpSpec& s) { s.pixel_offset = 54 + 7; }),
     kInvalid, Corrupt("pixel data inside the headers")},
    {"OffsetInOs2Palette",
     Made(Os2(8, 3, BmpPalette(GradedColours(), 3), Bytes({0, 0x80, 0xFF, 0})),
          [](BmpSpec& s) { s.pixel_offset = 26 + 767; }),
     kInvalid, Corrupt("pixel data inside the headers")},
    // A 12-byte header's palette is always 2^bits entries long.
    {"Os2PaletteShorterThanItsIndices",
     Made(Os2(8, 3, BmpPalette(FirstColours(3), 3), Bytes({0, 1, 2, 0}))), kInvalid,
     Corrupt("pixel data inside the headers")},
    {"OffsetBeforeShort", Cut(Made(TwoByTwoBmp(), [](BmpSpec& s) { s.pixel_offset = 50; }), 60),
     kInvalid, Corrupt("pixel data inside the headers")},
    {"OffsetInRlePalette",
     Made(Indexed(3, 8, 3, RleEndOfBitmap(), kBmpRle8), [](BmpSpec& s) { s.pixel_offset = 54; }),
     kInvalid, Corrupt("pixel data inside the headers")},

    // The file's length, measured before any pixel.
    {"CutInPalette",
     Cut(Made(Os2(8, 3, BmpPalette(GradedColours(), 3), Bytes({0, 1, 2, 0}))), 26 + 700), kInOut,
     kShort},
    {"CutInRlePalette", Cut(Rle8(RleEndOfBitmap()), 54 + 11), kInOut, kShort},
    {"CutInLastRow", Cut(Made(TwoByTwoBmp()), 54 + 13), kInOut, kShort},
    {"CutInLastRowsPadding", Cut(Made(TwoByTwoBmp()), 54 + 15), kInOut, kShort},
    {"OffsetPastTheEnd", Made(TwoByTwoBmp(), [](BmpSpec& s) { s.pixel_offset = 0xFFFFFFFF; }),
     kInOut, kShort},
    {"HugeHeight", Made(TwoByTwoBmp(), [](BmpSpec& s) { s.height = INT32_MAX; }), kInOut, kShort},
    {"HugeTopDown", Made(TwoByTwoBmp(), [](BmpSpec& s) { s.height = INT32_MIN; }), kInOut, kShort},
    {"HugeWidth",
     Made(TwoByTwoBmp(),
          [](BmpSpec& s) {
            // A row of INT32_MAX 4-byte pixels is 8589934588 bytes, far longer than the file, so
            // this ends as a short read rather than a corrupt width.
            s.width = INT32_MAX;
            s.bit_count = 32;
          }),
     kInOut, kShort},

    // Run-length data, checked as it is decoded.
    {"RleOffsetPastTheEnd",
     Made(Indexed(3, 8, 3, RleEndOfBitmap(), kBmpRle8), [](BmpSpec& s) { s.pixel_offset = 2000; }),
     kInOut, kShort},
    {"RleWithoutData", Rle8(""), kInOut, kShort},
    {"RleCutInAPair", Rle8(Bytes({1})), kInOut, kShort},
    {"RleWithoutEndOfBitmap", Rle8(RleRun(3, 1) + RleEndOfLine()), kInOut, kShort},
    {"RleCutInADelta", Rle8(Bytes({0, 2, 1})), kInOut, kShort},
    {"RleCutInAnAbsoluteRun", Rle8(Bytes({0, 3, 1, 2})), kInOut, kShort},
    {"RleCutBeforeThePadByte", Rle8(Bytes({0, 3, 1, 2, 1})), kInOut, kShort},
    {"RunPastTheRowEnd", Rle8(RleRun(5, 1) + RleEndOfBitmap()), kInvalid,
     Corrupt("run past the end of a row")},
    {"RunsAddingPastTheRowEnd", Rle8(RleRun(2, 1) + RleRun(3, 1) + RleEndOfBitmap()), kInvalid,
     Corrupt("run past the end of a row")},
    {"AbsoluteRunPastTheRowEnd", Rle8(RleAbsolute(5, Bytes({0, 1, 2, 0, 1})) + RleEndOfBitmap()),
     kInvalid, Corrupt("run past the end of a row")},
    {"Rle4RunPastTheRowEnd", Made(Indexed(5, 4, 4, RleRun(9, 0x12) + RleEndOfBitmap(), kBmpRle4)),
     kInvalid, Corrupt("run past the end of a row")},
    {"RunAfterDeltaToTheRowEnd", Rle8(RleDelta(4, 0) + RleRun(1, 1) + RleEndOfBitmap()), kInvalid,
     Corrupt("run past the end of a row")},
    {"RunPastTheLastRow", Rle8(RleRun(1, 1) + RleEndOfLine() + RleRun(1, 1) + RleEndOfBitmap()),
     kInvalid, Corrupt("run-length data past the last row")},
    {"AbsoluteRunPastTheLastRow",
     Rle8(RleEndOfLine() + RleAbsolute(3, Bytes({0, 1, 2})) + RleEndOfBitmap()), kInvalid,
     Corrupt("run-length data past the last row")},
    {"LastRowBeforeRowEnd", Rle8(RleEndOfLine() + RleRun(9, 1) + RleEndOfBitmap()), kInvalid,
     Corrupt("run-length data past the last row")},
    {"DeltaPastTheRowEnd", Rle8(RleDelta(5, 0) + RleEndOfBitmap()), kInvalid,
     Corrupt("delta past the picture")},
    {"DeltaPastTheLastRow", Rle8(RleDelta(0, 2) + RleEndOfBitmap()), kInvalid,
     Corrupt("delta past the picture")},
    {"DeltaAfterTheLastRow", Rle8(RleEndOfLine() + RleEndOfLine() + RleDelta(0, 0)), kInvalid,
     Corrupt("delta past the picture")},
    // The first fault in the data decides.
    {"CorruptRunBeforeTheEnd", Rle8(RleRun(5, 1)), kInvalid, Corrupt("run past the end of a row")},
    {"CorruptAbsoluteRunBeforeItsData", Rle8(Bytes({0, 5})), kInvalid,
     Corrupt("run past the end of a row")},
    {"RleCutAfterARun", Rle8(RleRun(1, 1) + Bytes({0})), kInOut, kShort},
};

}  // namespace

// gtest prints a parameter through PrintTo, so a failing case shows by its name and not as raw
// bytes.
void PrintTo(const BmpWorkedCase& c, std::ostream* out) { *out << c.name; }
void PrintTo(const BmpFailureCase& c, std::ostream* out) { *out << c.name; }

// Copies the table into a vector, one element per case in table order.
std::vector<BmpWorkedCase> BmpWorkedCases() {
  return {std::begin(kWorkedCases), std::end(kWorkedCases)};
}
std::vector<BmpFailureCase> BmpFailureCases() {
  return {std::begin(kFailureCases), std::end(kFailureCases)};
}

}  // namespace pelorin::testing
