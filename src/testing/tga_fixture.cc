/*
 * Builds TGA files as byte strings and writes them to disk. MakeTgaFile lays out the 18-byte
 * little-endian header from TgaFields and then appends the ID, colour map and pixel data; the
 * other makers fill TgaFields and call it. WriteTgaFile writes a header with an empty body and
 * then streams rows from a callback, run-length encoding each row on its own for types 9 to 11.
 * WriteSparseTga extends a header-only file to full size. RandomBytes gives the same bytes for the
 * same seed, which makes every random fixture repeatable.
 */
#include "testing/tga_fixture.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string_view>

namespace pelorin::testing {

namespace {

// Low byte first, as TGA stores every 16-bit header field.
void AppendLittle16(std::string& bytes, uint16_t value) {
  bytes += static_cast<char>(value & 0xFF);
  bytes += static_cast<char>(value >> 8);
}

}  // namespace

std::string MakeTga(uint16_t width, uint16_t height, const std::string& pixels) {
  TgaFields fields;
  fields.width = width;
  fields.height = height;
  return MakeTgaFile(fields, "", pixels);
}

std::string MakeRandomTga(uint16_t width, uint16_t height, uint32_t seed) {
  // 4ull keeps the product 64-bit, since 65535 × 65535 × 4 does not fit in an int.
  return MakeTga(width, height, RandomBytes(4ull * width * height, seed));
}

TgaFields VariantFields(uint8_t image_type, uint8_t depth, uint16_t width, uint16_t height) {
  TgaFields fields;
  fields.image_type = image_type;
  fields.depth = depth;
  fields.width = width;
  fields.height = height;
  return fields;
}

TgaFields MappedFields(uint16_t width, uint16_t height, uint16_t map_length, uint8_t entry_bits) {
  TgaFields fields = VariantFields(1, 8, width, height);
  fields.map_type = 1;
  fields.map_length = map_length;
  fields.entry_bits = entry_bits;
  return fields;
}

std::string MakeTgaFile(const TgaFields& fields, const std::string& colour_map,
                        const std::string& pixel_data) {
  std::string file;
  file += static_cast<char>(fields.id.size());
  file += static_cast<char>(fields.map_type);
  file += static_cast<char>(fields.image_type);
  AppendLittle16(file, fields.map_first);
  AppendLittle16(file, fields.map_length);
  file += static_cast<char>(fields.entry_bits);
  AppendLittle16(file, 0);  // x origin
  AppendLittle16(file, 0);  // y origin
  AppendLittle16(file, fields.width);
  AppendLittle16(file, fields.height);
  file += static_cast<char>(fields.depth);
  file += static_cast<char>(fields.descriptor);
  return file + fields.id + colour_map + pixel_data;
}

std::string RunLengthPackets(const std::string& stored, size_t pixel_bytes) {
  // Integer division leaves out any trailing fragment shorter than pixel_bytes.
  const size_t count = stored.size() / pixel_bytes;
  auto value = [&](size_t i) {
    return std::string_view(stored).substr(i * pixel_bytes, pixel_bytes);
  };
  std::string packets;
  size_t i = 0;
  while (i < count) {
    size_t run = 1;
    while (i + run < count && run < 128 && value(i + run) == value(i)) ++run;
    if (run > 1) {
      packets += static_cast<char>(0x80 | (run - 1));
      packets += value(i);
      i += run;
      continue;
    }
    // A raw packet grows until it reaches 128 values or the end, or until the next two values are
    // equal, so that pair can open a run instead. For example, A A A B C C gives 0x82 A, then 0x00
    // B, then 0x81 C.
    size_t raw = 1;
    while (i + raw < count && raw < 128 &&
           !(i + raw + 1 < count && value(i + raw) == value(i + raw + 1)))
      ++raw;
    packets += static_cast<char>(raw - 1);
    packets += stored.substr(i * pixel_bytes, raw * pixel_bytes);
    i += raw;
  }
  return packets;
}

void WriteTgaFile(const std::string& path, const TgaFields& fields, const std::string& colour_map,
                  const std::function<std::string(uint64_t row)>& row_of) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << MakeTgaFile(fields, colour_map, "");
  const bool run_length = fields.image_type >= 9 && fields.image_type <= 11;
  // Rounds bits up to whole bytes: a depth of 24 gives 3, and 15 or 16 gives 2.
  const size_t pixel_bytes = (fields.depth + 7) / 8;
  // Each row is encoded alone, so no packet reaches into the next row, even where the last value
  // of one row equals the first of the next.
  for (uint64_t row = 0; row < fields.height; ++row)
    file << (run_length ? RunLengthPackets(row_of(row), pixel_bytes) : row_of(row));
  if (!file.flush()) throw std::runtime_error("cannot write " + path);
}

void WriteSparseTga(const std::string& path, uint16_t width, uint16_t height) {
  const std::string header = MakeTga(width, height, "");
  {
    // Scoped so the stream is closed before resize_file changes the file's length.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(header.data(), static_cast<std::streamsize>(header.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
  }
  // The extension reads as zeros, 4 bytes per pixel to match the 32-bit header that MakeTga
  // writes.
  std::filesystem::resize_file(path, header.size() + uint64_t{4} * width * height);
}

std::string RandomBytes(size_t count, uint32_t seed) {
  std::mt19937 random(seed);
  std::string bytes(count, '\0');
  // Each mt19937 draw is 32 bits; the cast keeps only its low byte.
  for (char& byte : bytes) byte = static_cast<char>(random());
  return bytes;
}

}  // namespace pelorin::testing
