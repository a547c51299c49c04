// Faults met through the menu: a save that cannot create its file, a copy file on a full device,
// a data file that is not there or not readable at the open. Each gives one line naming
// the file and the reason, keeps the lists, and the program goes on.
#include <sys/stat.h>

#include <filesystem>

#include "menu.h"
#include "mill_test.h"
#include "support/scratch_folder.h"

using namespace blathermill;
using namespace mill_test;

namespace {

constexpr int kAbandoned = 129;

class MenuFaults : public support::InsideScratchFolder<> {
 protected:
  // Runs the program on `g`: a key ends the title, `keys` go to the menu.
  int Run(const std::string& keys) {
    hl::Start();
    hl::Keys(" ");
    hl::KeysAt(1000, keys);
    return hl::RunProgram([&] { Menu(g); });
  }
  State g;
};

// Adds subject 1 "Tom" from the menu.
const std::string kAddTom = "1\r1\rTom\r0\r";

TEST_F(MenuFaults, ASaveIntoAReadOnlyFolderKeepsTheListsAndTheProgramGoesOn) {
  std::filesystem::create_directory("ro");
  ASSERT_EQ(chmod("ro", 0555), 0);
  int code;
  {
    support::Unprivileged user(dir_);
    // The failed save, a key for its pause, then a save elsewhere, then quit.
    code = Run(kAddTom + "8\rro/DATA\rk" + "8\rDATA\r14\r");
  }
  EXPECT_EQ(code, 0);
  EXPECT_EQ(support::Names("ro"), std::vector<std::string>{});
  Items is;
  SideComments sc;
  ParseData(support::ReadBytes("DATA.BMD"), is, sc);
  EXPECT_EQ(is[kSubjects][1], "Tom");
  EXPECT_EQ(g.fn, "DATA.BMD");
}

// Every way a save from the menu can fail: one line with the file and the reason, then a key; the
// changes stay unsaved, the current file stays current, and quitting still warns.
TEST_F(MenuFaults, AFailedSaveSaysWhyAndKeepsTheChangesUnsaved) {
  std::filesystem::create_directory("ro");
  ASSERT_EQ(chmod("ro", 0555), 0);
  support::WriteBytes("LOADED.BMD", FreeFile({{2, "kept"}}));
  struct Case {
    const char* name;
    std::string keys;  // up to the failure's pause
    std::string line;
    std::string fn;  // the current file before and after
  } cases[] = {
      {"save as into a read-only folder", kAddTom + "8\rro/DATA\r",
       "Could not save ro/DATA.BMD:  Permission denied", ""},
      {"save and exit into a missing folder", kAddTom + "11\rgone/X\r",
       "Could not save gone/X.BMD:  No such file or directory", ""},
      {"save as of a loaded file into a missing folder", "10\rLOADED\r" + kAddTom + "8\rnope/E\r",
       "Could not save nope/E.BMD:  No such file or directory", "LOADED.BMD"},
  };
  for (const auto& c : cases) {
    for (const bool then_quit : {false, true}) {
      g.Clear();
      {
        support::Unprivileged user(dir_);
        EXPECT_EQ(Run(c.keys + (then_quit ? "k14\r" : "")), kAbandoned) << c.name;
      }
      const std::string screen = hl::Dump();
      EXPECT_TRUE(g.modify) << c.name;
      EXPECT_EQ(g.fn, c.fn) << c.name;
      EXPECT_EQ(g.is[kSubjects][1], "Tom") << c.name;
      if (!then_quit) {
        EXPECT_EQ(Count(screen, c.line + "\nPress any key to continue"), 1) << c.name << "\n"
                                                                            << screen;
        EXPECT_EQ(Count(screen, "SAVING DATA!"), 0) << c.name << "\n" << screen;
        EXPECT_EQ(Trim(hl::Row(hl::CursorY())), "Press any key to continue") << c.name;
      } else {
        EXPECT_EQ(Count(screen, "Your changes haven't been saved!"), 1) << c.name << "\n" << screen;
        EXPECT_EQ(Trim(hl::Row(hl::CursorY())), "Are you sure?  (Y/N)") << c.name << "\n" << screen;
        if (!c.fn.empty()) {
          EXPECT_EQ(Count(screen, "File Loaded:  " + c.fn + "\n"), 1) << c.name << "\n" << screen;
        }
      }
    }
  }
  EXPECT_EQ(support::Names("ro"), std::vector<std::string>{});
  EXPECT_EQ(support::ReadBytes("LOADED.BMD"), FreeFile({{2, "kept"}}));
  EXPECT_FALSE(std::filesystem::exists("gone") || std::filesystem::exists("nope"));
}

TEST_F(MenuFaults, ACopyFileOnAFullDeviceStopsTheSentencesWithTheReason) {
  EXPECT_EQ(Run(kAddTom + "7\r100\ry\r/dev/full\r"), kAbandoned);
  const std::string screen = hl::Dump();
  EXPECT_EQ(Count(screen, "Could not write /dev/full:  No space left on device"), 1) << screen;
  EXPECT_EQ(Trim(hl::Row(25)), "Press a key to return to menu") << screen;
  EXPECT_EQ(g.is[kSubjects][1], "Tom");
  EXPECT_TRUE(g.modify);
}

TEST_F(MenuFaults, ADataFileThatCannotBeOpenedKeepsTheListsAndTheName) {
  support::WriteBytes("CURRENT.BMD", FreeFile({{1, "Ann"}}));
  support::WriteBytes("LOCKED.BMD", FreeFile({{1, "secret"}}));
  ASSERT_EQ(chmod("LOCKED.BMD", 0), 0);
  struct Case {
    const char* name;
    std::string typed;
    std::string line;
  } cases[] = {
      {"not readable", "LOCKED", "Could not load LOCKED.BMD:  Permission denied"},
  };
  for (const auto& c : cases) {
    for (const bool key_after : {false, true}) {
      g.Clear();
      {
        support::Unprivileged user(dir_);
        EXPECT_EQ(Run("10\rCURRENT\r1\r2\rBob\r0\r10\r" + c.typed + (key_after ? "\rk" : "\r")),
                  kAbandoned)
            << c.name;
      }
      const std::string screen = hl::Dump();
      EXPECT_EQ(g.fn, "CURRENT.BMD") << c.name;
      EXPECT_EQ(g.is[kSubjects][1], "Ann") << c.name;
      EXPECT_EQ(g.is[kSubjects][2], "Bob") << c.name;
      EXPECT_TRUE(g.modify) << c.name;
      if (!key_after) {
        EXPECT_NE(Rows(1, 25).find(c.line), std::string::npos) << c.name << "\n" << screen;
        EXPECT_EQ(Trim(hl::Row(hl::CursorY())), "Press any key to continue") << c.name;
        EXPECT_EQ(Count(screen, "LOADING DATA!"), 0) << c.name << "\n" << screen;
      } else {
        // Back at the menu, which still names the current file.
        EXPECT_EQ(Count(screen, "File Loaded:  CURRENT.BMD\n"), 1) << c.name << "\n" << screen;
        EXPECT_EQ(Trim(hl::Row(hl::CursorY())), "Your Choice:") << c.name << "\n" << screen;
      }
    }
  }
}

// The menu's load stops where the command line's does: a file whose 550 lines do not end within
// a megabyte is no data file, and the lists and the name stay; one whose lines end in time loads,
// whatever follows them.
TEST_F(MenuFaults, AFileThatCannotBeADataFileIsRefusedAndKeepsTheLists) {
  support::WriteBytes("CURRENT.BMD", FreeFile({{1, "Ann"}}));
  support::WriteBytes("WIDE.BMD", "Bob\r\n" + std::string(2 << 20, 'w') + "\r\n");
  support::WriteBytes("TAIL.BMD", FreeFile({{1, "Cy"}}) + std::string(2 << 20, 't'));
  EXPECT_EQ(Run("10\rCURRENT\r10\rWIDE\r"), kAbandoned);
  EXPECT_NE(Rows(1, 25).find("Could not load WIDE.BMD:  too long for a data file (550 lines not "
                             "ended within 1048576 bytes)"),
            std::string::npos)
      << hl::Dump();
  EXPECT_EQ(g.fn, "CURRENT.BMD");
  EXPECT_EQ(g.is[kSubjects][1], "Ann");
  g.Clear();
  EXPECT_EQ(Run("10\rTAIL\r"), kAbandoned);
  EXPECT_EQ(g.fn, "TAIL.BMD");
  EXPECT_EQ(g.is[kSubjects][1], "Cy");
}

}  // namespace
