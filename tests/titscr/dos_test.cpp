// Directory search, wildcards, file times, disk space, paths and case-insensitive names.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <set>

#include "support/scratch_folder.h"
#include "titscr.h"

using namespace titscr;
using support::WriteBytes;

namespace {

// The part after the last dot is the extension and is matched on its own, so "my.data.bmd" fits
// "*.BMD" while "data.bmd.bak" does not. A name without a dot has an empty extension, which is why
// "*.*" takes "readme" but a bare "*" refuses "readme.txt".
TEST(WildMatch, MatchesNameAndExtensionApart) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.BMD", "data.bmd", true},    {"*.BMD", "DATA.BMD", true},
      {"*.BMD", "Data.Bmd", true},    {"*.BMD", "data.bmd.bak", false},
      {"*.BMD", "bmd", false},        {"*.BMD", "data.bmdx", false},
      {"*.BMD", "my.data.bmd", true}, {"*.BMD", ".bmd", true},
      {"*.BMD", "x.", false},         {"*", "readme", true},
      {"*", "readme.txt", false},     {"*.*", "readme", true},
      {"*.*", "a.b.c", true},         {"D?TA.BMD", "data.bmd", true},
      {"D?TA.BMD", "dta.bmd", false}, {"D?TA.BMD", "daata.bmd", false},
      {"*A.B*", "xyzA.bq", true},     {"*A.B*", "xyzA.qb", false},
      {"a*b*c", "aXbYc", true},       {"a*b*c", "aXcYb", false},
      {"??.*", "ab.x", true},         {"??.*", "abc.x", false},
      {"DATA.BMD", "data.bmd", true}, {"data.bmd", "DATA.BMD", true},
      {"\x82.BMD", "\x82.bmd", true}, {"\x82.BMD", "\x90.bmd", false},
  };
  // Bytes 0x82 and 0x90 are the small and capital e acute of code page 437. That last pair must
  // not match, because case is folded for ASCII letters alone.
  for (const auto& c : cases)
    EXPECT_EQ(WildMatch(c.pattern, c.name), c.match) << c.pattern << " vs " << c.name;
}

TEST(UpCase, OnlyAsciiLettersChange) {
  EXPECT_EQ(UpCase('a'), 'A');
  EXPECT_EQ(UpCase('z'), 'Z');
  EXPECT_EQ(UpCase('A'), 'A');
  EXPECT_EQ(UpCase('0'), '0');
  EXPECT_EQ(UpCase('\x82'), '\x82');
  // '{' is the byte right after 'z', so it catches a range check that runs one too far.
  EXPECT_EQ(UpCase('{'), '{');
}

// The folder keeps its slash, so folder plus name gives the path back unchanged. Without a slash
// the folder is empty, and "/board.dat" has the folder "/".
TEST(SplitPath, CutsAfterTheLastSlash) {
  struct Case {
    std::string path, folder, name;
  } cases[] = {
      {"lists/data.bmd", "lists/", "data.bmd"},
      {"/home/ann/lists/DATA.BMD", "/home/ann/lists/", "DATA.BMD"},
      {"DATA.BMD", "", "DATA.BMD"},
      {"/board.dat", "/", "board.dat"},
      {"lists/", "lists/", ""},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    const PathParts parts = SplitPath(c.path);
    EXPECT_EQ(parts.folder, c.folder) << c.path;
    EXPECT_EQ(parts.name, c.name) << c.path;
  }
}

TEST(GetEnv, GivesTheValueOrEmpty) {
  setenv("TITSCR_TEST_VALUE", "a b=c", 1);
  EXPECT_EQ(GetEnv("TITSCR_TEST_VALUE"), "a b=c");
  unsetenv("TITSCR_TEST_VALUE");
  EXPECT_EQ(GetEnv("TITSCR_TEST_VALUE"), "");
}

class Dos : public support::InsideScratchFolder<> {};

// None of the folders named here need exist: "no/such/../Dir/f" drops "such" without asking the
// disk. Going up from the root stays at the root, an empty name gives the current folder, and a
// closing slash is cut, as in "/Usr/./Lib/". Wildcards pass through, so the result can serve as a
// search pattern.
TEST_F(Dos, FExpandResolvesDotsTextuallyAndKeepsCase) {
  const std::string cwd = std::filesystem::current_path().string();
  struct Case {
    std::string name;
    std::string full;
  } cases[] = {
      {"Data.BMD", cwd + "/Data.BMD"},
      {"*.BMD", cwd + "/*.BMD"},
      {"./x", cwd + "/x"},
      {"a/./b/../C", cwd + "/a/C"},
      {"no/such/../Dir/f", cwd + "/no/Dir/f"},
      {"", cwd},
      {"/", "/"},
      {"/..", "/"},
      {"/../../etc//passwd", "/etc/passwd"},
      {"/a/b/../../..", "/"},
      {"/Usr/./Lib/", "/Usr/Lib/"},
  };
  for (const auto& c : cases) EXPECT_EQ(FExpand(c.name), c.full) << c.name;
  const std::string parent = std::filesystem::path(cwd).parent_path().string();
  EXPECT_EQ(FExpand("../Up"), parent + "/Up");
}

