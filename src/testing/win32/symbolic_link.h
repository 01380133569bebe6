// Test helper: symbolic links, made and looked at from a Windows test.
//
// Wine's CreateSymbolicLinkW makes nothing, and Wine shows a Linux link as
// the file it leads to. Under Wine the links are therefore Linux links,
// made and looked at with ln, test and rm through Wine's own way of
// starting a Linux program; on Windows they are Windows links, which a
// user may make in developer mode or as an administrator.
#ifndef PELORIN_TESTING_WIN32_SYMBOLIC_LINK_H_
#define PELORIN_TESTING_WIN32_SYMBOLIC_LINK_H_

#include <string>

namespace pelorin::testing {

// Makes a symbolic link at `link` (a Windows path) that holds `target`:
// a relative path, with '\' between its parts, taken from the link's
// folder, or an absolute Windows path. Returns false when this system lets
// no link be made.
bool MakeSymbolicLink(const std::string& link, const std::string& target);

// Whether there is a symbolic link at `path`, whatever it leads to.
bool IsSymbolicLink(const std::string& path);

// Removes the link at `path`, also one that leads nowhere, which the
// temporary directory's removal cannot see under Wine.
void RemoveSymbolicLink(const std::string& path);

}  // namespace pelorin::testing

#endif  // PELORIN_TESTING_WIN32_SYMBOLIC_LINK_H_
