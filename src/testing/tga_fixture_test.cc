// The TGA writer of the tests that makes files without holding their
// pixels: the same bytes as the file made in memory, and run-length packets
// that end with each row.
#include "testing/tga_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "testing/file_bytes.h"
#include "testing/reference_ici.h"
#include "testing/temp_dir.h"

namespace pelorin::testing {
namespace {

// Three rows of five 24-bit pixels, four of one colour and the last of
// another, which the next row begins with: packets that crossed rows would
// join them into runs of five.
std::string StoredRow(uint64_t row) {
  const std::string first = row % 2 == 0 ? "\x01\x02\x03" : "xyz";
  const std::string last = row % 2 == 0 ? "xyz" : "\x01\x02\x03";
  return first + first + first + first + last;
}

TEST(WriteTgaFile, WritesTheRowsAfterTheHeaderAndColourMap) {
  TgaFields fields = VariantFields(2, 24, 5, 3);
  fields.id = "id";
  TempDir dir;
  WriteTgaFile(dir / "made.tga", fields, "", StoredRow);
  EXPECT_EQ(ReadFileBytes(dir / "made.tga"),
            MakeTgaFile(fields, "", StoredRow(0) + StoredRow(1) + StoredRow(2)));
}

TEST(WriteTgaFile, EndsRunLengthPacketsWithEachRow) {
  const TgaFields fields = VariantFields(10, 24, 5, 3);
  TempDir dir;
  WriteTgaFile(dir / "made.tga", fields, "", StoredRow);
  const std::string written = ReadFileBytes(dir / "made.tga");
  std::string packets;
  for (uint64_t row = 0; row < 3; ++row) packets += RunLengthPackets(StoredRow(row), 3);
  EXPECT_EQ(written, MakeTgaFile(fields, "", packets));
  EXPECT_EQ(ReferenceConversion(written),
            ReferenceConversion(MakeTgaFile(VariantFields(2, 24, 5, 3), "",
                                            StoredRow(0) + StoredRow(1) + StoredRow(2))));
}

}  // namespace
}  // namespace pelorin::testing
