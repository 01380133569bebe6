#include "ici/ici_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "testing/case_name.h"
#include "testing/memory_file.h"

namespace pelorin {
namespace {

using testing::MemorySink;

struct BandLayoutCase {
  const char* name;
  uint64_t width, height;
  uint64_t band_bytes;
  uint64_t band_rows;
};
void PrintTo(const BandLayoutCase& c, std::ostream* out) { *out << c.name; }

const BandLayoutCase kBandLayoutCases[] = {
    {"WholeImageInOneBand", 10, 7, 1 << 20, 7},
    {"BandsFilledExactly", 10, 100, uint64_t{40} * 25, 25},
    {"NoPartialRows", 10, 100, uint64_t{40} * 25 + 39, 25},
    {"RowWiderThanTheBand", 65535, 3, 1 << 18, 1},
    {"TheProgramsBandsOnALargeImage", 8192, 8192, 1 << 19, 16},
    {"NoColumns", 0, 9, 1 << 19, 9},
    {"TheWidestBmpRow", 0x7FFFFFFF, 2, kBandBytes, 1},
};

class RowsPerBandTest : public ::testing::TestWithParam<BandLayoutCase> {};

TEST_P(RowsPerBandTest, FitsWholeRowsIntoTheBand) {
  const BandLayoutCase& c = GetParam();
  EXPECT_EQ(RowsPerBand(c.width, c.height, c.band_bytes), c.band_rows);
}

INSTANTIATE_TEST_SUITE_P(Shapes, RowsPerBandTest, ::testing::ValuesIn(kBandLayoutCases),
                         testing::CaseName());

// Each band goes to its rows' place, in whatever order the bands come; a
// band that fills in starts from what is stored there, zeros past the end
// of what was written.
TEST(IciWriterTest, WritesEachBandAtItsRowsAndFillsInWhatIsStored) {
  MemorySink sink;
  IciWriter writer(sink, 2, 2);  // 6 bytes a row
  uint8_t* band = writer.Begin(IciBand{2, 1, false});
  std::fill_n(band, 6, 'c');
  writer.Write();
  band = writer.Begin(IciBand{0, 2, false});
  std::fill_n(band, 12, 'a');
  writer.Write();
  band = writer.Begin(IciBand{2, 2, true});
  EXPECT_EQ(std::string(band, band + 12), std::string(6, 'c') + std::string(6, '\0'));
  band[6] = 'd';
  writer.Write();
  EXPECT_EQ(sink.bytes(), std::string(12, 'a') + std::string(6, 'c') + "d" + std::string(5, '\0'));
  EXPECT_EQ(sink.write_offsets, (std::vector<uint64_t>{12, 0, 12}));
}

}  // namespace
}  // namespace pelorin
