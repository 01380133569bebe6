/*
 * Waits for a child process to end without collecting it, then reads its write counters from its
 * /proc io file. The wait must leave the ended child uncollected, since collecting it would remove
 * the entry the counts are read from.
 */
#include "testing/process_io.h"

#include <sys/wait.h>

#include <fstream>
#include <string>
#include <thread>

namespace pelorin::testing {

namespace {

// Whether `pid` has ended, leaving it to be collected.
bool HasEnded(int pid) {
  siginfo_t info = {};
  // WNOWAIT leaves the child to be collected later, and WNOHANG makes this a poll; si_pid stays 0
  // while the child runs.
  return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == pid;
}

}  // namespace

std::optional<WrittenBytes> WrittenBytesAtEnd(ChildProcess& child,
                                              std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!HasEnded(child.pid())) {
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  std::ifstream io("/proc/" + std::to_string(child.pid()) + "/io");
  std::optional<uint64_t> handed, stored;
  std::string field;
  uint64_t value = 0;
  while (io >> field >> value) {
    if (field == "wchar:") handed = value;
    if (field == "write_bytes:") stored = value;
  }
  if (!handed || !stored) return std::nullopt;
  return WrittenBytes{*handed, *stored};
}

}  // namespace pelorin::testing
