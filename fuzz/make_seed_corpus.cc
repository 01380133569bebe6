// Makes the conversion fuzzer's seed corpus, fuzz/corpus/, with the tests'
// own TGA, PNG and BMP writers (src/testing):
//
//   pelorin_make_seed_corpus DIR           writes every seed into DIR
//   pelorin_make_seed_corpus --check DIR   says whether DIR holds exactly
//                                          them (a test runs this on
//                                          fuzz/corpus/, so that the two
//                                          cannot drift apart)
//
// Each seed is a small TGA (or what passes for one), PNG or BMP chosen for
// an edge of the conversion: empty images, files short by one byte, a
// header that promises far more than the file holds, images cut into
// several bands of rows, every TGA variant, every kind of PNG plain and
// interlaced, PNGs broken in each way that matters, every BMP info header
// size, depth, compression, mask layout and row order, run-length commands
// of every kind, and every way a BMP fails. Like every fuzz input, a seed
// ends in three option bytes that are not part of the file: a variant (0
// keeps the file as it is; see conversion_fuzzer.cc for the others) and
// the band size, little-endian, in bytes of pixels. Run it again after
// changing it, and commit the result.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "testing/bmp_cases.h"
#include "testing/bmp_fixture.h"
#include "testing/png_fixture.h"
#include "testing/tga_fixture.h"

namespace {

using pelorin::testing::BmpSpec;
using pelorin::testing::MakeTgaFile;
using pelorin::testing::PngChunk;
using pelorin::testing::TgaFields;

// The program's own band size does not fit in two bytes; 65535 puts every
// small image in one band.
constexpr unsigned kOneBand = 65535;

// The variant bytes of conversion_fuzzer.cc that seeds use besides 0.
constexpr unsigned kMendedBmp = 64;
constexpr unsigned kBuiltBmp = 96;
constexpr unsigned kBuiltPng = 192;

// Seed file names and their bytes, options included.
using Corpus = std::map<std::string, std::string>;

void Add(Corpus& corpus, const std::string& name, const std::string& file, unsigned band_bytes,
         unsigned variant = 0) {
  std::string seed = file;
  seed += static_cast<char>(variant);
  seed += static_cast<char>(band_bytes & 0xFF);
  seed += static_cast<char>(band_bytes >> 8);
  corpus[name] = seed;
}

std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (int value : values) bytes += static_cast<char>(value);
  return bytes;
}

// ------------------------------------------------------------------- TGA

// An uncompressed 32-bit file, bottom-left origin, whose header counts the
// first `id_length` bytes of `data` as its ID field.
std::string ClassicTga(uint16_t width, uint16_t height, std::string_view data,
                       size_t id_length = 0) {
  TgaFields fields;
  fields.width = width;
  fields.height = height;
  fields.id = std::string(data.substr(0, id_length));
  return MakeTgaFile(fields, "", std::string(data.substr(fields.id.size())));
}

// The header of any variant, origin bits 0; a colour map of `entries`, of
// as many entries as they hold unless `map_length` says otherwise.
TgaFields Fields(uint8_t image_type, uint8_t depth, uint16_t width, uint16_t height,
                 uint8_t map_type = 0, uint16_t map_first = 0, uint8_t entry_bits = 0,
                 size_t entries_bytes = 0) {
  TgaFields fields = pelorin::testing::VariantFields(image_type, depth, width, height);
  fields.descriptor = 0;
  fields.map_type = map_type;
  fields.map_first = map_first;
  fields.entry_bits = entry_bits;
  fields.map_length = static_cast<uint16_t>(entries_bytes / std::max(1, (entry_bits + 7) / 8));
  return fields;
}

std::string Variant(const TgaFields& fields, const std::string& data,
                    const std::string& entries = "") {
  return MakeTgaFile(fields, entries, data);
}

