// A tic.ici that is a symbolic link, met by pelorin.exe as a Windows user
// meets it: the run writes through the link, so that the file it leads to
// gets the new bytes in its own folder, and every link stays as it was.
//
// The folder holds pics\ (the source and the link tic.ici), theme\ (where
// the links lead) and links\ (a link between the two); pelorin.exe runs in
// the folder on "pics\x.tga". Under Wine the links are Linux links
// (testing/win32/symbolic_link.h), which Wine follows when a file is opened
// but shows no reparse point for: a link whose target does not exist yet
// can be read only through its reparse point, so that case is tested on
// Linux alone.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/case_name.h"
#include "testing/child_process.h"
#include "testing/conversion_run.h"
#include "testing/file_bytes.h"
#include "testing/fill_in.h"
#include "testing/reference_ici.h"
#include "testing/temp_dir.h"
#include "testing/tga_fixture.h"
#include "testing/win32/api_path.h"
#include "testing/win32/error_text.h"
#include "testing/win32/launched_program.h"
#include "testing/win32/pelorin_exe.h"
#include "testing/win32/symbolic_link.h"

namespace pelorin {
namespace {

using testing::ApiPath;
using testing::CaseName;
using testing::Converted;
using testing::FailedWith;
using testing::FillIn;
using testing::IsSymbolicLink;
using testing::LaunchOptions;
using testing::MakeRandomTga;
using testing::MakeSymbolicLink;
using testing::NamesIn;
using testing::PelorinExePath;
using testing::ReadFileBytes;
using testing::ReasonText;
using testing::ReferenceIci;
using testing::RemoveSymbolicLink;
using testing::RunCommandLine;
using testing::RunResult;
using testing::TempDir;
using testing::WriteFileBytes;

const char kSource[] = "pics\\x.tga";
const std::string kOlderTarget = "the file the links lead to, which keeps these bytes on failure";

struct Link {
  const char* path;  // in the folder
  const char* text;  // what it leads to; "{root}" stands for the folder
};

class LinkedFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* folder : {"pics", "theme", "links"})
      ASSERT_TRUE(CreateDirectoryW(ApiPath(In(folder)).c_str(), nullptr)) << folder;
  }
  void TearDown() override {
    for (const Link& link : made_) RemoveSymbolicLink(In(link.path));
  }

  std::string In(const std::string& relative) const { return dir_.path() + "\\" + relative; }

  // Makes `links`, or skips the test where no link can be made.
  void MakeLinks(const std::vector<Link>& links) {
    for (const Link& link : links) {
      if (!MakeSymbolicLink(In(link.path), FillIn(link.text, {{"{root}", dir_.path()}})))
        GTEST_SKIP() << "no symbolic link can be made here";
      made_.push_back(link);
    }
  }

  void ExpectLinksStill(const std::vector<Link>& links) {
    for (const Link& link : links) EXPECT_TRUE(IsSymbolicLink(In(link.path))) << link.path;
  }

  // What each folder holds, in the order pics, theme, links.
  std::vector<std::vector<std::string>> Listing() const {
    return {NamesIn(In("pics")), NamesIn(In("theme")), NamesIn(In("links"))};
  }

  RunResult Run() {
    LaunchOptions options;
    options.working_directory = dir_.path();
    return RunCommandLine(PelorinExePath(), std::string("pelorin.exe ") + kSource, "\r\n", options);
  }

  TempDir dir_;
  std::vector<Link> made_;
};

// ---------------------------------------------------------------------------
// Links that lead to a file.

struct WrittenThroughCase {
  const char* name;
  std::vector<Link> links;
  const char* target;  // where the links lead, in the folder
};
void PrintTo(const WrittenThroughCase& c, std::ostream* os) { *os << c.name; }

const WrittenThroughCase kWrittenThroughCases[] = {
    {"ToAFileInAnotherFolder", {{"pics\\tic.ici", "{root}\\theme\\tic.ici"}}, "theme\\tic.ici"},
    {"Relative", {{"pics\\tic.ici", "..\\theme\\tic.ici"}}, "theme\\tic.ici"},
    {"InTheSameFolder", {{"pics\\tic.ici", "tic-2.ici"}}, "pics\\tic-2.ici"},
    // The second link leads on from its own folder, links\, not from pics\.
    {"ChainOfTwo",
     {{"pics\\tic.ici", "..\\links\\current.ici"}, {"links\\current.ici", "..\\theme\\tic.ici"}},
     "theme\\tic.ici"},
    {"ChainThroughAnAbsoluteLink",
     {{"pics\\tic.ici", "..\\links\\current.ici"},
      {"links\\current.ici", "{root}\\theme\\tic.ici"}},
     "theme\\tic.ici"},
};

