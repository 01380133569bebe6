/*
 * Sends the wanted mark to DeviceIoControl in a zeroed FILE_SET_SPARSE_BUFFER, with no output
 * buffer, and turns the nonzero result into true.
 */
#include "platform/win32/sparse_mark.h"

#include <winioctl.h>

namespace pelorin {

bool SetSparseMark(HANDLE file, bool sparse) {
  FILE_SET_SPARSE_BUFFER mark = {};
  mark.SetSparse = sparse ? TRUE : FALSE;
  DWORD returned = 0;
  return DeviceIoControl(file, FSCTL_SET_SPARSE, &mark, sizeof mark, nullptr, 0, &returned,
                         nullptr) != 0;
}

}  // namespace pelorin