// Pixel values that change every `repeat` pixels, so that both packet
// kinds occur when they are run-length encoded.
std::string StoredPixels(unsigned width, unsigned height, unsigned pixel_bytes,
                         unsigned repeat = 3) {
  std::string out;
  for (unsigned i = 0; i < width * height; ++i) {
    const unsigned n = i / repeat;
    for (unsigned k = 0; k < pixel_bytes; ++k) out += static_cast<char>((n * 37 + k * 101) & 0xFF);
  }
  return out;
}

// Every row and column differs, so that a wrong order shows.
std::string Pattern(unsigned width, unsigned height) {
  std::string out;
  for (unsigned row = 0; row < height; ++row)
    for (unsigned column = 0; column < width; ++column)
      out += Bytes({static_cast<int>((column * 7 + row * 31) & 0xFF),
                    static_cast<int>((column * 3 + row * 101) & 0xFF),
                    static_cast<int>((column + row * 17) & 0xFF),
                    static_cast<int>((column * 5 + row) & 0xFF)});
  return out;
}

// A 1-bit greyscale file: rows of whole bytes, the bits from the most
// significant one on; the padding bits vary from row to row.
std::string OneBit(uint16_t width, uint16_t height) {
  TgaFields fields = Fields(3, 1, width, height);
  fields.id = "id";
  return Variant(fields, StoredPixels((width + 7) / 8 * height, 1, 1, 1));
}