TEST_F(Dos, FExpandOfARemovedFolderDoesNotThrow) {
  ASSERT_EQ(mkdir("gone", 0700), 0);
  ASSERT_EQ(chdir("gone"), 0);
  // The test now stands inside "gone", so the folder is removed by its full path.
  ASSERT_EQ(rmdir((dir_.string() + "/gone").c_str()), 0);
  // With the current folder removed, asking the system for its path fails. Only the lack of an
  // exception is checked here, since no sensible full name exists; the absolute name below needs
  // no current folder and must still resolve.
  EXPECT_NO_THROW(FExpand("x"));
  EXPECT_EQ(FExpand("/a/../b"), "/b");
}

// The names a walk gives for `pattern` with attributes 33, and the DosError after it.
std::pair<std::multiset<std::string>, int> Walk(const std::string& pattern) {
  // A multiset, because the order of a folder's entries is not fixed and a name given twice must
  // still show up as a difference.
  std::multiset<std::string> names;
  SearchRec f;
  FindFirst(pattern, ReadOnly | Archive, f);
  while (DosError == 0) {
    // The name is taken before FindNext fills the same record again.
    names.insert(f.Name);
    FindNext(f);
  }
  return {names, DosError};
}

TEST_F(Dos, FindGivesRegularVisibleMatchingFilesOnly) {
  for (const char* n : {"DATA.BMD", "other.bmd", "My.Notes.Bmd", "a.bmd.bak", "bmd", "x.txt"})
    WriteBytes(n, "1234");
  WriteBytes(".hidden.bmd", "x");
  ASSERT_EQ(mkdir("folder.bmd", 0700), 0);
  // A link counts as what it points to: this one leads to a regular file and is listed, the
  // dangling one below is not.
  ASSERT_EQ(symlink("DATA.BMD", "link.bmd"), 0);
  ASSERT_EQ(symlink("missing", "dangling.bmd"), 0);
  ASSERT_EQ(mkfifo("pipe.bmd", 0600), 0);
  chmod("other.bmd", 0444);  // read-only files are ordinary files too

  // The pattern carries a full folder path here, yet the names come back bare.
  auto [names, err] = Walk(FExpand("*.BMD"));
  EXPECT_EQ(names,
            (std::multiset<std::string>{"DATA.BMD", "My.Notes.Bmd", "link.bmd", "other.bmd"}));
  EXPECT_EQ(err, 18);

  auto [all, err2] = Walk("*.*");
  // The six plain files from the loop and link.bmd; the hidden file, the folder, the dangling link
  // and the pipe stay out.
  EXPECT_EQ(all.size(), 7u);
  EXPECT_EQ(err2, 18);
  EXPECT_EQ(Walk("*.zip").first.size(), 0u);
  EXPECT_EQ(DosError, 18);
}

TEST_F(Dos, FindFillsSizeTimeAndKeepsTheWalkGoing) {
  WriteBytes("a.bmd", std::string(1234, 'x'));
  // A sparse file bigger than 32 bits can count.
  const int64_t big = int64_t{5} << 30;
  WriteBytes("b.bmd", "");
  ASSERT_EQ(truncate("b.bmd", big), 0);
  support::SetLocalTime("a.bmd", 1995, 6, 5, 9, 7);
  support::SetLocalTime("b.bmd", 2040, 12, 31, 23, 59);

  SearchRec f;
  std::map<std::string, std::pair<int64_t, int64_t>> seen;
  for (FindFirst("*.bmd", 33, f); DosError == 0; FindNext(f)) seen[f.Name] = {f.Size, f.Time};
  FindNext(f);
  EXPECT_EQ(DosError, 18);  // and it stays so
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen["a.bmd"].first, 1234);
  EXPECT_EQ(seen["b.bmd"].first, big);

  DateTime dt;
  UnpackTime(seen["a.bmd"].second, dt);
  EXPECT_EQ((std::vector<int>{dt.Year, dt.Month, dt.Day, dt.Hour, dt.Min, dt.Sec}),
            (std::vector<int>{1995, 6, 5, 9, 7, 0}));
  UnpackTime(seen["b.bmd"].second, dt);
  EXPECT_EQ((std::vector<int>{dt.Year, dt.Month, dt.Day, dt.Hour, dt.Min, dt.Sec}),
            (std::vector<int>{2040, 12, 31, 23, 59, 0}));
  // Packed times compare in the order of the dates, so they can be sorted without unpacking.
  EXPECT_LT(seen["a.bmd"].second, seen["b.bmd"].second);
}

