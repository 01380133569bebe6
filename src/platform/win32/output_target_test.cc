// Where a Windows symbolic link leads, read from its reparse data: the only
// way to follow a link whose target does not exist yet. Wine shows no
// reparse point for a Linux link, so the data is made here as NTFS gives it.
#include "platform/win32/output_target.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "testing/case_name.h"

namespace pelorin {
namespace {

using testing::CaseName;

constexpr uint32_t kSymbolicLinkTag = 0xA000000C;  // IO_REPARSE_TAG_SYMLINK
constexpr uint32_t kMountPointTag = 0xA0000003;    // IO_REPARSE_TAG_MOUNT_POINT
constexpr uint32_t kRelative = 1;                  // SYMLINK_FLAG_RELATIVE

template <typename Value>
void Append(std::vector<unsigned char>& data, Value value) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(&value);
  data.insert(data.end(), bytes, bytes + sizeof value);
}

// A symbolic link's reparse data as FSCTL_GET_REPARSE_POINT gives it: the
// print name first in the path buffer, as CreateSymbolicLinkW stores it,
// then the substitute name.
std::vector<unsigned char> ReparseData(uint32_t tag, const std::wstring& substitute,
                                       const std::wstring& print, uint32_t flags) {
  const auto substitute_bytes = static_cast<uint16_t>(substitute.size() * sizeof(wchar_t));
  const auto print_bytes = static_cast<uint16_t>(print.size() * sizeof(wchar_t));
  std::vector<unsigned char> data;
  Append(data, tag);
  Append(data, static_cast<uint16_t>(12 + substitute_bytes + print_bytes));
  Append(data, uint16_t{0});
  Append(data, print_bytes);  // the substitute name's offset
  Append(data, substitute_bytes);
  Append(data, uint16_t{0});  // the print name's offset
  Append(data, print_bytes);
  Append(data, flags);
  for (wchar_t c : print + substitute) Append(data, static_cast<uint16_t>(c));
  return data;
}

struct LinkCase {
  const char* name;
  uint32_t tag;
  const wchar_t* substitute;
  uint32_t flags;
  const wchar_t* link;
  const wchar_t* target;  // nullptr: none
};
void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }

const LinkCase kLinkCases[] = {
    {"AbsoluteOnADrive", kSymbolicLinkTag, L"\\??\\D:\\theme\\tic.ici", 0, L"C:\\pics\\tic.ici",
     L"D:\\theme\\tic.ici"},
    {"AbsoluteOnAShare", kSymbolicLinkTag, L"\\??\\UNC\\phone\\sync\\tic.ici", 0,
     L"C:\\pics\\tic.ici", L"\\\\phone\\sync\\tic.ici"},
    {"AbsoluteOnAVolumeWithoutALetter", kSymbolicLinkTag, L"\\??\\Volume{1234}\\tic.ici", 0,
     L"C:\\pics\\tic.ici", L"\\\\?\\Volume{1234}\\tic.ici"},
    {"RelativeInTheSameFolder", kSymbolicLinkTag, L"current.ici", kRelative, L"C:\\pics\\tic.ici",
     L"C:\\pics\\current.ici"},
    {"RelativeToAnotherFolder", kSymbolicLinkTag, L"..\\theme\\tic.ici", kRelative,
     L"C:\\pics\\deep\\tic.ici", L"C:\\pics\\theme\\tic.ici"},
    {"RelativeToTheDrivesRoot", kSymbolicLinkTag, L"\\theme\\tic.ici", kRelative,
     L"D:\\pics\\tic.ici", L"D:\\theme\\tic.ici"},
    {"RelativeToTheSharesRoot", kSymbolicLinkTag, L"\\theme\\tic.ici", kRelative,
     L"\\\\phone\\sync\\pics\\tic.ici", L"\\\\phone\\sync\\theme\\tic.ici"},
    // A junction leads to a folder, never to a file.
    {"Junction", kMountPointTag, L"\\??\\C:\\theme", 0, L"C:\\pics\\tic.ici", nullptr},
    {"NtNameOutsideTheDosDevices", kSymbolicLinkTag, L"\\Device\\HarddiskVolume2\\tic.ici", 0,
     L"C:\\pics\\tic.ici", nullptr},
};

class SymbolicLinkTargetTest : public ::testing::TestWithParam<LinkCase> {};

TEST_P(SymbolicLinkTargetTest, IsTakenFromTheReparseData) {
  const LinkCase& c = GetParam();
  std::optional<std::wstring> target =
      SymbolicLinkTarget(ReparseData(c.tag, c.substitute, L"shown name", c.flags), c.link);
  if (c.target == nullptr) {
    EXPECT_FALSE(target);
  } else {
    ASSERT_TRUE(target);
    EXPECT_EQ(*target, c.target);
  }
}

INSTANTIATE_TEST_SUITE_P(Links, SymbolicLinkTargetTest, ::testing::ValuesIn(kLinkCases),
                         CaseName());

TEST(SymbolicLinkTarget, DataCutShortLeadsNowhere) {
  const std::vector<unsigned char> data =
      ReparseData(kSymbolicLinkTag, L"\\??\\D:\\theme\\tic.ici", L"D:\\theme\\tic.ici", 0);
  for (size_t size : {size_t{0}, size_t{4}, size_t{19}, size_t{20}, data.size() - 1}) {
    SCOPED_TRACE(size);
    EXPECT_FALSE(SymbolicLinkTarget({data.begin(), data.begin() + static_cast<ptrdiff_t>(size)},
                                    L"C:\\pics\\tic.ici"));
  }
  EXPECT_TRUE(SymbolicLinkTarget(data, L"C:\\pics\\tic.ici"));
}

}  // namespace
}  // namespace pelorin
