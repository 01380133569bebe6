// Test helper: the built program run so that it makes its output as a file
// without a name, as wherever the file system and /proc/self/fd allow, or
// under a temporary name beside tic.ici, as in a chroot without /proc.
//
// For the named way, the program's own /proc/self/fd is hidden under an
// empty file system, in a mount namespace of its own. (Hiding all of /proc
// would do the same to the program, but AddressSanitizer reads its options
// and threads there.) Where that cannot be mounted, that way is skipped,
// saying why.
#ifndef PELORIN_TESTING_OUTPUT_NAMING_H_
#define PELORIN_TESTING_OUTPUT_NAMING_H_

#include <functional>
#include <ostream>
#include <string>

#include "testing/child_process.h"

namespace pelorin::testing {

struct Naming {
  const char* name;
  bool hide_descriptors;
};
inline void PrintTo(const Naming& naming, std::ostream* out) { *out << naming.name; }
constexpr Naming kUnnamed = {"Unnamed", false};
constexpr Naming kNamed = {"Named", true};

// What a child exits with when it cannot hide its /proc/self/fd.
constexpr int kCannotHide = 124;

// Options for running the program in `directory` with `naming`, then
// `before_exec`, with a line feed for the wait for Enter. No signal that
// dumps core leaves a core file behind.
RunOptions OptionsFor(const Naming& naming, const std::string& directory,
                      const std::function<void()>& before_exec = {});

// Skips the test when `naming` cannot be arranged here.
void SkipUnlessPossible(const Naming& naming);

}  // namespace pelorin::testing

#endif  // PELORIN_TESTING_OUTPUT_NAMING_H_