class WrittenThrough : public LinkedFolder,
                       public ::testing::WithParamInterface<WrittenThroughCase> {};

// The target's hidden attribute is kept, as a hidden tic.ici's is.
TEST_P(WrittenThrough, ReplacesTheFileTheLinksLeadToAndKeepsTheLinks) {
  const WrittenThroughCase& c = GetParam();
  const std::string tga = MakeRandomTga(40, 30, 11);
  WriteFileBytes(In(kSource), tga);
  WriteFileBytes(In(c.target), kOlderTarget);
  ASSERT_TRUE(SetFileAttributesW(ApiPath(In(c.target)).c_str(), FILE_ATTRIBUTE_HIDDEN));
  MakeLinks(c.links);
  if (IsSkipped()) return;
  const std::vector<std::vector<std::string>> listing = Listing();

  RunResult run = Run();

  EXPECT_TRUE(Converted(run, kSource));
  EXPECT_FALSE(IsSymbolicLink(In(c.target))) << "the target became a link";
  EXPECT_TRUE(ReadFileBytes(In(c.target)) == ReferenceIci(tga));
  EXPECT_NE(GetFileAttributesW(ApiPath(In(c.target)).c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
  ExpectLinksStill(c.links);
  EXPECT_EQ(Listing(), listing);
}

INSTANTIATE_TEST_SUITE_P(Links, WrittenThrough, ::testing::ValuesIn(kWrittenThroughCases),
                         CaseName());

// ---------------------------------------------------------------------------
// A loop of links leads nowhere: the run fails as for any tic.ici that
// cannot be created, naming tic.ici, and changes nothing.

struct LoopCase {
  const char* name;
  std::vector<Link> links;
};
void PrintTo(const LoopCase& c, std::ostream* os) { *os << c.name; }

const LoopCase kLoopCases[] = {
    {"Loop",
     {{"pics\\tic.ici", "..\\links\\a.ici"}, {"links\\a.ici", "b.ici"}, {"links\\b.ici", "a.ici"}}},
    {"ToItself", {{"pics\\tic.ici", "tic.ici"}}},
};

class LoopOfLinks : public LinkedFolder, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(LoopOfLinks, FailsNamingTicIciAndChangesNothing) {
  WriteFileBytes(In(kSource), MakeRandomTga(4, 3, 2));
  MakeLinks(GetParam().links);
  if (IsSkipped()) return;
  const std::vector<std::vector<std::string>> listing = Listing();

  RunResult run = Run();

  EXPECT_TRUE(FailedWith(run, kSource, "EFCreateError",
                         "Cannot create file \"" + In("pics\\tic.ici") + "\". " +
                             ReasonText(ERROR_CANT_RESOLVE_FILENAME)));
  ExpectLinksStill(GetParam().links);
  EXPECT_EQ(Listing(), listing);
}

INSTANTIATE_TEST_SUITE_P(Links, LoopOfLinks, ::testing::ValuesIn(kLoopCases), CaseName());

// ---------------------------------------------------------------------------
// A run that fails while it writes through a chain of links leaves the older
// target exactly as it was, and nothing beside it.

TEST_F(LinkedFolder, AFailedRunKeepsTheOlderTarget) {
  const std::vector<Link> chain = {{"pics\\tic.ici", "..\\links\\current.ici"},
                                   {"links\\current.ici", "..\\theme\\tic.ici"}};
  const std::string tga = MakeRandomTga(64, 64, 5);
  // Cut short: the pixels run out when the last bands are read.
  WriteFileBytes(In(kSource), tga.substr(0, tga.size() - 1));
  WriteFileBytes(In("theme\\tic.ici"), kOlderTarget);
  MakeLinks(chain);
  if (IsSkipped()) return;
  const std::vector<std::vector<std::string>> listing = Listing();

  RunResult run = Run();

  EXPECT_TRUE(FailedWith(run, kSource, "EInOutError", "Read beyond end of file"));
  EXPECT_EQ(ReadFileBytes(In("theme\\tic.ici")), kOlderTarget);
  ExpectLinksStill(chain);
  EXPECT_EQ(Listing(), listing);
}

}  // namespace
}  // namespace pelorin
