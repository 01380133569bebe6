#include "testing/private_mount.h"

#include <errno.h>
#include <sched.h>
#include <sys/mount.h>

#include <cstring>

namespace pelorin::testing {

namespace {

// "why (call: error)", or only "call: error" when the cause is not known.
std::string Refusal(const std::string& why, const std::string& call, int error) {
  const std::string what = call + ": " + strerror(error);
  return why.empty() ? what : why + " (" + what + ")";
}

}  // namespace

std::string MountTmpfsPrivately(const std::string& target, unsigned long flags,
                                const std::string& options) {
  if (unshare(CLONE_NEWNS) != 0) {
    const int error = errno;
    return Refusal(error == EPERM ? "a mount namespace of its own needs CAP_SYS_ADMIN" : "",
                   "unshare", error);
  }
  // Under a shared /, as systemd makes it, the mount would also show in the
  // namespace left behind. Only a mount point can be made private.
  if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    const int error = errno;
    return Refusal(error == EINVAL ? "/ is not a mount point, as in a chroot into a plain folder, "
                                     "so it cannot be made private"
                                   : "",
                   "mount --make-rprivate /", error);
  }
  if (mount("tmpfs", target.c_str(), "tmpfs", flags, options.c_str()) != 0) {
    const int error = errno;
    return Refusal("", "mount -t tmpfs on " + target, error);
  }
  return "";
}

}  // namespace pelorin::testing
