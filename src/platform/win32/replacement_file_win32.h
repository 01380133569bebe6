// The Windows replacement file, with its sparse mark set through a
// SparseMarker that tests can watch.
#ifndef PELORIN_PLATFORM_WIN32_REPLACEMENT_FILE_WIN32_H_
#define PELORIN_PLATFORM_WIN32_REPLACEMENT_FILE_WIN32_H_

#include <memory>
#include <string>

#include "platform/byte_file.h"
#include "platform/win32/sparse_mark.h"

namespace pelorin {

// CreateReplacementFile(path), which uses SetSparseMark, with `marker` in
// its place: the temporary file is marked sparse before anything is
// written to it, and the mark is cleared before it takes the target's
// place. A refusal either time changes nothing else.
std::unique_ptr<ReplacementFile> CreateReplacementFile(const std::string& path,
                                                       SparseMarker marker);

}  // namespace pelorin

#endif  // PELORIN_PLATFORM_WIN32_REPLACEMENT_FILE_WIN32_H_
