#include "platform/win32/output_target.h"

#include <windows.h>
#include <winioctl.h>

#include <cstdint>
#include <cstring>

#include "platform/win32/win32_path.h"

namespace pelorin {

namespace {

// Windows follows at most 63 reparse points in one path.
constexpr int kMostLinksFollowed = 63;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The layout of a symbolic link's reparse data (REPARSE_DATA_BUFFER, which
// only the driver kit's headers declare): the tag (4 bytes), the data's
// length and 2 reserved bytes, then the substitute name's offset and length
// and the print name's (2 bytes each, in bytes from the path buffer), the
// flags (4 bytes) and the path buffer.
constexpr size_t kSubstituteNameOffsetAt = 8;
constexpr size_t kSubstituteNameLengthAt = 10;
constexpr size_t kFlagsAt = 16;
constexpr size_t kPathBufferAt = 20;
// The flag of a relative link (SYMLINK_FLAG_RELATIVE).
constexpr uint32_t kRelativeLink = 1;

template <typename Value>
Value ValueAt(const std::vector<unsigned char>& data, size_t at) {
  Value value;
  std::memcpy(&value, data.data() + at, sizeof value);
  return value;
}

// The drive ("C:") or share ("\\server\share") that the full path `path`
// lies on.
std::wstring RootOf(const std::wstring& path) {
  if (path.size() >= 2 && path[1] == L':') return path.substr(0, 2);
  size_t server_end = path.find_first_of(L"\\/", 2);
  if (path.rfind(L"\\\\", 0) != 0 || server_end == std::wstring::npos) return L"";
  return path.substr(0, path.find_first_of(L"\\/", server_end + 1));
}

// The path of the file open at `file`, through every link, in its
// "\\?\C:\..." form; empty when the system cannot tell.
std::wstring FinalPathOf(HANDLE file) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = GetFinalPathNameByHandleW(file, path.data(), static_cast<DWORD>(path.size()),
                                             FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) return L"";
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(length);  // the size needed, with its terminating zero
  }
}

// Where the symbolic link at `link_path` leads; nullopt when nothing can be
// opened there, or it is no symbolic link.
std::optional<std::wstring> LinkTargetOf(const std::wstring& link_path) {
  HANDLE link = CreateFileW(ApiPathFor(link_path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                            OPEN_EXISTING,
                            FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (link == INVALID_HANDLE_VALUE) return std::nullopt;
  std::vector<unsigned char> data(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
  DWORD got = 0;
  BOOL read = DeviceIoControl(link, FSCTL_GET_REPARSE_POINT, nullptr, 0, data.data(),
                              static_cast<DWORD>(data.size()), &got, nullptr);
  CloseHandle(link);
  if (!read) return std::nullopt;
  data.resize(got);
  return SymbolicLinkTarget(data, link_path);
}

}  // namespace

std::optional<std::wstring> SymbolicLinkTarget(const std::vector<unsigned char>& reparse_data,
                                               const std::wstring& link_path) {
  if (reparse_data.size() < kPathBufferAt ||
      ValueAt<uint32_t>(reparse_data, 0) != IO_REPARSE_TAG_SYMLINK)
    return std::nullopt;
  const size_t offset = ValueAt<uint16_t>(reparse_data, kSubstituteNameOffsetAt);
  const size_t length = ValueAt<uint16_t>(reparse_data, kSubstituteNameLengthAt);
  if (length == 0 || length % sizeof(wchar_t) != 0 ||
      kPathBufferAt + offset + length > reparse_data.size())
    return std::nullopt;
  std::wstring name(length / sizeof(wchar_t), L'\0');
  std::memcpy(name.data(), reparse_data.data() + kPathBufferAt + offset, length);

  if ((ValueAt<uint32_t>(reparse_data, kFlagsAt) & kRelativeLink) != 0) {
    // From the link's folder; from the root of its drive when it starts
    // with a separator.
    const std::wstring base = name[0] == L'\\'
                                  ? RootOf(link_path)
                                  : link_path.substr(0, link_path.find_last_of(L"\\/") + 1);
    return FullPathOf(base + name);
  }
  // An absolute link holds an NT name: "\??\C:\theme\tic.ici", or
  // "\??\UNC\server\share\tic.ici" for a share.
  const std::wstring dos_devices = L"\\??\\";
  if (name.rfind(dos_devices, 0) != 0) return std::nullopt;
  name.erase(0, dos_devices.size());
  if (name.rfind(L"UNC\\", 0) == 0) return L"\\\\" + name.substr(4);
  if (name.size() >= 2 && name[1] == L':') return name;
  // A volume without a drive letter, "Volume{...}\...".
  return L"\\\\?\\" + name;
}

std::wstring OutputTargetOf(const std::wstring& full_path) {
  std::wstring path = full_path;
  for (int followed = 0; followed <= kMostLinksFollowed; ++followed) {
    HANDLE file = CreateFileW(ApiPathFor(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      std::wstring final_path = FinalPathOf(file);
      CloseHandle(file);
      return final_path.empty() ? path : final_path;
    }
    if (GetLastError() != ERROR_FILE_NOT_FOUND) return full_path;
    // Nothing to open: nothing at `path`, or a link there whose target does
    // not exist, which only its reparse point tells. (Wine shows no reparse
    // point for a Linux link.)
    std::optional<std::wstring> next = LinkTargetOf(path);
    if (!next) return path;
    path = *next;
  }
  return full_path;
}

}  // namespace pelorin
