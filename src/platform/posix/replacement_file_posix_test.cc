// The POSIX replacement file where the built program cannot easily be made
// to fail: a target that turns into a directory while the file is written.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/byte_file.h"
#include "platform/failure.h"
#include "testing/file_bytes.h"
#include "testing/temp_dir.h"

namespace pelorin {
namespace {

using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

TEST(ReplacementFileTest, ACommitThatCannotTakeTheTargetsPlaceLeavesNoName) {
  TempDir dir;
  std::unique_ptr<ReplacementFile> file = CreateReplacementFile(dir / "tic.ici");
  const uint8_t bytes[] = {1, 2, 3};
  file->WriteAt(0, bytes, sizeof bytes);
  // The directory appears only after CreateReplacementFile, so its up-front checks pass and the
  // failure is left to Commit.
  ASSERT_EQ(mkdir((dir / "tic.ici").c_str(), 0755), 0);
  WriteFileBytes(dir / "tic.ici/inside", "keeps the directory from being replaced");

  try {
    file->Commit();
    ADD_FAILURE() << "replaced a directory";
  } catch (const EFCreateError& failure) {
    // find returning 0 means the message begins with this text, the full target path in quotes;
    // the system's reason follows it.
    EXPECT_EQ(failure.message().find("Cannot create file \"" + dir / "tic.ici\". "), 0u)
        << failure.message();
  }
  // Even before the object is destroyed, the failed Commit has left no temporary name beside the
  // directory.
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"tic.ici"});
  file.reset();
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"tic.ici"});
}

// Destroying the file without Commit must not touch the existing target or leave a temporary name.
TEST(ReplacementFileTest, AbandonedLeavesTheTargetAsItWas) {
  TempDir dir;
  WriteFileBytes(dir / "tic.ici", "older");
  {
    std::unique_ptr<ReplacementFile> file = CreateReplacementFile(dir / "tic.ici");
    const uint8_t bytes[] = {1, 2, 3};
    file->WriteAt(0, bytes, sizeof bytes);
  }
  EXPECT_EQ(ReadFileBytes(dir / "tic.ici"), "older");
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"tic.ici"});
}

TEST(ReplacementFileTest, ReadsBackWhatWasWrittenWithTheGapAsZeros) {
  TempDir dir;
  std::unique_ptr<ReplacementFile> file = CreateReplacementFile(dir / "tic.ici");
  const uint8_t first[] = {1, 2, 3}, later[] = {7, 8};
  file->WriteAt(0, first, sizeof first);
  file->WriteAt(5, later, sizeof later);
  // Overwrites byte 1 only: 1,2,3,0,0,7,8 becomes 1,7,3,0,0,7,8.
  file->WriteAt(1, later, 1);

  uint8_t back[10] = {};
  // Asking for 10 bytes yields 7, as the file ends after the last write at 5+2.
  ASSERT_EQ(file->ReadAt(0, back, sizeof back), 7u);
  EXPECT_EQ(std::vector<uint8_t>(back, back + 7), (std::vector<uint8_t>{1, 7, 3, 0, 0, 7, 8}));
  // A read starting exactly at the end returns 0 rather than failing.
  EXPECT_EQ(file->ReadAt(7, back, sizeof back), 0u);
}

}  // namespace
}  // namespace pelorin
