// testing/real_pictures.h on Windows, which cannot run the Linux programs
// that make the pictures: tools/make-real-pictures makes them beforehand,
// and PELORIN_REAL_PICTURES names their folder (.ci/windows does both).
#include <windows.h>

#include "platform/win32/wide_text.h"
#include "testing/real_pictures.h"

namespace pelorin::testing {

std::string RealPicturesFolder() {
  std::wstring value(32768, L'\0');
  const DWORD length = GetEnvironmentVariableW(L"PELORIN_REAL_PICTURES", value.data(),
                                               static_cast<DWORD>(value.size()));
  if (length == 0 || length >= value.size()) return "";
  value.resize(length);
  return Utf8FromWide(value);
}

std::string MissingMaker(const RealPicture&) { return ""; }

}  // namespace pelorin::testing
