// Memory the built program needs for large PNG pictures: it streams, so a
// 16384 x 16384 RGBA picture (1 GiB of pixels) and an interlaced 4096 x 4096
// one convert exactly within 16 MiB resident, and a tiny file that claims a
// huge picture ends, either way, without memory growing. The peak is read
// from the kernel (VmHWM) at the end of the run, while the program waits:
// for Enter after a conversion, or to write its report to a standard error
// that is kept full.
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>

#include "testing/blocked_call.h"
#include "testing/case_name.h"
#include "testing/child_process.h"
#include "testing/conversion_run.h"
#include "testing/file_bytes.h"
#include "testing/folder_checks.h"
#include "testing/png_fixture.h"
#include "testing/reference_ici.h"
#include "testing/sanitizers.h"
#include "testing/temp_dir.h"

namespace pelorin::testing {
namespace {

constexpr uint64_t kMemoryBound = uint64_t{16} << 20;
constexpr char kSource[] = "large.png";

// Fills the standard error pipe, in the child before it starts the
// program, so that the program's report blocks until the test reads it.
void FillStandardError() {
  const int flags = fcntl(STDERR_FILENO, F_GETFL);
  fcntl(STDERR_FILENO, F_SETFL, flags | O_NONBLOCK);
  static const char kFiller[4096] = {};
  while (write(STDERR_FILENO, kFiller, sizeof kFiller) > 0) {
  }
  fcntl(STDERR_FILENO, F_SETFL, flags);
}

// The peak resident set of `pid`, in bytes; 0 when unknown.
uint64_t PeakResidentBytes(int pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string field;
  while (status >> field) {
    uint64_t kibibytes = 0;
    if (field == "VmHWM:" && status >> kibibytes) return kibibytes << 10;
  }
  return 0;
}

struct MeasuredRun {
  RunResult run;
  uint64_t peak_bytes = 0;  // 0 when the run's end could not be caught
};

// Converts `source` in `dir` and reads the program's peak resident memory
// at the end of its run.
MeasuredRun ConvertMeasured(const TempDir& dir, const std::string& source) {
  RunOptions options;
  options.working_directory = dir.path();
  options.before_exec = FillStandardError;
  ChildProcess child({PELORIN_EXECUTABLE, source}, options);
  MeasuredRun measured;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
  const auto step = std::chrono::milliseconds(50);
  while (!child.HasExited() && std::chrono::steady_clock::now() < deadline) {
    if (WaitUntilBlockedIn(child, SYS_read, STDIN_FILENO, step) ||
        WaitUntilBlockedIn(child, SYS_write, STDERR_FILENO, step)) {
      measured.peak_bytes = PeakResidentBytes(child.pid());
      break;
    }
  }
  measured.run = child.Finish("\n");
  // The filler before the report.
  measured.run.err.erase(0, measured.run.err.find_first_not_of('\0'));
  return measured;
}

class PngMemoryE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef PELORIN_UNDER_ADDRESS_SANITIZER
    GTEST_SKIP() << "AddressSanitizer's shadow memory is resident too";
#endif
    if (!CanSeeSystemCalls()) GTEST_SKIP() << "this system does not show a process's system call";
  }

  // Expects tic.ici to hold the ICI rows of `bgra_row(y)` for each y, read
  // a row at a time.
  void ExpectIciRows(uint64_t width, uint64_t height,
                     const std::function<std::string(uint64_t)>& bgra_row) {
    std::ifstream ici(dir_ / "tic.ici", std::ios::binary);
    std::string row(3 * width, '\0');
    for (uint64_t y = 0; y < height; ++y) {
      ASSERT_TRUE(ici.read(row.data(), static_cast<std::streamsize>(row.size())))
          << "tic.ici ends at row " << y;
      ASSERT_TRUE(row == ReferenceIciPixels(bgra_row(y))) << "row " << y << " differs";
    }
    EXPECT_EQ(ici.peek(), std::char_traits<char>::eof()) << "tic.ici goes on";
  }

  TempDir dir_;
};

// A picture whose every pixel says where it is: red and alpha the low and
// high bytes of x, green and blue those of y. Filtered by Sub, its rows are
// the same few differences over and over, so that it deflates fast and
// small.
std::string RgbaRow(uint64_t width, uint64_t y) {
  std::string row(4 * width, '\0');
  for (uint64_t x = 0; x < width; ++x) {
    row[4 * x] = static_cast<char>(x & 0xFF);
    row[4 * x + 1] = static_cast<char>(y & 0xFF);
    row[4 * x + 2] = static_cast<char>(y >> 8);
    row[4 * x + 3] = static_cast<char>(x >> 8);
  }
  return row;
}

std::string AsBgra(std::string rgba) {
  for (size_t at = 0; at + 4 <= rgba.size(); at += 4) std::swap(rgba[at], rgba[at + 2]);
  return rgba;
}

