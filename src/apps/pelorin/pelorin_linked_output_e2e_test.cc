// A tic.ici that is a symbolic link, met by the built program as a user
// meets it: one that points into the folder a phone's theme is synced from,
// say. The run writes through the link, as opening the path would: the file
// at the end of the links gets the new bytes, in its own folder, and every
// link stays as it was.
//
// The folder holds pics/ (the source and the link tic.ici), theme/ (where
// the links lead) and links/ (a link between the two); the program runs in
// the folder on "pics/source.tga". Each case runs with the output both
// unnamed and named (testing/output_naming.h).

#include <limits.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/temporary_name.h"
#include "testing/case_name.h"
#include "testing/child_process.h"
#include "testing/conversion_run.h"
#include "testing/file_bytes.h"
#include "testing/output_naming.h"
#include "testing/output_watch.h"
#include "testing/real_path.h"
#include "testing/reference_ici.h"
#include "testing/temp_dir.h"
#include "testing/tga_fixture.h"

namespace pelorin::testing {
namespace {

const char kSource[] = "pics/source.tga";
const std::string kOlderTarget = "the file the links lead to, which keeps these bytes on failure";

struct Link {
  const char* path;  // in the folder
  const char* text;  // what it points to; "{root}/" stands for the folder
};

// The text of the link at `path`, or "" when it is none.
std::string LinkText(const std::string& path) {
  std::string text(PATH_MAX, '\0');
  ssize_t length = readlink(path.c_str(), text.data(), text.size());
  return length < 0 ? "" : text.substr(0, static_cast<size_t>(length));
}

class LinkedFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* folder : {"pics", "theme", "links"})
      ASSERT_EQ(mkdir((dir_ / folder).c_str(), 0755), 0) << folder;
  }

  std::string TextOf(const Link& link) const {
    std::string text = link.text;
    if (text.rfind("{root}/", 0) == 0) text = root_ + text.substr(6);
    return text;
  }

  void MakeLinks(const std::vector<Link>& links) {
    for (const Link& link : links)
      ASSERT_EQ(symlink(TextOf(link).c_str(), (dir_ / link.path).c_str()), 0) << link.path;
  }

  // Every link is still there, pointing where it pointed.
  void ExpectLinksAsTheyWere(const std::vector<Link>& links) {
    for (const Link& link : links) EXPECT_EQ(LinkText(dir_ / link.path), TextOf(link)) << link.path;
  }

  // What each folder holds, in the order pics, theme, links.
  std::vector<std::vector<std::string>> Listing() const {
    return {NamesIn(dir_ / "pics"), NamesIn(dir_ / "theme"), NamesIn(dir_ / "links")};
  }

  TempDir dir_;
  const std::string root_ = RealPath(dir_.path());
};

// ---------------------------------------------------------------------------
// Links that lead to a file, or to where one can be made.

struct WrittenThroughCase {
  const char* name;
  std::vector<Link> links;
  const char* target;  // where the links lead, in the folder
  bool target_exists;
};
void PrintTo(const WrittenThroughCase& c, std::ostream* out) { *out << c.name; }

const WrittenThroughCase kWrittenThroughCases[] = {
    {"ToAFileInAnotherFolder", {{"pics/tic.ici", "{root}/theme/tic.ici"}}, "theme/tic.ici", true},
    {"Relative", {{"pics/tic.ici", "../theme/tic.ici"}}, "theme/tic.ici", true},
    {"InTheSameFolder", {{"pics/tic.ici", "tic-2.ici"}}, "pics/tic-2.ici", true},
    // The second link leads on from its own folder, links/, not from pics/.
    {"ChainOfTwo",
     {{"pics/tic.ici", "../links/current.ici"}, {"links/current.ici", "../theme/tic.ici"}},
     "theme/tic.ici",
     true},
    {"ChainThroughAnAbsoluteLink",
     {{"pics/tic.ici", "../links/current.ici"}, {"links/current.ici", "{root}/theme/tic.ici"}},
     "theme/tic.ici",
     true},
    // Nothing there yet: the target is made, as opening the path makes it.
    {"Dangling", {{"pics/tic.ici", "../theme/new.ici"}}, "theme/new.ici", false},
};

class WrittenThrough
    : public LinkedFolder,
      public ::testing::WithParamInterface<std::tuple<Naming, WrittenThroughCase>> {
 protected:
  void SetUp() override {
    SkipUnlessPossible(std::get<0>(GetParam()));
    LinkedFolder::SetUp();
  }
};

TEST_P(WrittenThrough, ReplacesTheFileTheLinksLeadToAndKeepsTheLinks) {
  const auto& [naming, c] = GetParam();
  const std::string tga = MakeRandomTga(40, 30, 11);
  WriteFileBytes(dir_ / kSource, tga);
  if (c.target_exists) {
    WriteFileBytes(dir_ / c.target, kOlderTarget);
    ASSERT_EQ(chmod((dir_ / c.target).c_str(), 0604), 0);
  }
  MakeLinks(c.links);
  std::vector<std::vector<std::string>> listing = Listing();
  if (!c.target_exists) {
    // The new target appears in its folder, and nothing else does.
    std::vector<std::string>& theme = listing[1];
    theme.push_back(std::string(c.target).substr(6));
  }

  RunResult result = RunProgram({PELORIN_EXECUTABLE, kSource},
                                OptionsFor(naming, dir_.path(), [] { umask(022); }));

  EXPECT_TRUE(Converted(result, kSource));
  EXPECT_EQ(LinkText(dir_ / c.target), "") << "the target became a link";
  EXPECT_TRUE(ReadFileBytes(dir_ / c.target) == ReferenceIci(tga));
  struct stat status;
  ASSERT_EQ(stat((dir_ / c.target).c_str(), &status), 0);
  // An older target's mode is kept; a new one is made as any new file.
  EXPECT_EQ(status.st_mode & 07777, c.target_exists ? 0604u : 0644u);
  ExpectLinksAsTheyWere(c.links);
  EXPECT_EQ(Listing(), listing);
}