void AddTgaSeeds(Corpus& corpus) {
  auto add = [&](const std::string& name, const std::string& file, unsigned band = kOneBand) {
    Add(corpus, name + ".tga", file, band);
  };
  const std::string worked_values =
      Bytes({0x00, 0x00, 0xFF, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0xFF, 0x00, 0x00,
             0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x07, 0x03,
             0x07, 0x07, 0x08, 0x04, 0x08, 0x08, 0x10, 0x20, 0x30, 0x40});
  std::string every_channel_value;
  for (int i = 0; i < 256; ++i) every_channel_value += Bytes({i, 255 - i, (i * 37) & 0xFF, i});

  add("empty_file", "");
  add("header_short_of_size_fields", ClassicTga(1, 1, "").substr(0, 15));
  add("zero_by_zero_16_bytes", ClassicTga(0, 0, "").substr(0, 16));
  add("zero_by_zero_header", ClassicTga(0, 0, ""));
  add("zero_width_16_bytes", ClassicTga(0, 7, "").substr(0, 16));
  add("zero_height_16_bytes", ClassicTga(9, 0, "").substr(0, 16));
  add("one_by_one", ClassicTga(1, 1, Bytes({0x10, 0x20, 0x30, 0x40})));
  add("one_by_one_short_by_one", ClassicTga(1, 1, Bytes({0x10, 0x20, 0x30})));
  add("two_by_two", ClassicTga(2, 2, Pattern(2, 2)));
  add("two_by_two_short_by_one", ClassicTga(2, 2, Pattern(2, 2).substr(0, 15)));
  add("giant_header_20_bytes", ClassicTga(65535, 65535, "") + "\x01\x02");
  add("widest_row_one_pixel_short", ClassicTga(65535, 1, std::string(4 * 65535 - 1, '\xAB')));
  add("worked_values", ClassicTga(8, 1, worked_values));
  add("id_field_moves_the_pixels", ClassicTga(2, 1, Pattern(2, 1), 5));
  add("footer_ignored", ClassicTga(3, 2, Pattern(3, 2)) + std::string("TRUEVISION-XFILE.\0", 18));
  add("every_channel_value", ClassicTga(256, 1, every_channel_value));
  add("tall_and_narrow", ClassicTga(1, 300, Pattern(1, 300)));
  // Bands of one row, and of seven rows with a shorter last band.
  add("one_row_a_band", ClassicTga(5, 9, Pattern(5, 9)), 20);
  add("seven_rows_a_band", ClassicTga(3, 50, Pattern(3, 50)), 7 * 12 + 5);
  // Rows wider than a band: one row a band.
  add("several_bands", ClassicTga(65535, 5, Pattern(65535, 5)));

  // Every variant, uncompressed and run-length encoded, 9 x 7 pixels, with
  // an ID field, in bands of two rows (as 4-byte pixels).
  struct VariantKind {
    uint8_t image_type, depth, entry_bits;
  };
  const VariantKind kinds[] = {{2, 15, 0}, {2, 16, 0}, {2, 24, 0}, {2, 32, 0},
                               {3, 8, 0},  {3, 16, 0}, {1, 8, 8},  {1, 8, 15},
                               {1, 8, 16}, {1, 8, 24}, {1, 8, 32}};
  for (const VariantKind& kind : kinds) {
    for (bool compressed : {false, true}) {
      const unsigned pixel_bytes = (kind.depth + 7) / 8;
      std::string stored = StoredPixels(9, 7, pixel_bytes);
      std::string entries;
      if (kind.entry_bits != 0) {
        for (char& byte : stored) byte = static_cast<char>(10 + static_cast<uint8_t>(byte) % 20);
        entries = StoredPixels(20, 1, (kind.entry_bits + 7) / 8, 1);
      }
      const std::string data =
          compressed ? pelorin::testing::RunLengthPackets(stored, pixel_bytes) : stored;
      const auto image_type = static_cast<uint8_t>(kind.image_type + (compressed ? 8 : 0));
      TgaFields fields = Fields(image_type, kind.depth, 9, 7, kind.entry_bits != 0 ? 1 : 0, 10,
                                kind.entry_bits, entries.size());
      fields.id = "id";
      add("variant_type" + std::to_string(image_type) + "_depth" + std::to_string(kind.depth) +
              "_map" + std::to_string(kind.entry_bits),
          Variant(fields, data, entries), 2 * 9 * 4);
    }
  }

  // 1-bit rows ending inside a byte and on one, in bands of one and of two
  // rows; the widest rows are widened in several pieces.
  for (uint16_t width : {1, 7, 8, 9}) {
    add("one_bit_width" + std::to_string(width), OneBit(width, 5), 4u * width);
    add("one_bit_width" + std::to_string(width) + "_one_band", OneBit(width, 5));
  }
  add("one_bit_widest_rows", OneBit(65535, 2));

  const std::string six_entries = "\x01\x02\x03\x04\x05\x06";
  // A run of 5 from the end of row 0 into row 1 of a 3-pixel-wide image.
  add("rle_run_across_rows", Variant(Fields(11, 8, 3, 2), Bytes({0x00, 1, 0x84, 2})), 12);
  // A run packet, then a raw packet, each past the last pixel, the file
  // ending inside the raw one.
  add("rle_run_past_last_pixel", Variant(Fields(11, 8, 2, 2), Bytes({0xFF, 9})), 8);
  add("rle_raw_past_last_pixel", Variant(Fields(11, 8, 2, 2), Bytes({0x81, 9, 0x7F, 1})), 8);
  add("rle_packets_cut_short", Variant(Fields(10, 24, 2, 2), Bytes({0x81, 1, 2, 3, 0x01, 4, 5})),
      8);
  TgaFields cut_map = Fields(9, 8, 2, 2, 1, 0, 24);
  cut_map.map_length = 2;
  add("colour_map_cut_short", Variant(cut_map, Bytes({0x83, 0}), "\x01\x02\x03"), 8);
  add("index_below_map", Variant(Fields(1, 8, 2, 1, 1, 5, 24, 6), Bytes({4, 5}), six_entries));
  add("index_past_map", Variant(Fields(1, 8, 2, 1, 1, 5, 24, 6), Bytes({5, 7}), six_entries));
  add("sixteen_bits_top_bit_set", Variant(Fields(2, 16, 2, 1), Bytes({0x1F, 0x80, 0xE0, 0x03})));
  add("grey_with_alpha", Variant(Fields(3, 16, 2, 1), Bytes({0x10, 0x20, 0x30, 0x40})));
  TgaFields unused_map = Fields(2, 24, 1, 1, 1, 0, 24, 9);
  unused_map.id = "idid";
  add("unused_map_skipped", Variant(unused_map, Bytes({1, 2, 3}), std::string(9, '\xEE')));
  add("zero_width_rle", Variant(Fields(10, 32, 0, 9), ""));
  TgaFields classic_with_id = Fields(2, 32, 2, 1);
  classic_with_id.id = "Truevision(R) Sample Image";
  add("classic_with_id", Variant(classic_with_id, Bytes({0, 1, 2, 3, 4, 5, 6, 7})));
  add("classic_with_map",
      Variant(Fields(2, 32, 1, 1, 1, 0, 16, 6), Bytes({0, 1, 2, 3}), std::string(6, '\x01')));
  // Looks like a variant but is not one: read from byte 18 as 32 bits.
  add("looks_like_24_bits_map_type_2", Variant(Fields(2, 24, 1, 1, 2), Bytes({0, 1, 2, 3})));
  const std::string one_bit_rows = OneBit(20, 3);
  add("one_bit_cut_inside_a_row", one_bit_rows.substr(0, one_bit_rows.size() - 1));
  add("grey_map_index_past_map",
      Variant(Fields(9, 8, 2, 1, 1, 5, 8, 2), Bytes({0x81, 7}), "\x10\x20"));
  // Name a TGA image type that cannot be converted: refused by name.
  add("refused_grey_of_24_bits", Variant(Fields(3, 24, 1, 1), Bytes({0, 1, 2, 3})));
  add("refused_16_bit_indices",
      Variant(Fields(1, 16, 1, 1, 1, 0, 24, 3), Bytes({0, 1}), "\x01\x02\x03"));
  add("refused_mapped_without_map", Variant(Fields(9, 8, 1, 1), Bytes({0x80, 0})));
  add("refused_rle_one_bit", Variant(Fields(11, 1, 8, 1), Bytes({0x80, 0xAA})));
  TgaFields twelve_bits = Fields(1, 8, 1, 1, 1, 0, 12);
  twelve_bits.map_length = 1;
  add("refused_entries_of_12_bits", Variant(twelve_bits, Bytes({0}), "\x01\x02"));
  add("refused_huffman", Variant(Fields(32, 8, 1, 1, 1, 0, 24, 3), Bytes({0}), "\x01\x02\x03"));
  add("refused_without_pixels", Variant(Fields(33, 8, 0, 0), ""));
}

