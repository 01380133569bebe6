// Where the output goes on Windows when tic.ici is a symbolic link.
//
// A tic.ici that is a symbolic link (to the folder a phone's theme is synced
// from, say) is written through, as opening it would write through it: the
// file at the end of the chain of links is replaced, in its own folder, and
// the links stay as they are.
#ifndef PELORIN_PLATFORM_WIN32_OUTPUT_TARGET_H_
#define PELORIN_PLATFORM_WIN32_OUTPUT_TARGET_H_

#include <optional>
#include <string>
#include <vector>

namespace pelorin {

// The file to replace for the output at `full_path` (absolute, as
// FullPathOf gives it):
// - the final path (GetFinalPathNameByHandleW) of the file that opening
//   `full_path` reaches, through any links, where there is one;
// - the path where a chain of symbolic links ends, when the last of them
//   leads to a file that does not exist yet: it is made there, as opening
//   the path would make it;
// - `full_path` itself otherwise: no file there, or one that cannot be
//   opened (a loop of links, say), which then fails as any tic.ici does.
std::wstring OutputTargetOf(const std::wstring& full_path);

// Where the symbolic link at `link_path` (absolute) leads, from its reparse
// data as FSCTL_GET_REPARSE_POINT gives it: the absolute path it holds, or
// its relative one taken from the link's folder. nullopt for the reparse
// data of anything but a symbolic link, or data cut short.
std::optional<std::wstring> SymbolicLinkTarget(const std::vector<unsigned char>& reparse_data,
                                               const std::wstring& link_path);

}  // namespace pelorin

#endif  // PELORIN_PLATFORM_WIN32_OUTPUT_TARGET_H_
