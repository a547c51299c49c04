// The paged directory listing and the file-name dialogs, driven through the headless console.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>

#include "headless.h"
#include "support/scratch_folder.h"
#include "support/text.h"
#include "titscr.h"

using namespace titscr;
namespace hl = titscr::headless;
using support::Count;
using support::Trim;
namespace key = titscr::headless::key;
using support::WriteBytes;

namespace {

// The rows of the screen, trailing blanks cut, with the empty rows at the bottom dropped.
std::vector<std::string> Rows() {
  std::vector<std::string> v;
  // Console rows count from 1, so v[0] is row 1. Empty rows between texts are kept, which leaves
  // every index equal to its row minus one.
  for (int y = 1; y <= 25; ++y) v.push_back(Trim(hl::Row(y)));
  while (!v.empty() && v.back().empty()) v.pop_back();
  return v;
}

const std::string kPause = "Press any key or Escape to leave";

class Files : public support::InsideScratchFolder<> {
 protected:
  // Makes `n` files with extension .BMD, the i-th of i bytes.
  void MakeFiles(int n) {
    // The sizes add up to n(n+1)/2, so 24 files make the 300 bytes the listings below must report,
    // and a file left out or counted twice changes the total.
    for (int i = 1; i <= n; ++i) WriteBytes("F" + std::to_string(i) + ".BMD", std::string(i, 'x'));
  }
  // Empties the current folder.
  static void ClearDir() {
    // This deletes whatever the current folder holds, so it relies on the fixture having moved
    // into its scratch folder first.
    for (auto& e : std::filesystem::directory_iterator(".")) std::filesystem::remove_all(e.path());
  }
};

TEST_F(Files, ExistCountsOnlyRegularFiles) {
  WriteBytes("data.bmd", "");
  ASSERT_EQ(mkdir("dir.bmd", 0700), 0);
  EXPECT_TRUE(Exist("data.bmd"));
  EXPECT_TRUE(Exist("DATA.BMD"));
  EXPECT_TRUE(Exist(dir_.string() + "/Data.Bmd"));
  // No folder "sub" exists; the name is found because the dots are resolved as text before the
  // disk is asked.
  EXPECT_TRUE(Exist("./sub/../data.bmd"));
  EXPECT_FALSE(Exist("dir.bmd"));
  EXPECT_FALSE(Exist("data"));
  EXPECT_FALSE(Exist(""));
  // A name is cut to 79 characters before it is looked for.
  const std::string name79(79, 'n');
  WriteBytes(name79, "");
  // The 83 characters are cut to 79, which drops exactly ".BMD" and leaves the name of the file
  // just made.
  EXPECT_TRUE(Exist(name79 + ".BMD"));
}

TEST_F(Files, AnEmptyListingShowsTheHeadingAndTotals) {
  WriteBytes("other.txt", "12345");
  hl::Start();
  Dir(".BMD");
  const auto rows = Rows();
  ASSERT_EQ(rows.size(), 3u) << hl::Dump();
  EXPECT_EQ(rows[0], "Directory of " + dir_.string() + "/*.BMD");
  EXPECT_EQ(rows[1], "0 File(s) using 0 bytes");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(rows[2], m, std::regex(R"((\d+) bytes remaining out of (\d+))")))
      << rows[2];
  // The total can be compared exactly, but free space may change between two calls, so it is only
  // checked against the total.
  EXPECT_EQ(std::stoll(m[2]), DiskSize(0));
  EXPECT_LE(std::stoll(m[1]), std::stoll(m[2]));
  EXPECT_EQ(hl::CursorX(), 1);
  // Three lines were printed, each with its line end, so the cursor waits at the start of the
  // fourth.
  EXPECT_EQ(hl::CursorY(), 4);
}

