// The sparse mark of the Windows replacement file, watched through the
// SparseMarker it is given: set on the temporary file before the first
// write, cleared before the file takes tic.ici's place, and a volume that
// refuses either changes nothing else.
#include "platform/win32/sparse_mark.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/byte_file.h"
#include "platform/win32/replacement_file_win32.h"
#include "platform/win32/wide_text.h"
#include "testing/case_name.h"
#include "testing/file_bytes.h"
#include "testing/temp_dir.h"

namespace pelorin {
namespace {

using testing::CaseName;
using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

// What the file looked like when the marker was called.
struct MarkerCall {
  bool sparse;
  std::string file_name;  // of the file the marker was given
  uint64_t file_size;
  std::string target_bytes;  // tic.ici's at that moment
};

// The last part of the path of the file open at `file`.
std::string FileNameOf(HANDLE file) {
  wchar_t path[MAX_PATH * 4] = {};
  DWORD length = GetFinalPathNameByHandleW(file, path, MAX_PATH * 4, FILE_NAME_NORMALIZED);
  if (length == 0 || length >= MAX_PATH * 4) return "";
  std::wstring full(path, length);
  return Utf8FromWide(full.substr(full.find_last_of(L'\\') + 1));
}

uint64_t SizeOf(HANDLE file) {
  LARGE_INTEGER size = {};
  return GetFileSizeEx(file, &size) ? static_cast<uint64_t>(size.QuadPart) : ~uint64_t{0};
}

struct VolumeCase {
  const char* name;
  bool takes_the_mark;
  bool clears_the_mark;
};
void PrintTo(const VolumeCase& c, std::ostream* os) { *os << c.name; }

const VolumeCase kVolumes[] = {
    {"Ntfs", true, true},
    // FAT32, exFAT, some network shares: no sparse files at all.
    {"WithoutSparseFiles", false, false},
    // Windows before Vista sets the mark but cannot clear it.
    {"CannotClearTheMark", true, false},
};

class SparseReplacement : public ::testing::TestWithParam<VolumeCase> {
 protected:
  void SetUp() override { WriteFileBytes(target_, "old"); }

  SparseMarker Recorder() {
    return [this](HANDLE file, bool sparse) {
      calls_.push_back({sparse, FileNameOf(file), SizeOf(file), ReadFileBytes(target_)});
      return sparse ? GetParam().takes_the_mark : GetParam().clears_the_mark;
    };
  }

  TempDir dir_;
  std::string target_ = dir_ / "tic.ici";
  std::vector<MarkerCall> calls_;
};

TEST_P(SparseReplacement, MarksBeforeTheFirstWriteAndClearsBeforeTheCommit) {
  std::unique_ptr<ReplacementFile> file = CreateReplacementFile(target_, Recorder());

  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_TRUE(calls_[0].sparse);
  EXPECT_EQ(calls_[0].file_name.rfind(".tic.ici.", 0), 0u) << calls_[0].file_name;
  EXPECT_EQ(calls_[0].file_size, 0u);

  // As a run-length encoded image is written: the end first.
  const std::string tail = "end of the image", head = "start";
  const uint64_t tail_offset = 3u << 20;
  file->WriteAt(tail_offset, reinterpret_cast<const uint8_t*>(tail.data()), tail.size());
  file->WriteAt(0, reinterpret_cast<const uint8_t*>(head.data()), head.size());
  std::string gap(tail_offset - head.size(), '\xFF');
  file->WriteAt(head.size(), reinterpret_cast<const uint8_t*>(gap.data()), gap.size());
  EXPECT_EQ(calls_.size(), 1u) << "the mark changed while the file was written";

  file->Commit();

  if (GetParam().takes_the_mark) {
    ASSERT_EQ(calls_.size(), 2u);
    EXPECT_FALSE(calls_[1].sparse);
    EXPECT_EQ(calls_[1].file_name, calls_[0].file_name);
    EXPECT_EQ(calls_[1].file_size, tail_offset + tail.size());
    EXPECT_EQ(calls_[1].target_bytes, "old") << "cleared after the commit";
  } else {
    EXPECT_EQ(calls_.size(), 1u) << "cleared a mark the volume never took";
  }
  file.reset();
  EXPECT_EQ(ReadFileBytes(target_), head + gap + tail);
  EXPECT_EQ(dir_.Names(), std::vector<std::string>{"tic.ici"});
}

// An abandoned file is not cleared: it goes, marked or not.
TEST_P(SparseReplacement, AbandonedFileIsNotClearedAndLeavesNothing) {
  {
    std::unique_ptr<ReplacementFile> file = CreateReplacementFile(target_, Recorder());
    file->WriteAt(1u << 20, reinterpret_cast<const uint8_t*>("x"), 1);
  }
  EXPECT_EQ(calls_.size(), 1u);
  EXPECT_EQ(ReadFileBytes(target_), "old");
  EXPECT_EQ(dir_.Names(), std::vector<std::string>{"tic.ici"});
}

INSTANTIATE_TEST_SUITE_P(Volumes, SparseReplacement, ::testing::ValuesIn(kVolumes), CaseName());

}  // namespace
}  // namespace pelorin
