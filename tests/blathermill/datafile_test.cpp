// The ".BMD" data file: its bytes, the reading rules, and saving and loading through the dialogs.
#include <functional>
#include <stdexcept>
#include <tuple>

#include "mill_test.h"

using namespace blathermill;
using namespace mill_test;

namespace {

// A state with something in every list: plain, empty, full-length, cp437 and LF-holding entries.
void Fill(State& g) {
  // These entries are written straight into the tables, past the editors, so the limits and counts
  // those apply play no part here.
  g.is[kSubjects][1] = "Tom";
  g.is[kSubjects][100] = std::string(100, 'x');
  // An empty text is a used entry, not a free one, so verbs 50 and 51 both count.
  g.is[kVerbs][50] = "";
  g.is[kVerbs][51] = "sings\nloudly";
  g.is[kReasons1][7] = "because (s) said so";
  g.is[kReasons2][2] = ", \x82t\xe9";
  g.is[kReasons3][99] = "-- \x1b\t\xff";
  g.sc[1] = std::string(255, 's');
  g.sc[50] = "";
  // Writing to the tables leaves the counters alone. After this they stand at 2 subjects, 2 verbs,
  // 1 reason in each set and 2 side comments.
  g.Recount();
}

// The data file of the lists that Fill makes, line by line.
std::string FilledFile() {
  return FreeFile({{1, "Tom"},
                   {100, std::string(100, 'x')},
                   {150, ""},
                   {151, "sings\nloudly"},
                   {207, "because (s) said so"},
                   {302, ", \x82t\xe9"},
                   {499, "-- \x1b\t\xff"},
                   {501, std::string(255, 's')},
                   {550, ""}});
}

// The test builds define NDEBUG, as a release build does: the stop must not depend on asserts.
TEST(Lists, AnIndexOutsideTheListsStopsTheProgram) {
  State g;
  // All the closures work on the same g, so the checks after the loop cover what any of them may
  // have changed.
  const struct {
    std::function<void()> touch;
    const char* what;
  } cases[] = {
      {[&] { g.is[0][1] = "x"; }, "table index 0 outside 1..5"},
      {[&] { g.is[6][1] = "x"; }, "table index 6 outside 1..5"},
      {[&] { g.is[kVerbs][101] = "x"; }, "table index 101 outside 1..100"},
      {[&] { g.sc[51] = "x"; }, "table index 51 outside 1..50"},
      {[&] { ++g.Count(0); }, "table index 0 outside 1..5"},
      {[&] { ++g.Count(6); }, "table index 6 outside 1..5"},
  };
  for (const auto& c : cases) {
    try {
      c.touch();
      // Reached only when the access returned normally. The failure is not fatal, so the remaining
      // cases still run.
      ADD_FAILURE() << "no stop for " << c.what;
    } catch (const std::out_of_range& e) {
      EXPECT_STREQ(e.what(), c.what);
    }
  }
  // A stray write that landed in another entry would show here as a line that is not free; the
  // counters are not part of the file and are compared separately below.
  EXPECT_EQ(FormatData(g.is, g.sc), FreeFile()) << "nothing beside the lists was touched";
  EXPECT_EQ(std::make_tuple(g.s, g.v, g.r, g.r2, g.r3, g.nsc), std::make_tuple(0, 0, 0, 0, 0, 0));
}

TEST(DataFile, AFreshStateIs550FreeLines) {
  State g;
  const std::string bytes = FormatData(g.is, g.sc);
  EXPECT_EQ(bytes, FreeFile());
  // Five lists of 100 and 50 side comments make 550 lines. A free line is one byte plus CR and LF,
  // so 1650 bytes in all.
  EXPECT_EQ(bytes.size(), 550u * 3);
}

TEST(DataFile, WrittenTablesReadBackTheSame) {
  State g;
  Fill(g);
  const std::string bytes = FormatData(g.is, g.sc);
  EXPECT_EQ(bytes, FilledFile());
  bool crlf = false;
  const auto lines = CrLfLines(bytes, crlf);
  ASSERT_TRUE(crlf);
  // The LF inside verb 51 must not count as a line end, or there would be 551 lines.
  ASSERT_EQ(lines.size(), 550u);
  EXPECT_EQ(lines[0], "Tom");
  EXPECT_EQ(lines[1], kFreeSlot);
  // The vector counts from 0, so list 2 starts at index 100 and its entry 50 is at 149.
  EXPECT_EQ(lines[100 + 49], "");            // verb 50, used and empty
  EXPECT_EQ(lines[300 + 1], ", \x82t\xe9");  // reason set 2, entry 2: bytes as typed
  EXPECT_EQ(lines[500], std::string(255, 's'));

  State h;
  ParseData(bytes, h.is, h.sc);
  // ParseData is given only the two tables, so the counters have to be rebuilt before they can be
  // compared.
  h.Recount();
  EXPECT_TRUE(h.is == g.is);
  EXPECT_TRUE(h.sc == g.sc);
  EXPECT_EQ((std::array{h.s, h.v, h.r, h.r2, h.r3, h.nsc}),
            (std::array<int16_t, 6>{2, 2, 1, 1, 1, 2}));
}

TEST(DataFile, ReadingRules) {
  // Two different halves show where a cut falls: the first 100 characters are 60 of a and 40 of b.
  const std::string long120 = std::string(60, 'a') + std::string(60, 'b');
  std::string tenLines;
  // Only 10 of the 550 lines are there. The entries without a line come back empty but used, not
  // free, which is why the case expects full counts of 100 and 50.
  for (int n = 1; n <= 10; ++n) tenLines += "L" + std::to_string(n) + "\r\n";
  std::string ctrlZ;
  for (int n = 1; n <= 4; ++n) ctrlZ += "s" + std::to_string(n) + "\r\n";
  // The literal is split after \x1a because c and d are hex digits too and would otherwise be read
  // as part of the escape.
  ctrlZ +=
      "ab\x1a"
      "cd\r\n";
  // With the five lines above this makes 550, so the file is not short. Entry 6 still comes back
  // empty instead of free, because reading ends at the Ctrl-Z and nothing after it counts.
  ctrlZ += FreeFile().substr(0, 545 * 3);

  // The line end cases differ on purpose: a lone LF stays in the text, while a lone CR ends the
  // line, so "a\rb\r\n" fills two entries. Both replace the first two free lines of the file,
  // hence the substr(2 * 3). Over-long text is cut at 100 characters in a list and at 255 in a
  // side comment.
  struct Case {
    const char* name;
    std::string bytes;
    std::map<std::pair<int, int>, std::string> entries;  // (list, entry) -> text; list 6 = sides
    // In the order subjects, verbs, the three reason sets, side comments.
    std::array<int16_t, 6> counts;
  } cases[] = {
      {"ten lines",
       tenLines,
       {{{1, 1}, "L1"}, {{1, 10}, "L10"}, {{1, 11}, ""}, {{2, 1}, ""}, {{6, 50}, ""}},
       {100, 100, 100, 100, 100, 50}},
      {"ctrl-z in line 5",
       ctrlZ,
       {{{1, 4}, "s4"}, {{1, 5}, "ab"}, {{1, 6}, ""}, {{5, 100}, ""}, {{6, 1}, ""}},
       {100, 100, 100, 100, 100, 50}},
      {"120 characters in a list",
       FreeFile({{3, long120}, {4, "next"}}),
       {{{1, 3}, long120.substr(0, 100)}, {{1, 4}, "next"}, {{1, 5}, kFreeSlot}},
       {2, 0, 0, 0, 0, 0}},
      {"120 characters in a side comment",
       FreeFile({{520, long120}, {521, "after"}}),
       {{{6, 20}, long120}, {{6, 21}, "after"}},
       {0, 0, 0, 0, 0, 2}},
      {"300 characters in a side comment",
       FreeFile({{550, std::string(300, 'q')}}),
       {{{6, 50}, std::string(255, 'q')}},
       {0, 0, 0, 0, 0, 1}},
      {"lines past 550",
       FreeFile() + "extra\r\nmore\r\n",
       {{{1, 1}, kFreeSlot}, {{6, 50}, kFreeSlot}},
       {0, 0, 0, 0, 0, 0}},
      {"LF without CR",
       "a\nb\r\nc\n\r\n" + FreeFile().substr(2 * 3),
       {{{1, 1}, "a\nb"}, {{1, 2}, "c\n"}, {{1, 3}, kFreeSlot}},
       {2, 0, 0, 0, 0, 0}},
      {"CR without LF",
       "a\rb\r\n" + FreeFile().substr(2 * 3),
       {{{1, 1}, "a"}, {{1, 2}, "b"}, {{1, 3}, kFreeSlot}},
       {2, 0, 0, 0, 0, 0}},
      {"only byte 0, byte 0 with more, and empty",
       FreeFile({{101, std::string("\0x", 2)}, {102, ""}, {103, std::string(1, '\0')}}),
       {{{2, 1}, std::string("\0x", 2)}, {{2, 2}, ""}, {{2, 3}, kFreeSlot}},
       {0, 2, 0, 0, 0, 0}},
      {"empty file", "", {{{1, 1}, ""}, {{6, 50}, ""}}, {100, 100, 100, 100, 100, 50}},
  };
  for (const auto& c : cases) {
    State g;
    g.is[kVerbs][9] = "stale";  // nothing of the previous tables survives
    ParseData(c.bytes, g.is, g.sc);
    g.Recount();
    // Only the entries a case names are compared; the counts below catch others that wrongly
    // became used or free.
    for (const auto& [at, text] : c.entries) {
      const auto& [list, entry] = at;
      const std::string& got = list == 6 ? g.sc[entry] : g.is[list][entry];
      EXPECT_EQ(got, text) << c.name << ": list " << list << " entry " << entry;
    }
    EXPECT_EQ((std::array{g.s, g.v, g.r, g.r2, g.r3, g.nsc}), c.counts) << c.name;
  }
}

// Saving and loading through the dialogs, on real files.
class DataFileOnDisk : public testing::Test {
 protected:
  // Start empties both the screen and the waiting keys, so tests that run several rounds call it
  // again before each one.
  void SetUp() override { hl::Start(); }
  TempDir dir;
};

TEST_F(DataFileOnDisk, SaveThenLoadGivesBackTheSameEntriesAndBytes) {
  State g;
  Fill(g);
  g.modify = true;
  // Choice 9 would save under the current name, but fn is still empty, so the name is asked for
  // and read from the keys below.
  g.m = 9;
  const std::string name = dir / "lists";
  // The name is typed without its extension; the save adds ".BMD".
  hl::Keys(name + "\r");
  ASSERT_TRUE(SaveData(g));
  EXPECT_EQ(g.fn, name + ".BMD");
  EXPECT_FALSE(g.modify);
  EXPECT_EQ(ReadBytes(g.fn), FilledFile());
  EXPECT_EQ(Count(hl::Dump(), "SAVING DATA!"), 1) << hl::Dump();
  EXPECT_EQ(hl::CursorY(), LastRowStarting("SAVING DATA!") + 1);

  State h;
  // The loaded file has entry 5 free, so the comparison of whole tables fails if this text
  // survives.
  h.is[kSubjects][5] = "leftover";
  h.s = 1;
  // Still flagged unsaved after an earlier load over changes, but the lists are that file's: there
  // is nothing to keep before they are replaced.
  h.modify = true;
  h.on_disk = FormatData(h.is, h.sc);
  hl::Start();
  // Just the name is waiting. A further question, such as one about unsaved changes, would find no
  // key to answer it.
  hl::Keys(name + "\r");
  LoadData(h);
  EXPECT_EQ(h.fn, name + ".BMD");
  EXPECT_TRUE(h.is == g.is);
  EXPECT_TRUE(h.sc == g.sc);
  EXPECT_EQ((std::array{h.s, h.v, h.r, h.r2, h.r3, h.nsc}),
            (std::array{g.s, g.v, g.r, g.r2, g.r3, g.nsc}));
  EXPECT_TRUE(h.modify) << "loading does not touch the unsaved-changes flag";
  EXPECT_EQ(Count(hl::Dump(), "LOADING DATA!"), 1) << hl::Dump();
  EXPECT_EQ(hl::CursorY(), LastRowStarting("LOADING DATA!") + 1);
  EXPECT_FALSE(h.out.IsOpen());
}

// The name is asked for when there is none yet, or when the choice is 8 even though there is one.
// Choices 9, 11 and 12 write straight to the current file.
TEST_F(DataFileOnDisk, WhenSavingAsksForAName) {
  const std::string old = dir / "OLD.BMD";
  WriteBytes(old, "old\r\n");
  struct Case {
    int16_t m;
    std::string fn;
    bool asks;
  } cases[] = {{9, "", true}, {9, old, false}, {11, old, false}, {12, old, false}, {8, old, true}};
  for (const auto& c : cases) {
    hl::Start();
    State g;
    g.fn = c.fn;
    g.m = c.m;
    g.is[kSubjects][1] = "x";
    // Queued in every case. Where no question is asked the keys stay unread, and the name's length
    // plus 1 for the Enter is what KeysLeft must report.
    hl::Keys(dir / "NEW\r");
    ASSERT_TRUE(SaveData(g));
    EXPECT_EQ(Count(hl::Dump(), "Enter the filename without extension:  "), c.asks ? 1 : 0) << c.m;
    EXPECT_EQ(hl::KeysLeft(), c.asks ? 0u : (dir / "NEW").size() + 1) << c.m;
    EXPECT_EQ(g.fn, c.asks ? dir / "NEW.BMD" : old);
    // Entry 1 is "x", so the first three bytes tell the new file from the "old" one it may have
    // replaced.
    EXPECT_EQ(ReadBytes(g.fn).substr(0, 3), "x\r\n");
    // Removes whichever file was written and puts the old one back, so that each case begins with
    // the same folder.
    fs::remove(g.fn);
    WriteBytes(old, "old\r\n");
  }
}

TEST_F(DataFileOnDisk, ACancelledLoadForgetsTheNameAndKeepsTheTables) {
  State g;
  Fill(g);
  g.fn = dir / "KEEP.BMD";
  // Answering 0 to the name question cancels. The name is dropped at that point, while tables and
  // counters stay as Fill left them.
  hl::Keys("0\r");
  LoadData(g);
  EXPECT_EQ(g.fn, "");
  EXPECT_EQ(g.is[kSubjects][1], "Tom");
  EXPECT_EQ(g.s, 2);
}

TEST_F(DataFileOnDisk, ASaveThatCannotCreateItsFileChangesNothing) {
  State g;
  g.is[kSubjects][1] = "precious";
  g.s = 1;
  g.modify = true;
  // Choice 8 asks for a name although fn is set, so the failing name and the current one differ
  // and it shows which of them is kept.
  g.m = 8;
  g.fn = dir / "OLD.BMD";
  hl::Keys(dir / "missing/NEW\r");
  // This key is for the pause after the failure message, not for the name; KeysLeft being 0 below
  // proves that the pause took it.
  hl::KeysAfter(1000, "k");
  EXPECT_FALSE(SaveData(g));
  EXPECT_TRUE(g.modify);
  EXPECT_EQ(g.fn, dir / "OLD.BMD");
  const std::string screen = hl::Dump();
  EXPECT_EQ(Count(screen, "SAVING DATA!"), 0) << screen;
  EXPECT_EQ(Count(screen, "Could not save " + dir / "missing/NEW.BMD:  "), 1) << screen;
  EXPECT_EQ(Count(screen, "Press any key to continue"), 1) << screen;
  EXPECT_EQ(hl::KeysLeft(), 0u) << "the failure waits for a key";
  EXPECT_FALSE(fs::exists(dir / "missing"));
}

TEST_F(DataFileOnDisk, ASaveThatRunsOutOfSpaceKeepsTheOldFile) {
  const std::string name = dir / "FULL.BMD";
  const std::string old = FreeFile({{1, "old subject"}});
  WriteBytes(name, old);
  State g;
  // Each subject line takes 102 bytes, so the new file needs 100 * 102 + 450 * 3 = 11550 bytes and
  // cannot fit in the 4096 allowed. The old file, 1660 bytes, is written before the limit is set.
  for (int e = 1; e <= kEntries; ++e) g.is[kSubjects][e] = std::string(100, 'n');
  g.Recount();
  g.modify = true;
  g.fn = name;
  g.m = 9;
  hl::KeysAfter(1000, "k");

  // Files of this process may not grow past 4 kB while the save runs.
  bool saved;
  {
    // The limit holds for this block only, so the checks afterwards run without it.
    support::SizeLimit limit(4096);
    saved = SaveData(g);
  }

  EXPECT_FALSE(saved);
  EXPECT_TRUE(g.modify);
  EXPECT_EQ(g.fn, name);
  // The old bytes can only survive if the save does not write over the file before the new
  // contents are complete.
  EXPECT_EQ(ReadBytes(name), old);
  EXPECT_EQ(Count(hl::Dump(), "Could not save " + name + ":  "), 1) << hl::Dump();
  for (const auto& e : fs::directory_iterator(fs::path(name).parent_path()))
    EXPECT_EQ(e.path().filename(), "FULL.BMD") << "no temporary file is left behind";
}

TEST_F(DataFileOnDisk, ALoadThatCannotReadItsFileKeepsTheTablesAndTheName) {
  // A file that opens like any other but fails when read.
  fs::create_symlink("/proc/self/mem", dir / "BAD.BMD");
  State g;
  Fill(g);
  g.fn = dir / "CURRENT.BMD";
  // The link leads to the process's own memory, where a read from offset 0 fails because nothing
  // is mapped there. The failure thus comes after a good open, and unlike a cancelled load it must
  // leave the current name alone.
  hl::Keys(dir / "BAD\r");
  hl::KeysAfter(1000, "k");
  LoadData(g);
  EXPECT_EQ(g.fn, dir / "CURRENT.BMD");
  EXPECT_EQ(g.is[kSubjects][1], "Tom");
  EXPECT_EQ(g.s, 2);
  EXPECT_EQ(Count(hl::Dump(), "Could not load " + dir / "BAD.BMD:  "), 1) << hl::Dump();
  EXPECT_FALSE(g.out.IsOpen());
}

}  // namespace