TEST_F(Files, AnEntryLineHasItsFixedColumns) {
  WriteBytes("DATA.BMD", std::string(1234, 'd'));
  support::SetLocalTime("DATA.BMD", 1995, 6, 5, 9, 7);
  WriteBytes("Notes.Bmd", "");
  support::SetLocalTime("Notes.Bmd", 2024, 12, 31, 23, 59);
  hl::Start();
  Dir(".BMD");
  auto rows = Rows();
  ASSERT_EQ(rows.size(), 5u) << hl::Dump();
  // The order of the two entries is not fixed. Sorting puts DATA.BMD first, since its row has one
  // more leading blank, and the range leaves the heading and totals in place.
  std::sort(rows.begin() + 1, rows.begin() + 3);
  // The name ends at column 15, the size at 30, the date at 45 and the time at 52. Month, day,
  // hour and minute are padded with a blank, not a zero.
  EXPECT_EQ(rows[1], "       DATA.BMD           1234      6- 5-1995   9: 7");
  EXPECT_EQ(rows[1].size(), 52u);
  EXPECT_EQ(rows[2], "      Notes.Bmd              0     12-31-2024  23:59");
  EXPECT_EQ(rows[3], "2 File(s) using 1234 bytes");
}

// A name on the disk may hold any byte but "/": its control bytes are listed visibly, and none
// rings, moves the cursor or breaks the line.
TEST_F(Files, ControlBytesInANameAreListedVisibly) {
  WriteBytes("a\a\b\r\nb\x1b[2J.BMD", "xy");
  hl::Start();
  Dir(".BMD");
  const auto rows = Rows();
  ASSERT_EQ(rows.size(), 4u) << hl::Dump();
  EXPECT_EQ(rows[1].substr(0, 44), "a\\x07\\x08\\x0d\\x0ab\\x1b[2J.BMD              2");
  EXPECT_EQ(rows[2], "1 File(s) using 2 bytes");
  EXPECT_EQ(hl::Bells(), 0);
}

TEST_F(Files, TheListingPausesAfterEveryTwentyThirdEntryWhenMoreFollow) {
  struct Case {
    int files;
    std::size_t pauses;
    const char* total;
    std::size_t after;  // entries below the last pause
  } cases[] = {
      {23, 0, "23 File(s) using 276 bytes", 0},   {24, 1, "24 File(s) using 300 bytes", 1},
      {46, 1, "46 File(s) using 1081 bytes", 23}, {47, 2, "47 File(s) using 1128 bytes", 1},
      {0, 0, "0 File(s) using 0 bytes", 0},
  };
  for (const auto& c : cases) {
    ClearDir();
    MakeFiles(c.files);
    hl::Start();
    // One key a second; a pause with no key left would end the input.
    hl::KeysAt(1000, "a");
    hl::KeysAt(2000, "b");
    hl::KeysAt(3000, "c");
    Dir(".BMD");
    // A pause also swallows keys that are already waiting, so the keys come a second apart to make
    // each pause use up just one. The number missing is then the number of pauses.
    EXPECT_EQ(hl::KeysLeft(), 3 - c.pauses) << c.files;
    const auto rows = Rows();
    ASSERT_GE(rows.size(), 3u);
    EXPECT_EQ(rows[rows.size() - 2], c.total) << hl::Dump();
    // The last pause stands after a full page, with the rest of the entries below it (when it
    // is still on the screen).
    if (c.pauses > 0 && rows.size() >= c.after + 4) {
      // Counted from the bottom: two rows of totals, then the entries after the pause, then the
      // pause itself. With 46 files the 23 entries and two totals push the pause off the screen,
      // so that case is skipped here.
      EXPECT_EQ(rows.at(rows.size() - 3 - c.after), kPause) << hl::Dump();
      EXPECT_NE(rows.at(rows.size() - 4 - c.after).find(".BMD"), std::string::npos) << hl::Dump();
    }
  }
}

