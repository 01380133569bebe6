// The sparse mark of the file a replacement is written into, on Windows.
//
// NTFS keeps, for every file, the length up to which its data is valid; a
// write that starts beyond that length first has NTFS write zeros over the
// whole gap. A run-length encoded image can only be decoded from the
// front, which is the end of tic.ici, so its bands are written from the back
// of the file to the front: the first of them would have NTFS write zeros
// over nearly the whole file, so that the file is written twice, and a
// small broken source that promises a giant image would have gigabytes of
// zeros written before the program finds that its data runs out. A file
// marked sparse keeps the gap as a hole instead, as Linux file systems do.
// Once the file is complete the mark is cleared so that tic.ici is an
// ordinary file; a hole left where a picture has only transparent black
// rows reads as zeros with or without it.
#ifndef PELORIN_PLATFORM_WIN32_SPARSE_MARK_H_
#define PELORIN_PLATFORM_WIN32_SPARSE_MARK_H_

#include <windows.h>

#include <functional>

namespace pelorin {

// Sets (`sparse` true) or clears the sparse mark of the file open at `file`,
// and returns whether the file system did. A file system without sparse
// files (FAT32, exFAT, some network shares) refuses; so does Windows before
// Vista, to clear it.
using SparseMarker = std::function<bool(HANDLE file, bool sparse)>;

// The system's: FSCTL_SET_SPARSE through DeviceIoControl.
bool SetSparseMark(HANDLE file, bool sparse);

}  // namespace pelorin

#endif  // PELORIN_PLATFORM_WIN32_SPARSE_MARK_H_
