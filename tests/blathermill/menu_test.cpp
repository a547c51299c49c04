// The main routine: the title, the menu and its replies, the pace question, saving on the way out,
// the backup entry and quitting.
#include "menu.h"

#include "mill_test.h"

using namespace blathermill;
using namespace mill_test;

namespace {

// Scripts whole runs of the program against the headless screen, then checks what is left: the
// exit code, the text on the last screen, the State and the files written. Keys are queued before
// the run starts, and a script that runs out while the program still waits ends the run with
// kAbandoned, so that code is the expected result wherever a test stops at a question. The screen
// stays readable after the run, which is why rows and cursor are checked after it returns. Tests
// that need files work in temporary folders.
constexpr uint64_t kAfterTitle = 1000;  // keys typed once the title screen has gone

// Runs the whole program: a key ends the title screen, then `keys` are typed at the menu.
int RunMenu(State& g, const std::string& keys) {
  // Start comes first, so each run begins with its own script and screen, also when a test loops
  // over cases.
  hl::Start();
  hl::Keys(" ");
  if (!keys.empty()) hl::KeysAt(kAfterTitle, keys);
  return hl::RunProgram([&] { Menu(g); });
}

// The keys that add subject 77 from the menu.
const std::string kAddSubject = "1\r77\rTom\r0\r";

constexpr int kAbandoned = 129;  // the script ran out: the program was still asking

// Element 0 is screen row 1: the heading, a blank row, then the entries, so entry n stands on row
// n + 2 of a fresh menu and "14-   Quit" on row 16.
const char* const kMenuLines[] = {
    "Choose one of the following:",
    "",
    "1-    Change, Delete, or Enter Subjects",
    "2-    Change, Delete, or Enter Verbs",
    "3-    Change, Delete, or Enter Reasons Set #1",
    "4-    Change, Delete, or Enter Reasons Set #2",
    "5-    Change, Delete, or Enter Reasons Set #3",
    "6-    Change, Delete, or Enter Side Comments",
    "7-    Start Sentences",
    "8-    Save Data with a different filename",
    "9-    Save Data",
    "10-   Load Data",
    "11-   Save and Exit",
    "12-   Backup Data",
    "13-   Screen Saver",
    "14-   Quit",
};

TEST(Menu, TheTitleScreenNamesTheProgram) {
  State g;
  hl::Start();
  // No key is queued here, so the title stays up until the idle limit ends the run and its rows
  // can be read.
  hl::SetIdleLimit(3000);
  EXPECT_EQ(hl::RunProgram([&] { Menu(g); }), kAbandoned);
  EXPECT_EQ(hl::Text(35, 3, 11), "Blathermill");
  const std::string credit = std::string("Written by ") + kCredit;
  // The credit is centred on column 40: its start moves left by half its length, whatever kCredit
  // holds.
  EXPECT_EQ(hl::Text(40 - static_cast<int>(credit.size()) / 2, 5, static_cast<int>(credit.size())),
            credit);
  EXPECT_EQ(hl::Text(35, 10, 11), "Version 1.1");
  // Where to begin, with the sample's name as the load takes it.
  EXPECT_EQ(Trim(hl::Text(15, 13, 65)),
            "To begin, choose 10 (Load Data) and type a data file's name,");
  const std::string sample = SampleFile();
  ASSERT_TRUE(sample.ends_with("/SAMPLE.BMD")) << sample;
  // A sample too deep in the folders to fit the title's line is pointed at, not cut.
  const std::string such = "such as the sample: " + sample.substr(0, sample.size() - 4);
  // The load takes names without extension, so the last 4 characters, ".BMD", are dropped. The
  // lead-in takes 20 characters, which leaves a path of up to 44 before the 64 limit brings the
  // shorter text.
  EXPECT_EQ(Trim(hl::Text(15, 15, 65)),
            such.size() <= 64 ? such : "such as the sample that --help names.");
}

TEST(Menu, StartsWithEmptyListsAndTheFourteenEntries) {
  State g;
  // The State is filled with leftovers first, to show that Menu itself empties the lists, the
  // count, the file name and the change flag.
  g.is[kSubjects][1] = "left over";
  g.s = 1;
  g.fn = "OLD.BMD";
  g.modify = true;
  EXPECT_EQ(RunMenu(g, ""), kAbandoned);
  for (int y = 1; y <= 16; ++y) EXPECT_EQ(Trim(hl::Row(y)), kMenuLines[y - 1]) << y;
  EXPECT_EQ(Trim(hl::Row(17)), "");
  EXPECT_EQ(hl::Row(18).substr(0, 15), "Your Choice:   ");
  // The prompt is 12 characters and two blanks, so typing starts in column 15.
  EXPECT_EQ(hl::CursorX(), 15);
  EXPECT_TRUE(IsFree(g.is[kSubjects][1]));
  EXPECT_EQ(g.s, 0);
  EXPECT_EQ(g.fn, "");
  EXPECT_FALSE(g.modify);
}

// Started with a data file, the menu begins with its lists loaded, as entry 10 loads them; one
// that cannot be read says why as a load does, and the lists stay empty.
TEST(Menu, StartedWithADataFileBeginsWithItsLists) {
  support::CurrentScratchFolder dir;
  dir.Write("MINE.BMD", FreeFile({{1, "Ann"}, {101, "sings"}}));
  State g;
  hl::Start();
  hl::Keys(" ");
  EXPECT_EQ(hl::RunProgram([&] { Menu(g, "MINE.BMD"); }), kAbandoned);
  EXPECT_EQ(Trim(hl::Row(17)), "File Loaded:  MINE.BMD") << hl::Dump();
  EXPECT_EQ(g.is[kSubjects][1], "Ann");
  EXPECT_EQ(g.s, 1);
  EXPECT_EQ(g.v, 1);
  EXPECT_FALSE(g.modify);

  // A folder bearing the data file's name exists but cannot be read as a file, which gives a
  // failure with a reason of its own.
  fs::create_directory(dir / "DIR.BMD");
  State h;
  hl::Start();
  hl::Keys(" ");  // the script ends at the pause that lets the line be read
  EXPECT_EQ(hl::RunProgram([&] { Menu(h, "DIR.BMD"); }), kAbandoned);
  EXPECT_NE(hl::Dump().find("Could not load DIR.BMD:  Is a directory"), std::string::npos)
      << hl::Dump();
  EXPECT_EQ(h.fn, "");
  EXPECT_EQ(h.s, 0);
}

TEST(Menu, AWrongChoiceShowsTheMenuAgainUnderTheMessage) {
  for (const char* reply : {"0", "15", "-3", "seven"}) {
    State g;
    EXPECT_EQ(RunMenu(g, std::string(reply) + "\r"), kAbandoned) << reply;
    // The search runs from the bottom row up because the second menu scrolls the screen, so the
    // message has no fixed row. The 16 menu lines follow it, which puts the last one at y + 16.
    const int y = LastRowStarting("Invalid Number!");
    ASSERT_GT(y, 1) << reply << "\n" << hl::Dump();
    EXPECT_EQ(Trim(hl::Row(y - 1)), std::string("Your Choice:  ") + reply) << reply;
    EXPECT_EQ(Trim(hl::Row(y + 1)), "Choose one of the following:") << reply;
    EXPECT_EQ(Trim(hl::Row(y + 16)), "14-   Quit") << reply;
  }
}

TEST(Menu, TheDelayMustLieFrom100To10000) {
  State g;
  // 99 and 10001 lie just outside the range. The next test takes both ends, 100 and 10000.
  EXPECT_EQ(RunMenu(g, "7\r99\r10001\rfast\r"), kAbandoned);
  const std::string screen = hl::Dump();
  const int y = LastRowStarting("Delay Time:  1000 = 1 second");
  ASSERT_GT(y, 1) << screen;
  EXPECT_EQ(Trim(hl::Row(y - 1)), "Press any key to stop the sentences") << screen;
  for (const char* reply : {"99", "10001", "fast"}) {
    EXPECT_EQ(Count(screen,
                    std::string("Enter delay time:  (100-10000) ") + reply + "\nInvalid number!\n"),
              1)
        << reply << "\n"
        << screen;
  }
  EXPECT_EQ(Trim(hl::Row(hl::CursorY())), "Enter delay time:  (100-10000)");
}

TEST(Menu, TheSentencesRunAtTheChosenPace) {
  struct Case {
    const char* delay;
    uint64_t stop;  // ms after the reply
    // The first sentence comes at once, then one after each delay. With 100 and a stop at 350 they
    // fall at 0, 100, 200 and 300, so 4; with 10000 and 25000, at 0, 10000 and 20000, so 3. "  250
    // ms" counts as 250: 0, 250 and 500 before 600.
    int sentences;
  } cases[] = {{"100", 350, 4}, {"10000", 25000, 3}, {"  250 ms", 600, 3}};
  for (const auto& c : cases) {
    State g;
    hl::Start();
    hl::Keys(" ");
    hl::KeysAt(kAfterTitle, std::string("7\r") + c.delay + "\rn\r");
    hl::KeysAt(kAfterTitle + c.stop, "x");
    EXPECT_EQ(hl::RunProgram([&] { Menu(g); }), kAbandoned);
    // With every list empty, a sentence is just its full stop.
    for (int y = 1; y <= c.sentences; ++y) EXPECT_EQ(Trim(hl::Row(y)), ".") << c.delay << y;
    EXPECT_EQ(Trim(hl::Row(c.sentences + 1)), "") << c.delay << "\n" << hl::Dump();
    EXPECT_EQ(Trim(hl::Row(25)), "Press a key to return to menu") << c.delay;
  }
}

TEST(Menu, Quitting) {
  struct Case {
    const char* name;
    std::string keys;
    int code;
    const char* shown;  // a text on the last screen
  } cases[] = {
      {"no changes: at once", "14\r", 0, "I hope you enjoyed the program."},
      {"changes: asks", kAddSubject + "14\r", kAbandoned, "Your changes haven't been saved!"},
      {"changes: N brings the menu back", kAddSubject + "14\rn\r", kAbandoned, "14-   Quit"},
      {"changes: Y ends", kAddSubject + "14\ry\r", 0, "Have a nice life."},
  };
  for (const auto& c : cases) {
    State g;
    EXPECT_EQ(RunMenu(g, c.keys), c.code) << c.name;
    EXPECT_EQ(Count(hl::Dump(), c.shown), 1) << c.name << "\n" << hl::Dump();
  }
  State g;
  RunMenu(g, kAddSubject + "14\r");
  EXPECT_EQ(Trim(hl::Row(hl::CursorY())), "Are you sure?  (Y/N)") << hl::Dump();
  // Below the last entry come the file name's row, blank here, and the choice, then the warning.
  EXPECT_EQ(LastRowStarting("Your changes"), LastRowStarting("14-   Quit") + 3);
}

TEST(Menu, TheGoodbye) {
  State g;
  EXPECT_EQ(RunMenu(g, "14\r"), 0);
  EXPECT_EQ(Trim(hl::Row(1)), "I hope you enjoyed the program.");
  EXPECT_EQ(Trim(hl::Row(2)), "Have a nice life.");
  EXPECT_EQ(Trim(hl::Row(3)), "");
}

class MenuOnDisk : public testing::Test {
 protected:
  // Googletest builds a new fixture for each test, so each starts with an empty folder; the cases
  // looped over inside one test share it.
  TempDir dir;
};

TEST_F(MenuOnDisk, SavingClearsTheChangesSoQuittingAsksNothing) {
  State g;
  EXPECT_EQ(RunMenu(g, kAddSubject + "9\r" + dir / "A" + "\r14\r"), 0);
  EXPECT_EQ(ReadBytes(dir / "A.BMD"), FreeFile({{77, "Tom"}}));
  EXPECT_FALSE(g.modify);
}

TEST_F(MenuOnDisk, SaveAndExitAlwaysWrites) {
  // No file yet: it asks for a name.
  State g;
  EXPECT_EQ(RunMenu(g, "11\r" + dir / "B" + "\r"), 0);
  // Each of the 550 lines is a one-byte free marker plus CR LF, 3 bytes.
  EXPECT_EQ(ReadBytes(dir / "B.BMD").size(), 550u * 3);

  // A loaded file: written without a question, changed or not.
  WriteBytes(dir / "C.BMD", "one\r\n");
  State h;
  EXPECT_EQ(RunMenu(h, "10\r" + dir / "C" + "\r11\r"), 0);
  const std::string bytes = ReadBytes(dir / "C.BMD");
  // The file held one line, and the 549 missing ones are written back empty, not as free markers:
  // 5 + 549 * 2 = 1103 bytes, the same as 550 * 2 + 3.
  EXPECT_EQ(bytes.size(), 550u * 2 + 3);
  EXPECT_EQ(bytes.substr(0, 7), "one\r\n\r\n");
}

TEST_F(MenuOnDisk, TheFileNameIsShownOnlyWhileThereIsOne) {
  WriteBytes(dir / "F.BMD", "");
  struct Case {
    const char* name;
    std::string keys;
    bool shown;
  } cases[] = {
      {"at start", "", false},
      {"after a save", "9\r" + dir / "G" + "\r", true},
      {"after a load", "10\r" + dir / "F" + "\r", true},
      {"after a cancelled load", "10\r" + dir / "F" + "\r10\r0\r", false},
      {"after a load that was not found", "10\rnothing\r0\r", false},
  };
  for (const auto& c : cases) {
    State g;
    EXPECT_EQ(RunMenu(g, c.keys), kAbandoned) << c.name;
    const int y = LastRowStarting("File Loaded:  ");
    // LastRowStarting gives 0 when no row matches, and the row checks below need a real row. The
    // cancelled load expects no name even though F was loaded before it.
    if (!c.shown) {
      EXPECT_EQ(y, 0) << c.name << "\n" << hl::Dump();
      continue;
    }
    EXPECT_EQ(y, LastRowStarting("14-   Quit") + 1) << c.name << "\n" << hl::Dump();
    EXPECT_EQ(Trim(hl::Row(y)), "File Loaded:  " + g.fn) << c.name;
    EXPECT_EQ(Trim(hl::Row(y + 2)), "Your Choice:") << c.name;
  }
}

TEST_F(MenuOnDisk, BackupOffersToSaveUnsavedChangesFirst) {
  struct Case {
    const char* name;
    std::string keys;
    bool asked;
    bool saved;
  } cases[] = {
      {"no changes", "12\r", false, false},
      {"changes, not saved", kAddSubject + "12\rn\r", true, false},
      {"changes, saved", kAddSubject + "12\ry\r" + dir / "H" + "\r", true, true},
  };
  for (const auto& c : cases) {
    State g;
    EXPECT_EQ(RunMenu(g, c.keys), kAbandoned) << c.name;
    const std::string screen = hl::Dump();
    EXPECT_EQ(Count(screen, "You've made some changes to the current file!"), c.asked ? 1 : 0)
        << c.name << "\n"
        << screen;
    EXPECT_EQ(Count(screen, "Save?  (Y/N)"), c.asked ? 1 : 0) << c.name;
    // The folder is shared by the cases, so the one that writes H.BMD has to stay last.
    EXPECT_EQ(fs::exists(dir / "H.BMD"), c.saved) << c.name;
    // Answering N keeps the changes marked as unsaved; only a save clears the flag. The backup
    // question follows in every case.
    EXPECT_EQ(g.modify, c.asked && !c.saved) << c.name;
    EXPECT_EQ(Count(screen, "What file, without extension, do you want to backup?"), 1)
        << c.name << "\n"
        << screen;
  }
}

}  // namespace