TEST_F(Files, EscapeStopsThePrintingButNotTheCounting) {
  MakeFiles(30);
  hl::Start();
  hl::KeysAt(1000, std::string(1, key::Esc));
  Dir(".BMD");
  EXPECT_EQ(hl::KeysLeft(), 0u);
  // The key that ended the pause stays in the global ch, where 27 is Escape.
  EXPECT_EQ(ch, 27);
  const auto rows = Rows();
  // 1 heading + 23 entries + the pause + 2 totals, and the cursor's row: three rows scrolled off.
  ASSERT_EQ(rows.size(), 24u) << hl::Dump();
  EXPECT_EQ(rows[21], kPause);
  // The seven entries not printed are still in the total: 30 files and 465 bytes.
  EXPECT_EQ(rows[22], "30 File(s) using 465 bytes");
  EXPECT_NE(rows[20].find(".BMD"), std::string::npos);
  EXPECT_NE(rows[23].find(" bytes remaining out of "), std::string::npos);
}

TEST_F(Files, AnyKeyAtThePauseGoesOnAndLeavesNoKeyBehind) {
  struct Case {
    std::string keys;
    char ch;
  } cases[] = {
      {key::Down, 0},  // both codes of an extended key are taken
      {"xyz", 'x'},    // and so is what was typed ahead
      {"\r", 13},
  };
  for (const auto& c : cases) {
    ClearDir();
    MakeFiles(24);
    hl::Start();
    // All bytes arrive at the same moment, unlike the spaced keys of the paging test, so one pause
    // has to take them all. ch keeps the first, which is 0 for an extended key.
    hl::KeysAt(1000, c.keys);
    Dir(".BMD");
    EXPECT_EQ(hl::KeysLeft(), 0u);
    EXPECT_EQ(ch, c.ch);
    const auto rows = Rows();
    // The 24th entry, printed below the pause, shows that the listing went on.
    EXPECT_EQ(rows[rows.size() - 3].find(".BMD") != std::string::npos, true) << hl::Dump();
    EXPECT_EQ(rows[rows.size() - 4], kPause) << hl::Dump();
    EXPECT_EQ(rows[rows.size() - 2], "24 File(s) using 300 bytes");
  }
}

const std::string kLoadPrompt =
    "Enter the filename without extension:  (\"?\" for list or \"0\" to cancel) ";

// Cancelling gives back a bare "0" without the extension, so a caller has to test for it before
// using the name. A missing file or a "?" leads to another prompt.
TEST_F(Files, FileLoadAsksUntilAFileExistsOrTheUserCancels) {
  WriteBytes("DATA.BMD", "");
  WriteBytes("lower.bmd", "");
  WriteBytes("plain", "");
  ASSERT_EQ(mkdir("folder.BMD", 0700), 0);
  struct Case {
    std::string keys;
    std::string f;
    int not_found;
    int listings;
  } cases[] = {
      {"DATA\r", "DATA.BMD", 0, 0},
      {"0\r", "0", 0, 0},
      {"?\r0\r", "0", 0, 1},
      {"?\r?\rDATA\r", "DATA.BMD", 0, 2},
      {"DATA.BMD\rDATA\r", "DATA.BMD", 1, 0},  // the extension is always added
      {"folder\rplain\r0\r", "0", 2, 0},       // a folder does not count, nor another extension
      {"LOWER\r", "LOWER.BMD", 0, 0},          // found in any case, returned as typed
      {"./sub/../data\r", "./sub/../data.BMD", 0, 0},
      {" DATA\rx\r0\r", "0", 2, 0},  // typed text is not trimmed
  };
  for (const auto& c : cases) {
    hl::Start();
    hl::Keys(c.keys);
    // A value no case expects, so a call that left f alone would fail.
    std::string f = "unchanged";
    FileLoad(f, ".BMD");
    EXPECT_EQ(f, c.f) << c.keys;
    const std::string screen = hl::Dump();
    EXPECT_EQ(Count(screen, "File Not Found!  Try Again!"), c.not_found) << screen;
    // Counting on the screen works because these short dialogs do not scroll; longer key scripts
    // could push a heading out of sight.
    EXPECT_EQ(Count(screen, "Directory of "), c.listings) << screen;
    EXPECT_EQ(hl::KeysLeft(), 0u) << c.keys;
  }
}

