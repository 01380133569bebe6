/*
 * Runs the built program on Linux and reads its peak resident memory from /proc while it waits at
 * the end of its run. Before exec, the child fills its standard error pipe, so a failure report
 * blocks in write, while a conversion blocks reading Enter. ConvertMeasured polls for either
 * blocked call and samples VmHWM. It then gives the line feed and collects the output, without the
 * filler.
 */
#include "testing/measured_run.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "testing/blocked_call.h"
#include "testing/reference_ici.h"
#include "testing/sanitizers.h"

namespace pelorin::testing {

namespace {

// Fills the standard error pipe, in the child before it starts the
// program, so that the program's report blocks until the test reads it.
void FillStandardError() {
  const int flags = fcntl(STDERR_FILENO, F_GETFL);
  // Non-blocking so that the loop stops once the pipe is full instead of hanging; the old flags
  // are restored so that the program's own report blocks.
  fcntl(STDERR_FILENO, F_SETFL, flags | O_NONBLOCK);
  static const char kFiller[4096] = {};
  while (write(STDERR_FILENO, kFiller, sizeof kFiller) > 0) {
  }
  fcntl(STDERR_FILENO, F_SETFL, flags);
}

// The peak resident set of `pid`, in bytes; 0 when unknown.
uint64_t PeakResidentBytes(int pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string field;
  while (status >> field) {
    uint64_t kibibytes = 0;
    // VmHWM is given in kB, so a shift by 10 gives bytes: 2048 becomes 2097152.
    if (field == "VmHWM:" && status >> kibibytes) return kibibytes << 10;
  }
  return 0;
}

}  // namespace

MeasuredRun ConvertMeasured(const TempDir& dir, const std::string& source) {
  RunOptions options;
  options.working_directory = dir.path();
  options.before_exec = FillStandardError;
  ChildProcess child({PELORIN_EXECUTABLE, source}, options);
  MeasuredRun measured;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
  const auto step = std::chrono::milliseconds(50);
  // A run that neither exits nor blocks within five minutes leaves peak_bytes at 0.
  while (!child.HasExited() && std::chrono::steady_clock::now() < deadline) {
    if (WaitUntilBlockedIn(child, SYS_read, STDIN_FILENO, step) ||
        WaitUntilBlockedIn(child, SYS_write, STDERR_FILENO, step)) {
      measured.peak_bytes = PeakResidentBytes(child.pid());
      break;
    }
  }
  measured.run = child.Finish("\n");
  // The filler before the report.
  measured.run.err.erase(0, measured.run.err.find_first_not_of('\0'));
  return measured;
}

std::string WhyMemoryCannotBeMeasured() {
#ifdef PELORIN_UNDER_ADDRESS_SANITIZER
  return "AddressSanitizer's shadow memory is resident too";
#else
  if (!CanSeeSystemCalls()) return "this system does not show a process's system call";
  return "";
#endif
}

::testing::AssertionResult HoldsIciRows(const std::string& path, uint64_t width, uint64_t height,
                                        const std::function<std::string(uint64_t)>& bgra_row) {
  std::ifstream ici(path, std::ios::binary);
  // An ICI row holds 3 bytes per pixel, so a width of 4 reads 12 bytes.
  std::string row(3 * width, '\0');
  for (uint64_t y = 0; y < height; ++y) {
    if (!ici.read(row.data(), static_cast<std::streamsize>(row.size())))
      return ::testing::AssertionFailure() << "tic.ici ends at row " << y;
    if (row != ReferenceIciPixels(bgra_row(y)))
      return ::testing::AssertionFailure() << "row " << y << " differs";
  }
  if (ici.peek() != std::char_traits<char>::eof())
    return ::testing::AssertionFailure() << "tic.ici goes on";
  return ::testing::AssertionSuccess();
}

}  // namespace pelorin::testing
