// pelorin.exe as a Windows user meets it: started with exact command lines
// through CreateProcessW (as Explorer and cmd.exe do), in a temporary
// directory, with its output, exit status and tic.ici checked byte for byte.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/win32/wide_text.h"
#include "testing/bytes.h"
#include "testing/case_name.h"
#include "testing/child_process.h"
#include "testing/console_texts.h"
#include "testing/conversion_run.h"
#include "testing/failure_report_check.h"
#include "testing/file_bytes.h"
#include "testing/fill_in.h"
#include "testing/folder_checks.h"
#include "testing/reference_ici.h"
#include "testing/temp_dir.h"
#include "testing/tga_fixture.h"
#include "testing/win32/api_path.h"
#include "testing/win32/error_text.h"
#include "testing/win32/launched_program.h"
#include "testing/win32/pelorin_exe.h"

namespace pelorin {
namespace {

using testing::ApiPath;
using testing::Bytes;
using testing::CaseName;
using testing::ConversionScreen;
using testing::Converted;
using testing::FailedWith;
using testing::FillIn;
using testing::HoldsExactly;
using testing::IsProgramFailureReport;
using testing::KeepsTheOlderResult;
using testing::kFinished;
using testing::kOlderResult;
using testing::kPressEnter;
using testing::LaunchedProgram;
using testing::LaunchOptions;
using testing::MakeTga;
using testing::PathExists;
using testing::PelorinExePath;
using testing::ReadFileBytes;
using testing::ReasonText;
using testing::RunCommandLine;
using testing::RunResult;
using testing::ScreenBeforeFailure;
using testing::ScreenText;
using testing::TempDir;
using testing::WriteFileBytes;
using testing::WriteLargeSparseTga;

// Stored rows red green / blue white give blue white red green.
const std::string kSourceImage = MakeTga(2, 2,
                                         Bytes({0x00, 0x00, 0xFF, 0xFF, 0x00, 0xFF, 0x00, 0xFF,  //
                                                0xFF, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
// The tic.ici that pelorin.exe must write for kSourceImage. Every test here that converts
// kSourceImage compares the result with it byte for byte, so the two constants must change
// together.
const std::string kIciImage =
    Bytes({0x1F, 0x00, 0x1F, 0xFF, 0xFF, 0x1F, 0x00, 0xF8, 0x1F, 0xE0, 0x07, 0x1F});

// A failed ASSERT_TRUE inside a void helper returns only from the helper, so the calling test or
// prepare step goes on. Parents must already exist: CreateDirectoryW makes one level only.
void MakeDirectory(const std::string& path) {
  ASSERT_TRUE(CreateDirectoryW(ApiPath(path).c_str(), nullptr)) << path;
}

// Replaces {root} with the temporary directory and {drive} with its drive,
// e.g. "C:".
std::string Expand(const std::string& text, const std::string& root) {
  // Takes {drive} as the first two characters of root, so root must begin with a drive letter. For
  // root "C:\T\abc", "pelorin.exe {drive}x.tga" becomes "pelorin.exe C:x.tga", a drive-relative
  // name.
  return FillIn(text, {{"{root}", root}, {"{drive}", root.substr(0, 2)}});
}

// Each test gets a fresh temporary folder in dir_. pelorin.exe is started in it, or in a folder
// below it, with a command line given exactly as a user would type it.
class PelorinExe : public ::testing::Test {
 protected:
  std::string In(const std::string& relative) const {
    // An empty relative name gives the folder itself. For example, In("sub\\deeper") under
    // "C:\T\d" gives "C:\T\d\sub\deeper".
    return relative.empty() ? dir_.path() : dir_.path() + "\\" + relative;
  }
  // The program started is always PelorinExePath(). The command line, program name included, is
  // passed as written once {root} and {drive} are filled in, so a case may show a program path
  // that does not exist. `input` is what standard input supplies.
  RunResult Run(const std::string& command_line, const std::string& working = "",
                const std::string& input = "") {
    LaunchOptions options;
    options.working_directory = In(working);
    return RunCommandLine(PelorinExePath(), Expand(command_line, dir_.path()), input, options);
  }

  // Names() of this folder is what the tests compare against to prove that no other file was left
  // behind.
  TempDir dir_;
};

// ---------------------------------------------------------------------------
// The usage screen

struct UsageCase {
  const char* name;
  const char* command_line;
};
// Lets gtest print a failing case by its name instead of its raw fields.
void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

// Each of these command lines has no usable argument after the program name, so usage is expected.
// Empty quotes count as nothing, and so does a lone opening quote. The blank inside the quoted
// program path must not split off an argument.
const UsageCase kUsageCases[] = {
    {"NoArgument", "pelorin.exe"},
    {"TrailingBlanksAndTabs", "pelorin.exe  \t "},
    {"EmptyQuotes", "pelorin.exe \"\""},
    {"SeveralEmptyQuotes", "pelorin.exe \"\" \"\"\"\""},
    {"LoneQuote", "pelorin.exe \""},
    {"QuotedProgramName", "\"C:\\Program Files\\Pelorin\\pelorin.exe\""},
};

class UsageScreen : public PelorinExe, public ::testing::WithParamInterface<UsageCase> {};

// Besides the usage text on standard output and nothing on standard error, the folder must stay
// empty. Even the usage path must create no tic.ici and no temporary file.
TEST_P(UsageScreen, ShowsUsageAndTouchesNoFile) {
  RunResult run = Run(GetParam().command_line);
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.out, ScreenText(testing::UsageScreen()));
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(dir_.Names().empty());
}

INSTANTIATE_TEST_SUITE_P(CommandLines, UsageScreen, ::testing::ValuesIn(kUsageCases), CaseName());

// ---------------------------------------------------------------------------
// Conversions: how the command line names the source, and where tic.ici goes

struct ConversionCase {
  const char* name;
  const char* directories;   // created first, ';'-separated, relative
  const char* source;        // the TGA file, relative to the temporary folder
  const char* working;       // the working directory, relative
  const char* command_line;  // {root} and {drive} are filled in
  const char* shown_path;    // what "Processing file: " must show
  const char* output;        // where tic.ici must appear, relative
};
void PrintTo(const ConversionCase& c, std::ostream* os) { *os << c.name; }

const ConversionCase kConversionCases[] = {
    {"PlainName", "", "x.tga", "", "pelorin.exe x.tga", "x.tga", "tic.ici"},
    {"QuotedBlanksGreekAndChinese", "my pics",
     "my pics\\\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac \u6f22\u5b57.tga", "",
     "pelorin.exe \"my pics\\\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac "
     "\u6f22\u5b57.tga\"",
     "my pics\\\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac \u6f22\u5b57.tga",
     "my pics\\tic.ici"},
    {"AccentedFolder", "caf\u00e9 \u00fcber", "caf\u00e9 \u00fcber\\logo.tga", "",
     "pelorin.exe \"caf\u00e9 \u00fcber\\logo.tga\"", "caf\u00e9 \u00fcber\\logo.tga",
     "caf\u00e9 \u00fcber\\tic.ici"},
    {"EmptyQuotesBeforeTheName", "", "x.tga", "", "pelorin.exe \"\" x.tga", "x.tga", "tic.ici"},
    {"QuotesInsideTheName", "", "my pic.tga", "", "pelorin.exe my\" \"pic.tga", "my pic.tga",
     "tic.ici"},
    {"TabsSeparate", "", "x.tga", "", "pelorin.exe\tx.tga\tother.tga", "x.tga", "tic.ici"},
    {"OnlyTheFirstArgument", "", "a.tga", "", "pelorin.exe a.tga b.tga c.tga", "a.tga", "tic.ici"},
    {"QuotedProgramName", "", "x.tga", "", "\"C:\\Program Files\\Pelorin\\pelorin.exe\" x.tga",
     "x.tga", "tic.ici"},
    {"ForwardSlashes", "sub;sub\\deeper", "sub\\deeper\\x.tga", "", "pelorin.exe sub/deeper/x.tga",
     "sub/deeper/x.tga", "sub\\deeper\\tic.ici"},
    {"MixedSlashes", "sub;sub\\deeper", "sub\\deeper\\x.tga", "", "pelorin.exe sub\\deeper/x.tga",
     "sub\\deeper/x.tga", "sub\\deeper\\tic.ici"},
    {"ParentFolder", "sub", "x.tga", "sub", "pelorin.exe ..\\x.tga", "..\\x.tga", "tic.ici"},
    {"DriveRelative", "sub", "sub\\x.tga", "sub", "pelorin.exe {drive}x.tga", "{drive}x.tga",
     "sub\\tic.ici"},
    {"Absolute", "sub", "sub\\x.tga", "", "pelorin.exe \"{root}\\sub\\x.tga\"",
     "{root}\\sub\\x.tga", "sub\\tic.ici"},
    {"BackslashBeforeQuote", "a b", "a b\\x.tga", "", "pelorin.exe \"a b\\\"x.tga", "a b\\x.tga",
     "a b\\tic.ici"},
};

class Conversion : public PelorinExe, public ::testing::WithParamInterface<ConversionCase> {};

// Directories are made in the listed order, so every parent must come before its child, as in
// "sub;sub\\deeper".
TEST_P(Conversion, FindsTheSourceAndWritesTicIciBesideIt) {
  const ConversionCase& c = GetParam();
  std::string directories = c.directories;
  for (size_t start = 0; start < directories.size();) {
    // find gives npos after the last name, and min clamps that to the size. For "sub;sub\\deeper"
    // (14 characters) the loop makes "sub" (end 3, next start 4), then "sub\deeper" (end 14, next
    // start 15), and stops. An empty string makes nothing.
    size_t end = std::min(directories.find(';', start), directories.size());
    MakeDirectory(In(directories.substr(start, end - start)));
    start = end + 1;
  }
  WriteFileBytes(In(c.source), kSourceImage);

  RunResult run = Run(c.command_line, c.working);

  // The expected path is expanded too, so the Absolute and DriveRelative cases compare against the
  // real folder.
  EXPECT_TRUE(Converted(run, Expand(c.shown_path, dir_.path())));
  // ASSERT, so that a missing tic.ici stops the test before it tries to read the file.
  ASSERT_TRUE(PathExists(In(c.output)));
  EXPECT_EQ(ReadFileBytes(In(c.output)), kIciImage);
  // The conversion must leave its source unchanged.
  EXPECT_EQ(ReadFileBytes(In(c.source)), kSourceImage);
}

INSTANTIATE_TEST_SUITE_P(CommandLines, Conversion, ::testing::ValuesIn(kConversionCases),
                         CaseName());

// Because the older tic.ici is longer than the new one, the check shows that the file is replaced
// whole rather than overwritten in place. The exact names show that no temporary file is left.
TEST_F(PelorinExe, ReplacesAnOlderTicIciAndLeavesNoOtherFile) {
  WriteFileBytes(In("x.tga"), kSourceImage);
  WriteFileBytes(In("tic.ici"), "older result, longer than the new one");
  RunResult run = Run("pelorin.exe x.tga");
  EXPECT_TRUE(Converted(run, "x.tga"));
  EXPECT_EQ(ReadFileBytes(In("tic.ici")), kIciImage);
  EXPECT_TRUE(HoldsExactly(dir_.path(), {"tic.ici", "x.tga"}));
}

// A width of 0 with 7 rows means there are no pixels at all. The older result must still give way
// to an empty tic.ici.
TEST_F(PelorinExe, EmptyImageGivesAnEmptyTicIci) {
  WriteFileBytes(In("x.tga"), MakeTga(0, 7, ""));
  WriteFileBytes(In("tic.ici"), kOlderResult);
  RunResult run = Run("pelorin.exe x.tga");
  EXPECT_TRUE(Converted(run, "x.tga"));
  EXPECT_EQ(ReadFileBytes(In("tic.ici")), "");
}

// TGA variants, as the program sees them on Windows: run-length encoded
// data written from the back of the file, and colour maps.
struct VariantFileCase {
  const char* name;
  // Builds the whole file each time it is called. `converts` chooses which half of the test checks
  // the run.
  std::string (*tga)();
  bool converts;
};
void PrintTo(const VariantFileCase& c, std::ostream* os) { *os << c.name; }

// Several bands of random pixels, so that bands are written at offsets.
std::string RunLengthTga() {
  // The random data holds 700 * 400 pixels of 4 bytes, and the 4 passed to RunLengthPackets
  // matches that pixel size. Random bytes seldom repeat, so the packed data ends up larger than
  // the raw pixels.
  testing::TgaFields fields = testing::VariantFields(10, 32, 700, 400);
  return testing::MakeTgaFile(
      fields, "", testing::RunLengthPackets(testing::RandomBytes(size_t{4} * 700 * 400, 3), 4));
}

std::string ColourMappedTga() {
  // 33 by 17 pixels, one index byte each, with 40 map entries that start at entry 3.
  testing::TgaFields fields = testing::MappedFields(33, 17, 40, 16);
  fields.map_first = 3;
  std::string indices = testing::RandomBytes(size_t{33} * 17, 4);
  // Folds each random byte into 3..42, the indices the map covers. Byte 200 gives 200 % 40 + 3 =
  // 3, and byte 43 gives 6.
  for (char& index : indices) index = static_cast<char>(3 + static_cast<uint8_t>(index) % 40);
  // 2 bytes for each of the 40 map entries.
  return testing::MakeTgaFile(fields, testing::RandomBytes(2 * 40, 5), indices);
}

// RunLengthCutShort keeps 1,000,000 bytes of a file whose pixels alone are 1,120,000 bytes before
// packing. The data therefore ends early, and a read beyond the end is expected.
const VariantFileCase kVariantFiles[] = {
    {"RunLength32", RunLengthTga, true},
    {"ColourMapped", ColourMappedTga, true},
    {"RunLengthCutShort", [] { return RunLengthTga().substr(0, 1000000); }, false},
};

class VariantFile : public PelorinExe, public ::testing::WithParamInterface<VariantFileCase> {};

// Either way, the folder must end with only the source and tic.ici, so a temporary file from a
// failed run counts against the test.
TEST_P(VariantFile, ConvertsOrFailsLeavingNothingElse) {
  const std::string tga = GetParam().tga();
  WriteFileBytes(In("x.tga"), tga);
  WriteFileBytes(In("tic.ici"), kOlderResult);

  RunResult run = Run("pelorin.exe x.tga");

  if (GetParam().converts) {
    EXPECT_TRUE(Converted(run, "x.tga"));
    // The reference may give nothing; ASSERT makes sure *expected is only read when it holds a
    // value.
    const std::optional<std::string> expected = testing::ReferenceConversion(tga);
    ASSERT_TRUE(expected);
    EXPECT_TRUE(ReadFileBytes(In("tic.ici")) == *expected);
  } else {
    EXPECT_TRUE(FailedWith(run, "x.tga", "EInOutError", "Read beyond end of file"));
    EXPECT_TRUE(KeepsTheOlderResult(dir_.path()));
  }
  EXPECT_TRUE(HoldsExactly(dir_.path(), {"tic.ici", "x.tga"}));
}

INSTANTIATE_TEST_SUITE_P(Files, VariantFile, ::testing::ValuesIn(kVariantFiles), CaseName());

struct DeepPathCase {
  const char* name;
  bool absolute;  // the source's absolute path, quoted; else the relative one
};
void PrintTo(const DeepPathCase& c, std::ostream* os) { *os << c.name; }

const DeepPathCase kDeepPathCases[] = {{"Relative", false}, {"QuotedAbsolute", true}};

class FoldersBeyondMaxPath : public PelorinExe,
                             public ::testing::WithParamInterface<DeepPathCase> {};

// Six nested folders of 50 characters each make a relative path of 6 * 50 + 5 = 305 characters.
// That is already past MAX_PATH (260) before the root is added.
TEST_P(FoldersBeyondMaxPath, Convert) {
  std::string relative;
  for (int depth = 0; depth < 6; ++depth) {
    // Only the first level has no leading backslash, so this gives "aaa...\bbb...\...\fff...".
    relative += (depth ? "\\" : "") + std::string(50, static_cast<char>('a' + depth));
    MakeDirectory(In(relative));
  }
  std::string source = relative + "\\\u03b5\u03b9\u03ba\u03cc\u03bd\u03b1.tga";
  // Guards the premise: if the full path were not longer than MAX_PATH, the test would not test
  // long paths.
  ASSERT_GT(In(source).size(), static_cast<size_t>(MAX_PATH));
  WriteFileBytes(In(source), kSourceImage);

  // The relative path has no blanks, so it goes unquoted. The absolute one is quoted, because the
  // root may contain blanks.
  RunResult run =
      Run(GetParam().absolute ? "pelorin.exe \"" + In(source) + "\"" : "pelorin.exe " + source);

  EXPECT_EQ(run.exit_status, 0) << run.err;
  // Success means tic.ici appears in the deepest folder, beside the source.
  EXPECT_EQ(ReadFileBytes(In(relative + "\\tic.ici")), kIciImage);
}

INSTANTIATE_TEST_SUITE_P(CommandLines, FoldersBeyondMaxPath, ::testing::ValuesIn(kDeepPathCases),
                         CaseName());

TEST_F(PelorinExe, RedirectedOutputIsUtf8) {
  MakeDirectory(In("\u6f22\u5b57"));
  WriteFileBytes(In("\u6f22\u5b57\\\u03b1.tga"), kSourceImage);
  RunResult run = Run("pelorin.exe \u6f22\u5b57\\\u03b1.tga");
  // The same folder and file name as above, spelled as UTF-8 bytes. Output sent to a pipe must be
  // encoded that way.
  EXPECT_EQ(run.out, ScreenText(ConversionScreen("\xE6\xBC\xA2\xE5\xAD\x97\\\xCE\xB1.tga")));
}

// ---------------------------------------------------------------------------
// Failures: the report, the status, and every file as it was

struct FailureCase {
  const char* name;
  // Prepares the temporary folder; may hold a file open during the run.
  void (*prepare)(const std::string& root, HANDLE& held_open);
  const char* command_line;
  const char* class_name;
  // Without its full stop; {root} is filled in, {denied} and {in use}
  // become the system's texts.
  const char* message;
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

// Writes the valid source x.tga into the given folder.
void WriteSource(const std::string& root) { WriteFileBytes(root + "\\x.tga", kSourceImage); }

// Puts the older result in place as tic.ici, so a failing case can check that it is kept.
void WriteOldResult(const std::string& root) { WriteFileBytes(root + "\\tic.ici", kOlderResult); }

// With share mode 0, no other open of the file succeeds until it is closed. FILE_SHARE_READ still
// allows reading but not writing. On failure CreateFileW gives INVALID_HANDLE_VALUE, which the
// test treats as nothing held.
HANDLE HoldOpen(const std::string& path, DWORD share) {
  return CreateFileW(ApiPath(path).c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0,
                     nullptr);
}

// Each case names the exception class and text expected in the report. A folder given as the
// source reads as access denied. NUL opens but yields no bytes, so it fails like a short file.
const FailureCase kFailureCases[] = {
    {"MissingFile", [](const std::string& root, HANDLE&) { WriteOldResult(root); },
     "pelorin.exe x.tga", "EInOutError", "File not found"},
    {"MissingFolder", [](const std::string&, HANDLE&) {}, "pelorin.exe nowhere\\x.tga",
     "EInOutError", "Invalid filename"},
    {"FolderNamedAsSource",
     [](const std::string& root, HANDLE&) { MakeDirectory(root + "\\pics.tga"); },
     "pelorin.exe pics.tga", "EInOutError", "File access denied"},
    {"SourceLockedByAnotherProgram",
     [](const std::string& root, HANDLE& held) {
       WriteSource(root);
       WriteOldResult(root);
       // Holds the source open exclusively during the run, so opening it fails with sharing
       // violation 32.
       held = HoldOpen(root + "\\x.tga", 0);
     },
     "pelorin.exe x.tga", "EInOutError", "I/O error 32"},
    {"ShortSource",
     [](const std::string& root, HANDLE&) {
       // One byte short of the pixel data, while the header is whole.
       WriteFileBytes(root + "\\x.tga", kSourceImage.substr(0, kSourceImage.size() - 1));
       WriteOldResult(root);
     },
     "pelorin.exe x.tga", "EInOutError", "Read beyond end of file"},
    {"DeviceNamedAsSource", [](const std::string&, HANDLE&) {}, "pelorin.exe NUL", "EInOutError",
     "Read beyond end of file"},
    {"HeaderCutShort",
     [](const std::string& root, HANDLE&) {
       // 15 bytes is less than the 18-byte TGA header.
       WriteFileBytes(root + "\\x.tga", kSourceImage.substr(0, 15));
       WriteOldResult(root);
     },
     "pelorin.exe x.tga", "EInOutError", "Read beyond end of file"},
    {"TicIciIsAFolder",
     [](const std::string& root, HANDLE&) {
       WriteSource(root);
       // A folder with the output's name, so that creating tic.ici is denied.
       MakeDirectory(root + "\\tic.ici");
     },
     "pelorin.exe x.tga", "EFCreateError", "Cannot create file \"{root}\\tic.ici\". {denied}"},
    {"TicIciIsReadOnly",
     [](const std::string& root, HANDLE&) {
       WriteSource(root);
       WriteOldResult(root);
       // The read-only attribute makes creating tic.ici fail with access denied, while the older
       // content stays readable for the final check.
       SetFileAttributesW(WideFromUtf8(root + "\\tic.ici").c_str(), FILE_ATTRIBUTE_READONLY);
     },
     "pelorin.exe x.tga", "EFCreateError", "Cannot create file \"{root}\\tic.ici\". {denied}"},
    {"TicIciHeldOpenByAnotherProgram",
     [](const std::string& root, HANDLE& held) {
       WriteSource(root);
       WriteOldResult(root);
       // Others may still read tic.ici but not write it, so creating it fails with a sharing
       // violation.
       held = HoldOpen(root + "\\tic.ici", FILE_SHARE_READ);
     },
     "pelorin.exe x.tga", "EFCreateError", "Cannot create file \"{root}\\tic.ici\". {in use}"},
    {"TicIciNamedByAForwardSlashPath",
     [](const std::string& root, HANDLE&) {
       // The command line uses a forward slash, but the report must name "{root}\sub\tic.ici" with
       // backslashes.
       MakeDirectory(root + "\\sub");
       WriteFileBytes(root + "\\sub\\x.tga", kSourceImage);
       MakeDirectory(root + "\\sub\\tic.ici");
     },
     "pelorin.exe sub/x.tga", "EFCreateError",
     "Cannot create file \"{root}\\sub\\tic.ici\". {denied}"},
};

class Failure : public PelorinExe, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(Failure, ReportsOnceAndLeavesEveryFileAsItWas) {
  const FailureCase& c = GetParam();
  HANDLE held_open = INVALID_HANDLE_VALUE;
  c.prepare(dir_.path(), held_open);
  // Snapshot taken after preparing, so the check covers exactly what the case set up.
  std::vector<std::string> names_before = dir_.Names();
  std::string old_result;
  // Reads the older result only when tic.ici exists and is a file. A missing tic.ici or a folder
  // of that name leaves old_result empty, and then the content check below is skipped.
  DWORD attributes = GetFileAttributesW(WideFromUtf8(In("tic.ici")).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
    old_result = ReadFileBytes(In("tic.ici"));

  RunResult run = Run(c.command_line);
  // The handle is closed only after the run has ended, so the file is held for the whole run.
  if (held_open != INVALID_HANDLE_VALUE) CloseHandle(held_open);

  // sizeof "pelorin.exe" is 12, counting the NUL, so the cut drops "pelorin.exe" and the blank
  // after it. "pelorin.exe nowhere\x.tga" gives "nowhere\x.tga".
  std::string shown = Expand(c.command_line, dir_.path()).substr(sizeof "pelorin.exe");
  // {root} is filled in first, then the system's own texts for the two error codes, so the
  // expected text matches the local wording.
  std::string message =
      FillIn(Expand(c.message, dir_.path()), {{"{denied}", ReasonText(ERROR_ACCESS_DENIED)},
                                              {"{in use}", ReasonText(ERROR_SHARING_VIOLATION)}});
  EXPECT_TRUE(FailedWith(run, shown, c.class_name, message));
  EXPECT_TRUE(HoldsExactly(dir_.path(), names_before));
  if (!old_result.empty()) {
    EXPECT_TRUE(KeepsTheOlderResult(dir_.path()));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Failure, ::testing::ValuesIn(kFailureCases), CaseName());

// No x.tga exists, so the run fails. Standard error is merged into standard output, which shows
// that the screen text is written before the report rather than after it.
TEST_F(PelorinExe, OutputComesBeforeTheReportOnOneStream) {
  LaunchOptions options;
  options.working_directory = dir_.path();
  options.merge_error_into_output = true;
  RunResult run = RunCommandLine(PelorinExePath(), "pelorin.exe x.tga", "", options);
  EXPECT_EQ(run.exit_status, 1);
  const std::string before = ScreenText(ScreenBeforeFailure("x.tga"));
  ASSERT_EQ(run.out.substr(0, before.size()), before) << run.out;
  EXPECT_TRUE(
      IsProgramFailureReport(run.out.substr(before.size()), "EInOutError", "File not found"));
}

// ---------------------------------------------------------------------------
// Interruption

// Delivers a console control event to `program` as the system does: a new
// thread in it that starts in CtrlRoutine and calls its handlers. This
// needs no console shared with the test, which a test run from a pipe (or
// under Wine) does not have.
bool SendControlEvent(const LaunchedProgram& program, DWORD event) {
  // The address of CtrlRoutine is looked up in the test's own process and used in the child. This
  // relies on kernelbase.dll being mapped at the same address in both, as system DLLs are within
  // one boot.
  HMODULE kernelbase = GetModuleHandleW(L"kernelbase.dll");
  FARPROC routine = kernelbase ? GetProcAddress(kernelbase, "CtrlRoutine") : nullptr;
  // false leads the caller to skip the test rather than fail it.
  if (routine == nullptr) return false;
  // The event code is passed as the new thread's parameter.
  HANDLE thread =
      CreateRemoteThread(program.process(), nullptr, 0,
                         reinterpret_cast<LPTHREAD_START_ROUTINE>(reinterpret_cast<void*>(routine)),
                         reinterpret_cast<void*>(static_cast<uintptr_t>(event)), 0, nullptr);
  if (thread == nullptr) return false;
  // The thread is not waited for; the caller waits for the whole process to end instead.
  CloseHandle(thread);
  return true;
}

struct InterruptionCase {
  const char* name;
  DWORD event;
};
void PrintTo(const InterruptionCase& c, std::ostream* os) { *os << c.name; }

// Ctrl+Break and the console closing both end the run.
const InterruptionCase kInterruptionCases[] = {
    {"CtrlBreak", CTRL_BREAK_EVENT},
    {"ConsoleClosed", CTRL_CLOSE_EVENT},
};

class Interruption : public PelorinExe, public ::testing::WithParamInterface<InterruptionCase> {};

TEST_P(Interruption, RemovesTheTemporaryFileAndKeepsTheOldResult) {
  // A large source, so the conversion lasts long enough to be interrupted part-way.
  WriteLargeSparseTga(In("big.tga"));
  WriteOldResult(dir_.path());
  LaunchOptions options;
  options.working_directory = dir_.path();
  LaunchedProgram pelorin(PelorinExePath(), "pelorin.exe big.tga", options);

  bool temporary_seen = false;
  // Polls for up to 800 * 25 ms = 20 s. Any name other than the source and tic.ici means the
  // temporary output file exists.
  for (int wait = 0; wait < 800 && !temporary_seen; ++wait) {
    for (const std::string& name : dir_.Names())
      temporary_seen |= name != "big.tga" && name != "tic.ici";
    if (!temporary_seen) Sleep(25);
  }
  // Without a temporary file the interruption would not land mid-write, so the test stops here and
  // shows the output so far.
  ASSERT_TRUE(temporary_seen) << pelorin.OutputSoFar();
  if (!SendControlEvent(pelorin, GetParam().event))
    GTEST_SKIP() << "this system gives no way to send a console event";
  ASSERT_TRUE(pelorin.EndsWithin(30000)) << pelorin.OutputSoFar();
  RunResult run = pelorin.Finish();

  // Both sides are cast to DWORD so that the 32-bit status value is compared, however exit_status
  // stores it.
  EXPECT_EQ(static_cast<DWORD>(run.exit_status), static_cast<DWORD>(STATUS_CONTROL_C_EXIT));
  EXPECT_EQ(run.out.find(kFinished), std::string::npos) << run.out;
  // Only the source and the older result may remain, so the temporary file must have been removed.
  EXPECT_TRUE(HoldsExactly(dir_.path(), {"big.tga", "tic.ici"}));
  EXPECT_TRUE(KeepsTheOlderResult(dir_.path()));
}

INSTANTIATE_TEST_SUITE_P(Events, Interruption, ::testing::ValuesIn(kInterruptionCases), CaseName());

// ---------------------------------------------------------------------------
// The wait for Enter

TEST_F(PelorinExe, WaitsOnAPipeUntilALineFeedArrives) {
  LaunchOptions options;
  options.working_directory = dir_.path();
  LaunchedProgram pelorin(PelorinExePath(), "pelorin.exe", options);
  // The program must still be running after 1.5 s.
  EXPECT_FALSE(pelorin.EndsWithin(1500));
  EXPECT_NE(pelorin.OutputSoFar().find(kPressEnter + std::string("\r\n")), std::string::npos);
  // A carriage return alone must not end the wait.
  pelorin.WriteInput("typed, then a carriage return\r");
  EXPECT_FALSE(pelorin.EndsWithin(300));
  // Only the line feed ends it.
  pelorin.WriteInput("\n");
  EXPECT_TRUE(pelorin.EndsWithin(20000));
  EXPECT_EQ(pelorin.Finish().exit_status, 0);
}

struct InputCase {
  const char* name;
  const char* file_name;      // standard input comes from this file
  const char* file_contents;  // nullptr: a device, not a file to write
};
void PrintTo(const InputCase& c, std::ostream* os) { *os << c.name; }

// An ended wait can come from a line, from end of file (an empty file or text without a line
// break) or from the NUL device.
const InputCase kInputCases[] = {
    {"FileWithALine", "enter.txt", "\r\nmore lines\r\n"},
    {"EmptyFile", "empty.txt", ""},
    {"FileWithoutLineBreak", "partial.txt", "no line break"},
    {"NulDevice", "NUL", nullptr},
};

class InputSource : public PelorinExe, public ::testing::WithParamInterface<InputCase> {};

TEST_P(InputSource, EndsTheWait) {
  LaunchOptions options;
  options.working_directory = dir_.path();
  // NUL is passed as a bare device name. For a real file, the name is replaced by its full path
  // under the root before the file is written.
  options.input_file = GetParam().file_name;
  if (GetParam().file_contents) {
    options.input_file = In(GetParam().file_name);
    WriteFileBytes(options.input_file, GetParam().file_contents);
  }
  LaunchedProgram pelorin(PelorinExePath(), "pelorin.exe", options);
  // Ending within 20 s shows that the input source did not leave the program waiting.
  EXPECT_TRUE(pelorin.EndsWithin(20000));
  RunResult run = pelorin.Finish();
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.err, "");
}

INSTANTIATE_TEST_SUITE_P(Inputs, InputSource, ::testing::ValuesIn(kInputCases), CaseName());

}  // namespace
}  // namespace pelorin
