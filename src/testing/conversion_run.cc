#include "testing/conversion_run.h"

#include "testing/console_texts.h"
#include "testing/failure_report_check.h"

namespace pelorin::testing {

namespace {

// The message line of a report: the text between its first line break and
// the full stop that ends the second line; "" when there is none.
std::string ReportedMessage(const std::string& report) {
  const size_t start = report.find('\n');
  if (start == std::string::npos) return "";
  const size_t end = report.find(".\n", start + 1);
  if (end == std::string::npos) return "";
  return report.substr(start + 1, end - start - 1);
}

}  // namespace

RunResult ConvertInFolder(const TempDir& dir, const std::string& source_name) {
  RunOptions options;
  options.working_directory = dir.path();
  options.input = "\n";
  return RunProgram({PELORIN_EXECUTABLE, source_name}, options);
}

::testing::AssertionResult Converted(const RunResult& run, const std::string& source_name) {
  if (run.exit_status == 0 && run.out == JoinLines(ConversionScreen(source_name), "\n") &&
      run.err.empty())
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "the conversion of " << source_name << " ended with " << run.exit_status << ", signal "
         << run.signal << "\nstdout:\n"
         << run.out << "stderr:\n"
         << run.err;
}

::testing::AssertionResult FailedWith(const RunResult& run, const std::string& source_name,
                                      const std::string& class_name, const std::string& message) {
  if (run.exit_status != 1)
    return ::testing::AssertionFailure()
           << "exit status " << run.exit_status << ", signal " << run.signal << "; stderr:\n"
           << run.err;
  if (run.out != JoinLines(ScreenBeforeFailure(source_name), "\n"))
    return ::testing::AssertionFailure() << "the screen shows\n" << run.out;
  return IsProgramFailureReport(run.err, class_name, message);
}

::testing::AssertionResult FailedWithMessageStarting(const RunResult& run,
                                                     const std::string& source_name,
                                                     const std::string& class_name,
                                                     const std::string& prefix) {
  const std::string message = ReportedMessage(run.err);
  if (message.size() <= prefix.size() || message.compare(0, prefix.size(), prefix) != 0)
    return ::testing::AssertionFailure()
           << "the report's message does not start with \"" << prefix << "\" and go on:\n"
           << run.err;
  return FailedWith(run, source_name, class_name, message);
}

}  // namespace pelorin::testing
