// The PNG source fed from memory through the ICI writer, in bands small
// enough that every band edge and every pass of an interlaced picture is
// crossed, held against the tests' reference decoder; where its bands go;
// and how failures of the file, the decoder and the output travel.
#include "formats/png/png_source.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "formats/picture_source.h"
#include "platform/failure.h"
#include "testing/case_name.h"
#include "testing/memory_file.h"
#include "testing/png_fixture.h"
#include "testing/reference_png.h"
#include "testing/tga_fixture.h"

namespace pelorin {
namespace {

using testing::MemorySink;
using testing::MemorySource;
using testing::PngSpec;

// The ICI image of `png`, as the program streams it, in bands of about
// `band_bytes`.
std::string Convert(const std::string& png, uint64_t band_bytes,
                    const Encoders& encoder = ChosenEncoders()) {
  MemorySource file(png);
  PngSource source(file);
  MemorySink sink;
  WriteIciImage(source, sink, band_bytes, encoder);
  return sink.bytes();
}

// Random samples with every filter type in turn; a palette of fewer
// entries than its indices name, and fewer alphas than entries.
PngSpec RandomSpec(uint8_t colour_type, uint8_t bit_depth, uint32_t width, uint32_t height) {
  PngSpec spec = testing::RandomPngSpec(colour_type, bit_depth, width, height, bit_depth);
  spec.filters = testing::kAllPngFilters;
  if (colour_type == testing::kPngPalette) {
    const size_t entries = bit_depth == 8 ? 200 : (size_t{1} << bit_depth) - 1;
    spec.plte = testing::RandomBytes(3 * entries, 2);
    spec.trns = testing::RandomBytes(entries / 2, 3);
  }
  return spec;
}

// 13 x 11 leaves Adam7's passes uneven; 4103 pixels make rows that widen
// in several pieces, pass rows too.
struct SizeCase {
  const char* name;
  uint32_t width, height;
  bool interlaced;
};
void PrintTo(const SizeCase& c, std::ostream* out) { *out << c.name; }

const SizeCase kSizeCases[] = {
    {"Small", 13, 11, false},
    {"SmallInterlaced", 13, 11, true},
    {"Wide", 4103, 3, false},
    {"WideInterlaced", 4103, 9, true},
};

class PngSourceBands : public ::testing::TestWithParam<std::tuple<testing::PngLayout, SizeCase>> {};

// Whatever the bands, one row, three rows or all of them, the result is
// the reference's.
TEST_P(PngSourceBands, GiveTheReferenceImage) {
  const auto& [layout, size] = GetParam();
  PngSpec spec = RandomSpec(layout.colour_type, layout.bit_depth, size.width, size.height);
  spec.interlaced = size.interlaced;
  const std::string png = testing::MakePng(spec);
  const std::optional<std::string> expected = testing::ReferencePngIci(png);
  ASSERT_TRUE(expected);
  const uint64_t row = uint64_t{4} * size.width;
  for (uint64_t band_bytes : {uint64_t{1}, row, 3 * row, kBandBytes})
    EXPECT_TRUE(Convert(png, band_bytes) == *expected) << "bands of " << band_bytes << " bytes";
}

INSTANTIATE_TEST_SUITE_P(Layouts, PngSourceBands,
                         ::testing::Combine(::testing::ValuesIn(testing::kPngLayouts),
                                            ::testing::ValuesIn(kSizeCases)),
                         testing::CaseName());

TEST(PngSourceTest, ReadsTheHeader) {
  PngSpec spec = RandomSpec(testing::kPngRgb, 16, 70000, 2);
  spec.interlaced = true;
  MemorySource file(testing::MakePng(spec));
  const PngSource source(file);
  EXPECT_EQ(source.width(), 70000u);
  EXPECT_EQ(source.height(), 2u);
  EXPECT_TRUE(source.interlaced());
}

// A plain picture's bands follow one another from the top; an interlaced
// one's come a pass row at a time, each filling in a row that earlier
// passes began.
TEST(PngSourceTest, WritesPlainBandsInOrderAndInterlacedRowsPassByPass) {
  PngSpec spec = RandomSpec(testing::kPngRgba, 8, 5, 7);
  const uint64_t ici_row = uint64_t{3} * 5;
  MemorySource plain_file(testing::MakePng(spec));
  PngSource plain(plain_file);
  MemorySink plain_sink;
  WriteIciImage(plain, plain_sink, uint64_t{4} * 5 * 3, ChosenEncoders());
  EXPECT_EQ(plain_sink.write_offsets, (std::vector<uint64_t>{0, 3 * ici_row, 6 * ici_row}));

  spec.interlaced = true;
  MemorySource interlaced_file(testing::MakePng(spec));
  PngSource interlaced(interlaced_file);
  MemorySink interlaced_sink;
  WriteIciImage(interlaced, interlaced_sink, kBandBytes, ChosenEncoders());
  // The rows of 5 x 7 pixels that passes 1 to 7 reach: 0; 0; 4; 0, 4;
  // 2, 6; 0, 2, 4, 6; 1, 3, 5.
  std::vector<uint64_t> rows;
  for (uint64_t offset : interlaced_sink.write_offsets) rows.push_back(offset / ici_row);
  EXPECT_EQ(rows, (std::vector<uint64_t>{0, 0, 4, 0, 4, 2, 6, 0, 2, 4, 6, 1, 3, 5}));
}

// The source encodes with the path it is given, whichever the CPU would
// choose.
TEST(PngSourceTest, EncodesWithEveryPathThisCpuRuns) {
  const std::string png = testing::MakePng(RandomSpec(testing::kPngRgba, 8, 45, 17));
  const std::optional<std::string> expected = testing::ReferencePngIci(png);
  const EncodersList paths = AllEncoders();
  for (size_t i = 0; i < paths.count; ++i) {
    if (!paths.items[i].supported()) continue;
    EXPECT_TRUE(Convert(png, uint64_t{4} * 45 * 4, paths.items[i]) == expected)
        << paths.items[i].name;
  }
}

// A picture large enough for several bands and IDAT chunks.
std::string Photo() {
  PngSpec spec = RandomSpec(testing::kPngRgba, 8, 40, 30);
  spec.idat_bytes = 1000;
  return testing::MakePng(spec);
}

TEST(PngSourceTest, AFailingReadIsThatFailure) {
  const std::string png = Photo();
  MemorySource file(png);
  file.failing_offset = *testing::FindPngChunk(png, "IDAT", 2) + 100;
  MemorySink sink;
  try {
    PngSource source(file);
    WriteIciImage(source, sink, uint64_t{4} * 40 * 3, ChosenEncoders());
    ADD_FAILURE() << "no failure raised";
  } catch (const EInOutError& failure) {
    EXPECT_EQ(failure.code(), MemorySource::kFailingReadCode);
    EXPECT_EQ(failure.message(), "I/O error 23");
  }
}

TEST(PngSourceTest, AFailingWriteEndsThePicture) {
  const std::string png = Photo();
  MemorySource file(png);
  PngSource source(file);
  MemorySink sink;
  sink.failing_offset = uint64_t{3} * 40 * 10;
  EXPECT_THROW(WriteIciImage(source, sink, uint64_t{4} * 40 * 3, ChosenEncoders()), EWriteError);
  EXPECT_EQ(sink.bytes().size(), 3u * 40 * 9);
}

// Broken files fail in the writer, whichever band finds them; the last one
// only once the file has been read to its end.
struct BrokenCase {
  const char* name;
  std::string png;
  bool read_beyond_end;  // or corrupt
};
void PrintTo(const BrokenCase& c, std::ostream* out) { *out << c.name; }

const BrokenCase kBrokenCases[] = {
    {"CutInTheImageData", Photo().substr(0, Photo().size() / 2), true},
    {"WithoutIend", testing::CutInside(Photo(), "IEND", 0), true},
    {"FirstIdatChecksum", testing::WithWrongCrc(Photo(), "IDAT"), false},
    {"LastIdatChecksum",
     [] {
       const std::string png = Photo();
       size_t last = 0;
       while (testing::FindPngChunk(png, "IDAT", last + 1)) ++last;
       return testing::WithWrongCrc(png, "IDAT", last);
     }(),
     false},
    {"IendChecksum", testing::WithWrongCrc(Photo(), "IEND"), false},
};

class PngSourceBroken : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(PngSourceBroken, FailsWhileWriting) {
  const BrokenCase& c = GetParam();
  MemorySource file(c.png);
  MemorySink sink;
  try {
    PngSource source(file);
    WriteIciImage(source, sink, uint64_t{4} * 40 * 3, ChosenEncoders());
    ADD_FAILURE() << "no failure raised";
  } catch (const EInOutError& failure) {
    EXPECT_TRUE(c.read_beyond_end) << failure.message();
    EXPECT_EQ(failure.code(), kReadBeyondEndOfFile);
  } catch (const EInvalidGraphic& failure) {
    EXPECT_FALSE(c.read_beyond_end) << failure.message();
    EXPECT_EQ(failure.message().rfind("Corrupt PNG image: ", 0), 0u) << failure.message();
  }
}

INSTANTIATE_TEST_SUITE_P(Files, PngSourceBroken, ::testing::ValuesIn(kBrokenCases),
                         testing::CaseName());

}  // namespace
}  // namespace pelorin
