#include "testing/output_naming.h"

#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "testing/private_mount.h"

namespace pelorin::testing {

namespace {

// In the child, before exec: an empty file system over its own
// /proc/<pid>/fd, seen only in a mount namespace of its own. When that
// cannot be, it says why on standard error.
void HideOwnDescriptors() {
  const std::string descriptors = "/proc/" + std::to_string(getpid()) + "/fd";
  const std::string refusal = MountTmpfsPrivately(descriptors, MS_RDONLY, "size=4k");
  if (!refusal.empty()) {
    std::fputs(refusal.c_str(), stderr);
    _exit(kCannotHide);
  }
}

}  // namespace

RunOptions OptionsFor(const Naming& naming, const std::string& directory,
                      const std::function<void()>& before_exec) {
  RunOptions options;
  options.working_directory = directory;
  options.input = "\n";
  const bool hide = naming.hide_descriptors;
  options.before_exec = [hide, before_exec] {
    rlimit no_core = {0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    if (hide) HideOwnDescriptors();
    if (before_exec) before_exec();
  };
  return options;
}

void SkipUnlessPossible(const Naming& naming) {
  if (!naming.hide_descriptors) return;
  RunResult probe = RunProgram({FindProgram("true")}, OptionsFor(naming, "/"));
  if (probe.exit_status == kCannotHide)
    GTEST_SKIP() << "cannot hide /proc/self/fd here: " << probe.err;
}

}  // namespace pelorin::testing