struct LargeCase {
  const char* name;
  uint32_t size;  // width and height
  bool interlaced;
};
void PrintTo(const LargeCase& c, std::ostream* out) { *out << c.name; }

const LargeCase kLargeCases[] = {
    {"Rgba16384", 16384, false},
    {"InterlacedRgba4096", 4096, true},
};

class LargePng : public PngMemoryE2eTest, public ::testing::WithParamInterface<LargeCase> {};

TEST_P(LargePng, ConvertsExactlyWithinTheMemoryBound) {
  const LargeCase& c = GetParam();
  PngSpec spec;
  spec.width = spec.height = c.size;
  spec.interlaced = c.interlaced;
  spec.filters = {kFilterSub};
  WritePngFile(dir_ / kSource, spec, [&](uint64_t y) { return RgbaRow(c.size, y); });

  const MeasuredRun measured = ConvertMeasured(dir_, kSource);

  EXPECT_TRUE(Converted(measured.run, kSource));
  EXPECT_GT(measured.peak_bytes, 0u) << "the end of the run was not caught";
  EXPECT_LT(measured.peak_bytes, kMemoryBound);
  ExpectIciRows(c.size, c.size, [&](uint64_t y) { return AsBgra(RgbaRow(c.size, y)); });
  EXPECT_TRUE(HoldsExactly(dir_.path(), {kSource, "tic.ici"}));
}

INSTANTIATE_TEST_SUITE_P(PngMemoryE2e, LargePng, ::testing::ValuesIn(kLargeCases), CaseName());

// A file of a few hundred bytes whose header claims a huge picture: its
// image data is a few rows of zeros.
struct HugeClaimCase {
  const char* name;
  uint32_t width, height;
  uint8_t colour_type, bit_depth;
  bool interlaced;
};
void PrintTo(const HugeClaimCase& c, std::ostream* out) { *out << c.name; }

constexpr uint32_t kLargest = 0x7FFFFFFF;

const HugeClaimCase kHugeClaimCases[] = {
    {"LargestSquare", kLargest, kLargest, kPngRgba, 16, false},
    {"LargestWidth", kLargest, 1, kPngRgba, 16, false},
    {"LargestWidthInterlaced", kLargest, 2, kPngRgba, 16, true},
    {"LargestHeight", 1, kLargest, kPngGrey, 1, false},
    {"WideAndTall", 65535, kLargest, kPngRgba, 16, false},
    {"WideAndTallInterlaced", 65535, kLargest, kPngRgba, 16, true},
};

using HugeClaim = ::testing::WithParamInterface<HugeClaimCase>;
class HugeClaimPng : public PngMemoryE2eTest, public HugeClaim {};

TEST_P(HugeClaimPng, EndsWithoutMemoryGrowing) {
  const HugeClaimCase& c = GetParam();
  PngSpec spec;
  spec.width = c.width;
  spec.height = c.height;
  spec.colour_type = c.colour_type;
  spec.bit_depth = c.bit_depth;
  spec.interlaced = c.interlaced;
  // Four rows of zeros, no wider than 64 KiB, as image data.
  const std::string zeros(
      4 * (1 + std::min<uint64_t>(PngStoredRowBytes(c.width, c.colour_type, c.bit_depth),
                                  uint64_t{1} << 16)),
      '\0');
  const std::string png =
      kPngFileSignature +
      PngChunk("IHDR", IhdrData(c.width, c.height, c.bit_depth, c.colour_type, c.interlaced)) +
      PngChunk("IDAT", ZlibStream(zeros)) + PngChunk("IEND", "");
  ASSERT_LT(png.size(), 1000u);
  WriteFileBytes(dir_ / kSource, png);
  WriteFileBytes(dir_ / "tic.ici", kOlderResult);

  const MeasuredRun measured = ConvertMeasured(dir_, kSource);

  EXPECT_GT(measured.peak_bytes, 0u) << "the end of the run was not caught";
  EXPECT_LT(measured.peak_bytes, kMemoryBound);
  // Such a file cannot convert: its data ends long before its last row.
  // Whether it fails as corrupt, as short or for want of memory is the
  // program's choice.
  EXPECT_TRUE(
      FailedWithMessageStarting(measured.run, kSource, "EInvalidGraphic", "Corrupt PNG image: ") ||
      FailedWith(measured.run, kSource, "EInOutError", "Read beyond end of file") ||
      FailedWith(measured.run, kSource, "EOutOfMemory", "Out of memory"))
      << measured.run.err;
  EXPECT_TRUE(KeepsTheOlderResult(dir_.path()));
  EXPECT_TRUE(HoldsExactly(dir_.path(), {kSource, "tic.ici"}));
}

INSTANTIATE_TEST_SUITE_P(PngMemoryE2e, HugeClaimPng, ::testing::ValuesIn(kHugeClaimCases),
                         CaseName());

}  // namespace
}  // namespace pelorin::testing