INSTANTIATE_TEST_SUITE_P(Links, WrittenThrough,
                         ::testing::Combine(::testing::Values(kUnnamed, kNamed),
                                            ::testing::ValuesIn(kWrittenThroughCases)),
                         CaseName());

// ---------------------------------------------------------------------------
// Links that lead nowhere a file can be written: the run fails as for any
// tic.ici that cannot be created, naming tic.ici, and changes nothing.

struct RefusedCase {
  const char* name;
  std::vector<Link> links;
  const char* reason;
};
void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

const RefusedCase kRefusedCases[] = {
    {"Loop",
     {{"pics/tic.ici", "../links/a.ici"}, {"links/a.ici", "b.ici"}, {"links/b.ici", "a.ici"}},
     "Too many levels of symbolic links"},
    {"ToItself", {{"pics/tic.ici", "tic.ici"}}, "Too many levels of symbolic links"},
    {"IntoAMissingFolder", {{"pics/tic.ici", "../nowhere/tic.ici"}}, "No such file or directory"},
    {"ToAFolder", {{"pics/tic.ici", "../theme"}}, "Is a directory"},
    {"ToAFolderWithASlash", {{"pics/tic.ici", "../theme/"}}, "Is a directory"},
};

class Refused : public LinkedFolder,
                public ::testing::WithParamInterface<std::tuple<Naming, RefusedCase>> {
 protected:
  void SetUp() override {
    SkipUnlessPossible(std::get<0>(GetParam()));
    LinkedFolder::SetUp();
  }
};

TEST_P(Refused, FailsNamingTicIciAndChangesNothing) {
  const auto& [naming, c] = GetParam();
  WriteFileBytes(dir_ / kSource, MakeRandomTga(4, 3, 2));
  MakeLinks(c.links);
  const std::vector<std::vector<std::string>> listing = Listing();

  RunResult result = RunProgram({PELORIN_EXECUTABLE, kSource}, OptionsFor(naming, dir_.path()));

  EXPECT_TRUE(FailedWith(result, kSource, "EFCreateError",
                         "Cannot create file \"" + root_ + "/pics/tic.ici\". " + c.reason));
  ExpectLinksAsTheyWere(c.links);
  EXPECT_EQ(Listing(), listing);
}

INSTANTIATE_TEST_SUITE_P(Links, Refused,
                         ::testing::Combine(::testing::Values(kUnnamed, kNamed),
                                            ::testing::ValuesIn(kRefusedCases)),
                         CaseName());

// ---------------------------------------------------------------------------
// Runs that fail or are killed while they write through a link leave the
// older target exactly as it was, and nothing beside it.

const std::vector<Link> kChain = {{"pics/tic.ici", "../links/current.ici"},
                                  {"links/current.ici", "../theme/tic.ici"}};

class BrokenOff : public LinkedFolder, public ::testing::WithParamInterface<Naming> {
 protected:
  void SetUp() override {
    SkipUnlessPossible(GetParam());
    LinkedFolder::SetUp();
    WriteFileBytes(dir_ / "theme/tic.ici", kOlderTarget);
    MakeLinks(kChain);
    listing_ = Listing();
  }

  void ExpectOlderTargetAlone() {
    EXPECT_EQ(ReadFileBytes(dir_ / "theme/tic.ici"), kOlderTarget);
    ExpectLinksAsTheyWere(kChain);
    EXPECT_EQ(Listing(), listing_);
  }

  std::vector<std::vector<std::string>> listing_;
};

TEST_P(BrokenOff, AFailedRunKeepsTheOlderTarget) {
  const std::string tga = MakeRandomTga(64, 64, 5);
  // Cut short: the pixels run out when the last bands are read.
  WriteFileBytes(dir_ / kSource, tga.substr(0, tga.size() - 1));
  listing_ = Listing();

  RunResult result = RunProgram({PELORIN_EXECUTABLE, kSource}, OptionsFor(GetParam(), root_));

  EXPECT_TRUE(FailedWith(result, kSource, "EInOutError", "Read beyond end of file"));
  ExpectOlderTargetAlone();
}

// A named temporary file lies beside the target, in theme/, and is removed
// from there.
TEST_P(BrokenOff, AKilledRunKeepsTheOlderTarget) {
  WriteSparseTga(dir_ / kSource, 16384, 16384);
  listing_ = Listing();
  ChildProcess child({PELORIN_EXECUTABLE, kSource}, OptionsFor(GetParam(), root_));

  if (GetParam().hide_descriptors) {
    const std::string temporary = TemporaryFileName("tic.ici", child.pid(), 0);
    ASSERT_TRUE(WaitForPath(child, dir_ / "theme/" + temporary))
        << "no theme/" << temporary << " while it ran";
  } else {
    ASSERT_NE(WaitForFileOpenedIn(child, root_ + "/theme", {}), "")
        << "the program ended before it opened its output in theme/";
  }
  ASSERT_EQ(kill(child.pid(), SIGTERM), 0);
  RunResult result = child.Finish("");

  EXPECT_EQ(result.signal, SIGTERM) << strsignal(result.signal);
  ExpectOlderTargetAlone();
}

INSTANTIATE_TEST_SUITE_P(Output, BrokenOff, ::testing::Values(kUnnamed, kNamed), CaseName());

}  // namespace
}  // namespace pelorin::testing
