// Test helper: the system's text for a Windows error code, as pelorin.exe
// shows it at the end of an EFCreateError report.
#ifndef PELORIN_TESTING_WIN32_ERROR_TEXT_H_
#define PELORIN_TESTING_WIN32_ERROR_TEXT_H_

#include <windows.h>

#include <string>

#include "platform/win32/win32_path.h"

namespace pelorin::testing {

// SystemErrorText(code) without its trailing full stop and line break.
inline std::string ReasonText(DWORD code) {
  std::string text = SystemErrorText(code);
  while (!text.empty() && std::string(" \t\r\n.").find(text.back()) != std::string::npos)
    text.pop_back();
  return text;
}

}  // namespace pelorin::testing

#endif  // PELORIN_TESTING_WIN32_ERROR_TEXT_H_