namespace {

TEST(DataFile, TheSampleFileFillsEveryList) {
  const auto path = fs::path(TITSCR_TEST_DATA_DIR) / "SAMPLE.BMD";
  const std::string bytes = ReadBytes(path.string());
  bool crlf = false;
  // A short file would be filled up with empty used entries when read, which would make the counts
  // below meaningless.
  ASSERT_EQ(CrLfLines(bytes, crlf).size(), 550u) << path;
  EXPECT_TRUE(crlf);
  State g;
  ParseData(bytes, g.is, g.sc);
  g.Recount();
  for (int l = 1; l <= kLists; ++l) EXPECT_GT(g.Count(l), 0) << "list " << l;
  EXPECT_GT(g.nsc, 0);
  // Holds only if the sample has no text over the length limits and no lone CR, since reading
  // would change those.
  EXPECT_EQ(FormatData(g.is, g.sc), bytes) << "loads and saves unchanged";
  int marker = 0, comma = 0, dashes = 0;
  for (int l = kReasons1; l <= kReasons3; ++l)
    for (int e = 1; e <= kEntries; ++e) {
      const std::string& t = g.is[l][e];
      // Each comparison adds 0 or 1. The "(s)" may stand anywhere in a reason, but the comma and
      // the dashes count only at its start.
      marker += t.find("(s)") != std::string::npos;
      comma += t.starts_with(",");
      dashes += t.starts_with("--");
    }
  // Guards the sample itself: it must keep at least one reason of each of these forms.
  EXPECT_GT(marker, 0);
  EXPECT_GT(comma, 0);
  EXPECT_GT(dashes, 0);
}

}  // namespace