TEST_F(Files, FileLoadShowsItsTextsInOrder) {
  WriteBytes("DATA.BMD", "");
  hl::Start();
  hl::Keys("x\r?\r0\r");
  std::string f;
  FileLoad(f, ".BMD");
  const auto rows = Rows();
  ASSERT_EQ(rows.size(), 8u) << hl::Dump();
  EXPECT_EQ(rows[0], kLoadPrompt + "x");
  EXPECT_EQ(rows[1], "File Not Found!  Try Again!");
  EXPECT_EQ(rows[2], kLoadPrompt + "?");
  EXPECT_EQ(rows[3].rfind("Directory of ", 0), 0u);
  // An eight-letter name set right in 15 columns starts at index 7.
  EXPECT_EQ(rows[4].find("DATA.BMD"), 7u);
  EXPECT_EQ(rows[5], "1 File(s) using 0 bytes");
  // Row 6, skipped here, holds the disk space figures, which differ from one machine to another.
  EXPECT_EQ(rows[7], kLoadPrompt + "0");
}

// Only the first letter of an answer counts, in either case, so "yes" replaces. Anything else,
// even an empty line, brings the reminder and the question again: "x", "" and "yes" make three
// questions and two reminders. An N goes back to the name prompt. A lone "?" is refused only when
// no extension is added, as ".BMD" turns it into "?.BMD".
TEST_F(Files, FileSaveConfirmsTheReplacementOfAnExistingFile) {
  WriteBytes("data.BMD", "");
  WriteBytes("name.txt", "");
  const std::string replace = "File exists!  Replace? (Y/N)";  // Dump cuts trailing blanks
  const std::string again = "Answer a Y or N please!";
  const std::string bad =
      "That wouldn't be a good filename in this case!  Use a different name please!";
  struct Case {
    std::string fe;
    std::string keys;
    std::string f;
    int prompts;
    int replaces;
    int agains;
    int bads;
  } cases[] = {
      {".BMD", "new\r", "new.BMD", 1, 0, 0, 0},
      {".BMD", "data\ry\r", "data.BMD", 1, 1, 0, 0},
      {".BMD", "DATA\rY\r", "DATA.BMD", 1, 1, 0, 0},  // found in any case
      {".BMD", "data\rn\rnew\r", "new.BMD", 2, 1, 0, 0},
      {".BMD", "data\rx\r\ryes\r", "data.BMD", 1, 3, 2, 0},
      {".BMD", "?\r", "?.BMD", 1, 0, 0, 0},
      {"", "?\rnew.txt\r", "new.txt", 2, 0, 0, 1},
      {"", "?\r?\rname.txt\rN\rother\r", "other", 4, 1, 0, 2},
  };
  for (const auto& c : cases) {
    hl::Start();
    hl::Keys(c.keys);
    std::string f;
    FileSave(f, c.fe, "Enter the full filename:  ");
    EXPECT_EQ(f, c.f) << c.keys;
    const std::string screen = hl::Dump();
    EXPECT_EQ(Count(screen, replace), c.replaces) << screen;
    EXPECT_EQ(Count(screen, again), c.agains) << screen;
    EXPECT_EQ(Count(screen, bad), c.bads) << screen;
    // The prompt is the caller's own text, shown once per name asked for; the last case needs
    // four, after two refusals and one N.
    EXPECT_EQ(Count(screen, "Enter the full filename:  "), c.prompts) << screen;
    EXPECT_EQ(hl::KeysLeft(), 0u) << c.keys;
  }
  hl::Start();
  hl::Keys("data\ry\r");
  std::string f;
  FileSave(f, ".BMD", "Enter the filename without extension:  ");
  // The added extension is not echoed: the row ends with what was typed, though f becomes
  // "data.BMD".
  EXPECT_EQ(Trim(hl::Row(1)), "Enter the filename without extension:  data");
  EXPECT_EQ(Trim(hl::Row(2)), "File exists!  Replace? (Y/N) y");
  EXPECT_EQ(hl::CursorY(), 3);
}

}  // namespace