// A loop that runs while DosError is 0 ends on a failure too. The code left behind tells the cases
// apart: 18 for the end of the list, something else for a folder that is missing or is really a
// file.
TEST_F(Dos, FindInAFolderThatCannotBeReadIsNotTheEndOfTheList) {
  SearchRec f;
  FindFirst("nowhere/*.BMD", 33, f);
  EXPECT_NE(DosError, 0);
  EXPECT_NE(DosError, 18);
  WriteBytes("plain", "");
  FindFirst("plain/*.BMD", 33, f);
  EXPECT_NE(DosError, 0);
  EXPECT_NE(DosError, 18);
}

TEST_F(Dos, FindRestartsCleanlyOnTheSameRecord) {
  WriteBytes("a.bmd", "");
  WriteBytes("b.bmd", "");
  SearchRec f;
  FindFirst("*.bmd", 33, f);
  ASSERT_EQ(DosError, 0);
  FindFirst("*.bmd", 33, f);  // a second walk drops the first one
  int n = 0;
  // The second FindFirst already holds one entry, so counting starts before FindNext. Had the
  // first walk gone on instead, only one file would be left to count.
  for (; DosError == 0; FindNext(f)) ++n;
  EXPECT_EQ(n, 2);
}

TEST_F(Dos, DiskSpaceIsPositiveAndFreeFitsInSize) {
  const int64_t free = DiskFree(0), size = DiskSize(0);
  EXPECT_GT(size, 0);
  // A full disk has 0 bytes free, so zero is allowed here but not for the size.
  EXPECT_GE(free, 0);
  EXPECT_LE(free, size);
}

TEST_F(Dos, ResolveNamePrefersTheExactNameThenAnyCase) {
  WriteBytes("data.bmd", "lower");
  ASSERT_EQ(mkdir("Sub", 0700), 0);
  WriteBytes("Sub/Inner.Txt", "");
  EXPECT_EQ(ResolveName("data.bmd"), "data.bmd");
  EXPECT_EQ(ResolveName("DATA.BMD"), "data.bmd");
  EXPECT_EQ(ResolveName("data.BMD"), "data.bmd");
  // Each part of the path is matched in any case, the folders as well as the file name.
  EXPECT_EQ(ResolveName("sub/inner.txt"), "Sub/Inner.Txt");
  EXPECT_EQ(ResolveName(dir_.string() + "/SUB/INNER.TXT"), dir_.string() + "/Sub/Inner.Txt");
  // A name that is not found comes back as given, so the result does not prove that the file
  // exists.
  EXPECT_EQ(ResolveName("nothing.bmd"), "nothing.bmd");
  EXPECT_EQ(ResolveName("nodir/data.bmd"), "nodir/data.bmd");
  EXPECT_EQ(ResolveName(""), "");

  // Three names differing only in case now lie side by side, which needs a file system that tells
  // case apart.
  WriteBytes("DATA.BMD", "upper");
  WriteBytes("Data.Bmd", "mixed");
  EXPECT_EQ(ResolveName("data.bmd"), "data.bmd");  // exact wins
  EXPECT_EQ(ResolveName("DATA.BMD"), "DATA.BMD");
  // 'D' sorts before 'd' and 'A' before 'a', so DATA.BMD comes ahead of Data.Bmd and data.bmd.
  EXPECT_EQ(ResolveName("dATA.bmd"), "DATA.BMD");  // several: the first in byte order
}

// The answer is spelled as on disk and stays relative if the request was. A folder counts as not
// found even under its exact name, and not found is an empty string.
TEST_F(Dos, FSearchFindsRegularFilesInAnyCase) {
  WriteBytes("data.bmd", "");
  ASSERT_EQ(mkdir("FOLDER.BMD", 0700), 0);
  ASSERT_EQ(symlink("data.bmd", "link.bmd"), 0);
  EXPECT_EQ(FSearch(FExpand("DATA.BMD")), dir_.string() + "/data.bmd");
  EXPECT_EQ(FSearch("data.bmd"), "data.bmd");
  EXPECT_EQ(FSearch("link.bmd"), "link.bmd");
  EXPECT_EQ(FSearch("FOLDER.BMD"), "");
  EXPECT_EQ(FSearch("folder.bmd"), "");
  EXPECT_EQ(FSearch("missing.bmd"), "");
  EXPECT_EQ(FSearch(""), "");
}

}  // namespace