// ------------------------------------------------------------------- PNG

// Every colour type and bit depth PNG allows, in the fuzzer's order.
struct PngKind {
  uint8_t colour_type, bit_depth;
};
constexpr PngKind kPngKinds[] = {{0, 1}, {0, 2}, {0, 4}, {0, 8}, {0, 16}, {2, 8}, {2, 16}, {3, 1},
                                 {3, 2}, {3, 4}, {3, 8}, {4, 8}, {4, 16}, {6, 8}, {6, 16}};

// Rows of changing samples, each with its filter byte, pass after pass when
// interlaced (the bytes are not filtered: any bytes are valid data for
// every filter).
std::string Scanlines(uint32_t width, uint32_t height, uint8_t colour_type, uint8_t depth,
                      bool interlaced, const std::vector<uint8_t>& filters = {0}) {
  struct Pass {
    uint32_t x0, y0, dx, dy;
  };
  const std::vector<Pass> passes =
      interlaced ? std::vector<Pass>{{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                     {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}
                 : std::vector<Pass>{{0, 0, 1, 1}};
  const uint64_t row_bits = pelorin::testing::PngChannels(colour_type) * uint64_t{depth};
  std::string out;
  unsigned n = 0;
  for (const Pass& pass : passes) {
    const uint32_t pass_width = width > pass.x0 ? (width - pass.x0 + pass.dx - 1) / pass.dx : 0;
    const uint32_t pass_height = height > pass.y0 ? (height - pass.y0 + pass.dy - 1) / pass.dy : 0;
    if (pass_width == 0) continue;
    for (uint64_t row = 0; row < pass_height; ++row) {
      out += static_cast<char>(filters[n % filters.size()]);
      ++n;
      for (uint64_t i = 0; i < (pass_width * row_bits + 7) / 8; ++i)
        out += static_cast<char>((row * 31 + i * 7 + n) & 0xFF);
    }
  }
  return out;
}

// A PNG of `data` with the chunks these seeds need: palette pictures get
// 40 entries, `before_idat` goes before the image data, which is cut into
// IDAT chunks of `idat_bytes` (0: one), and `after_iend` after the end.
std::string PngOf(uint32_t width, uint32_t height, uint8_t colour_type, uint8_t depth,
                  bool interlaced, const std::string& data, const std::string& before_idat = "",
                  size_t idat_bytes = 0, const std::string& after_iend = "") {
  const std::string stream = pelorin::testing::ZlibStream(data);
  std::string png = pelorin::testing::kPngFileSignature;
  png +=
      PngChunk("IHDR", pelorin::testing::IhdrData(width, height, depth, colour_type, interlaced));
  if (colour_type == pelorin::testing::kPngPalette) {
    std::string entries;
    for (int i = 0; i < 3 * 40; ++i) entries += static_cast<char>(i);
    png += PngChunk("PLTE", entries);
  }
  png += before_idat;
  const size_t piece = idat_bytes == 0 ? stream.size() : idat_bytes;
  for (size_t at = 0; at < stream.size(); at += piece)
    png += PngChunk("IDAT", std::string_view(stream).substr(at, piece));
  return png + PngChunk("IEND", "") + after_iend;
}

// The same with changing scanlines of every filter type as its data.
std::string Png(uint32_t width, uint32_t height, uint8_t colour_type, uint8_t depth,
                bool interlaced = false, const std::string& before_idat = "", size_t idat_bytes = 0,
                const std::string& after_iend = "") {
  return PngOf(width, height, colour_type, depth, interlaced,
               Scanlines(width, height, colour_type, depth, interlaced, {0, 1, 2, 3, 4}),
               before_idat, idat_bytes, after_iend);
}

void AddPngSeeds(Corpus& corpus) {
  auto add = [&](const std::string& name, const std::string& file, unsigned variant = 0) {
    Add(corpus, name + ".png", file, kOneBand, variant);
  };
  for (const PngKind& kind : kPngKinds) {
    for (bool interlaced : {false, true}) {
      // 11 x 7: odd, so that some passes are narrow; bands of two rows.
      Add(corpus,
          "png_type" + std::to_string(kind.colour_type) + "_depth" +
              std::to_string(kind.bit_depth) + (interlaced ? "_interlaced" : "") + ".png",
          Png(11, 7, kind.colour_type, kind.bit_depth, interlaced), 2 * 11 * 4);
    }
  }
  const std::string good = Png(5, 4, 6, 8);
  add("png_one_by_one_interlaced", Png(1, 1, 6, 8, true));
  add("png_three_by_two_interlaced", Png(3, 2, 0, 16, true));
  add("png_keyed_grey16", Png(4, 2, 0, 16, false, PngChunk("tRNS", Bytes({0x00, 0x2A}))));
  add("png_keyed_rgb8", Png(4, 2, 2, 8, false, PngChunk("tRNS", Bytes({0, 9, 0, 10, 0, 11}))));
  add("png_palette_short_trns", Png(6, 3, 3, 8, false, PngChunk("tRNS", Bytes({0, 128, 255}))));
  add("png_one_byte_idat_chunks", Png(5, 4, 2, 8, false, "", 1));
  add("png_unknown_ancillary_chunk", Png(3, 3, 4, 8, false, PngChunk("teSt", "hello")));
  add("png_after_iend", Png(3, 3, 0, 8, false, "", 0, "trailing"));
  add("png_cut_in_idat", good.substr(0, good.size() - 20));
  add("png_without_iend", good.substr(0, good.size() - 12));
  std::string checksum = good;
  checksum[29] = static_cast<char>(checksum[29] ^ 1);
  add("png_ihdr_checksum", checksum);
  add("png_damaged_signature", good.substr(0, 4) + good.substr(5));
  add("png_giant_header", PngOf(65535, 65535, 6, 16, false, std::string(64, '\0')));
  // Scanlines for the fuzzer to build a PNG around: 6 x 5 pixels (the
  // first two bytes), 15 palette entries where there is a palette, then
  // the rows.
  add("png_built_around_rgba8", Bytes({5, 4}) + Scanlines(6, 5, 6, 8, false, {0, 1, 2, 3, 4}),
      kBuiltPng + 13);
  std::string entries;
  for (int i = 0; i < 45; ++i) entries += static_cast<char>(i);
  add("png_built_around_palette4_interlaced",
      Bytes({5, 4, 14}) + entries + Scanlines(6, 5, 3, 4, true), kBuiltPng + 9 + 15);
}

// ------------------------------------------------------------------- BMP

// "Rle8AbsoluteRunOfOddLength" as "rle8_absolute_run_of_odd_length".
std::string SnakeCase(std::string_view name) {
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (std::isupper(c) && i > 0) out += '_';
    out += static_cast<char>(std::tolower(c));
  }
  return out;
}

void AddBmpSeeds(Corpus& corpus) {
  using namespace pelorin::testing;
  auto add = [&](const std::string& name, const std::string& file, unsigned band,
                 unsigned variant = 0) {
    Add(corpus, "bmp_" + name + ".bmp", file, band, variant);
  };
  // Every rule at work, and every way a file fails, as the tests know them:
  // in bands of one row, so that run-length data crosses band edges.
  for (const BmpWorkedCase& c : BmpWorkedCases()) add(SnakeCase(c.name), MakeBmp(c.spec), 1);
  for (const BmpFailureCase& c : BmpFailureCases())
    add("fails_" + SnakeCase(c.name), c.bmp, kOneBand);

  // Every info header size with every bit count and compression it can
  // name, 9 x 7 pixels of random bytes (rows of 8 and 4 bits of random
  // runs), in bands of two rows; and each uncompressed one top-down.
  struct Kind {
    uint16_t bits;
    uint32_t compression;
    const char* name;
  };
  const Kind kinds[] = {{1, kBmpRgb, "bits1"},
                        {2, kBmpRgb, "bits2"},
                        {4, kBmpRgb, "bits4"},
                        {8, kBmpRgb, "bits8"},
                        {16, kBmpRgb, "bits16"},
                        {24, kBmpRgb, "bits24"},
                        {32, kBmpRgb, "bits32"},
                        {8, kBmpRle8, "rle8"},
                        {4, kBmpRle4, "rle4"},
                        {16, kBmpBitfields, "bitfields16"},
                        {32, kBmpBitfields, "bitfields32"},
                        {16, kBmpAlphaBitfields, "alpha_bitfields16"},
                        {32, kBmpAlphaBitfields, "alpha_bitfields32"}};
  const uint32_t headers[] = {12, 16, 40, 52, 56, 64, 108, 124};
  for (uint32_t header : headers) {
    for (const Kind& kind : kinds) {
      const bool run_length = kind.compression == kBmpRle8 || kind.compression == kBmpRle4;
      if (kind.compression != kBmpRgb && (header < kBmpInfoHeader || (header == 64 && !run_length)))
        continue;
      for (bool top_down : {false, true}) {
        if (top_down && (run_length || header != kBmpInfoHeader)) continue;
        BmpSpec spec = RandomBmpSpec(kind.bits, kind.compression, 9, top_down ? -7 : 7, header);
        spec.info_header_size = header;
        if (header == kBmpOs2CoreHeader) {  // palette entries of three bytes
          std::string entries;
          for (size_t i = 0; i < spec.palette.size(); ++i)
            if (i % 4 != 3) entries += spec.palette[i];
          spec.palette = entries;
        }
        add("header" + std::to_string(header) + "_" + kind.name + (top_down ? "_top_down" : ""),
            MakeBmp(spec), 2 * 9 * 4);
      }
    }
  }

  // 32 bits without masks, the fourth byte 0 in the top rows: alpha is
  // found in a later band, and the rows before it are converted again.
  BmpSpec late_alpha = RandomBmpSpec(32, kBmpRgb, 3, 9, 7);
  for (size_t row = 3; row < 9; ++row)  // stored bottom-up: the top six
    for (size_t x = 0; x < 3; ++x) late_alpha.pixels[row * 12 + 4 * x + 3] = '\0';
  add("bits32_alpha_in_a_later_band", MakeBmp(late_alpha), 2 * 3 * 4);

  // Run-length data an encoder writes for a wider picture, in bands of one
  // row, and a large picture claimed by a few bytes (each ends early).
  add("rle8_many_bands", MakeBmp(RandomBmpSpec(8, kBmpRle8, 13, 20, 3)), 1);
  add("rle4_many_bands", MakeBmp(RandomBmpSpec(4, kBmpRle4, 13, 20, 3)), 1);
  BmpSpec early_end = BmpSpecOf(kBmpInfoHeader, 2048, 2048, 8, kBmpRle8);
  early_end.palette = BmpPalette({0x102030, 0x405060});
  early_end.colours_used = 2;
  early_end.pixels = RleRun(200, 1) + RleDelta(100, 200) + RleRun(3, 0) + RleEndOfBitmap();
  add("rle8_large_picture_ended_early", MakeBmp(early_end), kOneBand);

  // Inputs for the fuzzer to mend into BMPs, with every header size and
  // both mendings, and to build a BMP around, of every kind.
  const std::string mendable = MakeBmp(RandomBmpSpec(8, kBmpRle8, 6, 5, 11));
  for (unsigned choice = 0; choice < 8; ++choice) {
    const std::string header = std::to_string(headers[choice]);
    add("mended_header" + header + "_offset", mendable, 8, kMendedBmp + 8 + choice);
    add("mended_header" + header + "_kind_and_offset", mendable, 8, kMendedBmp + 24 + choice);
  }
  const std::string build_input = RandomBytes(300, 5);
  for (unsigned choice = 0; choice < 26; ++choice) {
    add(std::string("built_around_") + kinds[choice % 13].name + (choice >= 13 ? "_top_down" : ""),
        Bytes({6, 5}) + build_input, 8, kBuiltBmp + choice);
  }
}

Corpus Seeds() {
  Corpus corpus;
  AddTgaSeeds(corpus);
  AddPngSeeds(corpus);
  AddBmpSeeds(corpus);
  return corpus;
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int Write(const std::filesystem::path& directory) {
  std::filesystem::create_directories(directory);
  for (const auto& [name, seed] : Seeds()) {
    std::ofstream out(directory / name, std::ios::binary | std::ios::trunc);
    out.write(seed.data(), static_cast<std::streamsize>(seed.size()));
    if (!out.flush()) {
      std::fprintf(stderr, "cannot write %s\n", (directory / name).string().c_str());
      return 2;
    }
  }
  return 0;
}

// Whether `directory` holds every seed, with its bytes, and nothing else
// (but names starting with '.', which the replay skips too).
int Check(const std::filesystem::path& directory) {
  const Corpus seeds = Seeds();
  int differences = 0;
  for (const auto& [name, seed] : seeds) {
    const std::filesystem::path path = directory / name;
    if (!std::filesystem::is_regular_file(path)) {
      std::printf("missing: %s\n", name.c_str());
      ++differences;
    } else if (ReadFile(path) != seed) {
      std::printf("different: %s\n", name.c_str());
      ++differences;
    }
  }
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    if (name[0] != '.' && seeds.count(name) == 0) {
      std::printf("not made by this program: %s\n", name.c_str());
      ++differences;
    }
  }
  if (differences > 0) {
    std::printf("%d seeds differ from what %s makes; run it on that folder and commit the result\n",
                differences, "pelorin_make_seed_corpus");
    return 1;
  }
  std::printf("all %zu seeds as made\n", seeds.size());
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc == 2 && std::string_view(argv[1]) != "--check") return Write(argv[1]);
  if (argc == 3 && std::string_view(argv[1]) == "--check") return Check(argv[2]);
  std::fprintf(stderr, "usage: %s [--check] DIRECTORY\n", argv[0]);
  return 2;
}
