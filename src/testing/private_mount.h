// Test helper: a tmpfs mounted in a mount namespace of the calling
// process's own, so that nothing outside it ever sees the mount, even if
// the test dies. Mounting is not possible everywhere: it needs
// CAP_SYS_ADMIN, and / must be a mount point (it is not in a chroot into a
// plain folder); the tests that need it are skipped, saying which is missing.
#ifndef PELORIN_TESTING_PRIVATE_MOUNT_H_
#define PELORIN_TESTING_PRIVATE_MOUNT_H_

#include <string>

namespace pelorin::testing {

// Moves the calling process into a mount namespace of its own and mounts a
// tmpfs with `flags` (MS_*) and `options` on `target`. Returns "" when
// done, otherwise why it could not, for a skip message.
std::string MountTmpfsPrivately(const std::string& target, unsigned long flags,
                                const std::string& options);

}  // namespace pelorin::testing

#endif  // PELORIN_TESTING_PRIVATE_MOUNT_H_
