/*
 * Checks a run of the built program against the screen and failure report it is expected to show.
 * ScreenText builds the expected standard output by joining lines with the program's own line
 * break. FailedWithMessageStarting recovers the reported message from standard error, so that
 * FailedWith's exact comparison can be reused for messages known only by their start.
 */
#include "testing/conversion_run.h"

#include "testing/console_texts.h"
#include "testing/failure_report_check.h"

namespace pelorin::testing {

namespace {

// The message line of a report: the text between its first line break and
// the full stop that ends the second line; "" when there is none.
std::string ReportedMessage(const std::string& report) {
  const std::string line_break = kProgramLineBreak;
  const size_t start = report.find(line_break);
  if (start == std::string::npos) return "";
  const size_t from = start + line_break.size();
  // The message ends at a full stop that ends a line: for the report "X\nNo such file.\n", from is
  // 2, the full stop is at 14, and the result is "No such file".
  const size_t end = report.find("." + line_break, from);
  if (end == std::string::npos) return "";
  return report.substr(from, end - from);
}

}  // namespace

std::string ScreenText(const std::vector<std::string>& lines) {
  return JoinLines(lines, kProgramLineBreak);
}

::testing::AssertionResult Converted(const RunResult& run, const std::string& source_name) {
  if (run.exit_status == 0 && run.out == ScreenText(ConversionScreen(source_name)) &&
      run.err.empty())
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "the conversion of " << source_name << " ended with " << run.exit_status << ", signal "
         << run.signal << "\nstdout:\n"
         << run.out << "stderr:\n"
         << run.err;
}

::testing::AssertionResult FailedWithReport(const RunResult& run, const std::string& class_name,
                                            const std::string& message) {
  if (run.exit_status != 1)
    return ::testing::AssertionFailure()
           << "exit status " << run.exit_status << ", signal " << run.signal << "; stderr:\n"
           << run.err;
  return IsProgramFailureReport(run.err, class_name, message);
}

::testing::AssertionResult FailedWith(const RunResult& run, const std::string& source_name,
                                      const std::string& class_name, const std::string& message) {
  // Only a status-1 run has its screen checked here; any other status falls through to
  // FailedWithReport, which reports it with standard error.
  if (run.exit_status == 1 && run.out != ScreenText(ScreenBeforeFailure(source_name)))
    return ::testing::AssertionFailure() << "the screen shows\n" << run.out;
  return FailedWithReport(run, class_name, message);
}

::testing::AssertionResult FailedWithMessageStarting(const RunResult& run,
                                                     const std::string& source_name,
                                                     const std::string& class_name,
                                                     const std::string& prefix) {
  const std::string message = ReportedMessage(run.err);
  // A message equal to the prefix fails, since more words must follow. Once it matches, the whole
  // recovered message is passed on, so the remaining checks test the status, the screen and the
  // report's form.
  if (message.size() <= prefix.size() || message.compare(0, prefix.size(), prefix) != 0)
    return ::testing::AssertionFailure()
           << "the report's message does not start with \"" << prefix << "\" and go on:\n"
           << run.err;
  return FailedWith(run, source_name, class_name, message);
}

}  // namespace pelorin::testing
