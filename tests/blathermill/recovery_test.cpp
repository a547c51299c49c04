// Unsaved lists kept when the program is ended from outside: the recovery file, its name, its
// place, and that nothing is written without changes.
#include "recovery.h"

#include <sys/stat.h>

#include <cstring>
#include <filesystem>

#include "menu.h"
#include "mill_test.h"
#include "support/scratch_folder.h"

using namespace blathermill;
using namespace mill_test;

namespace {

constexpr int kAbandoned = 129;  // the script ran out while the program was asking

class Recovery : public support::InsideScratchFolder<> {
 protected:
  // Runs the whole program: a key ends the title screen, `keys` go to the menu, then the input
  // ends. Returns the exit code; `err` gets what it wrote on standard error.
  int RunMain(const std::string& keys) {
    hl::Start();
    hl::Keys(" ");
    hl::KeysAt(1000, keys);
    testing::internal::CaptureStderr();
    const int code = hl::RunProgram(Main);
    err = testing::internal::GetCapturedStderr();
    return code;
  }
  // Runs the menu on `g` alone, so that nothing is kept when the script runs out.
  int RunMenu(const std::string& keys) {
    hl::Start();
    hl::Keys(" ");
    hl::KeysAt(1000, keys);
    return hl::RunProgram([&] { Menu(g); });
  }
  // The name a line tells to load: what stands between `load it as "` and the next quote.
  static std::string LoadAs(const std::string& text) {
    const std::string mark = "load it as \"";
    const auto from = text.find(mark);
    if (from == std::string::npos) return {};
    const auto to = text.find('"', from + mark.size());
    return text.substr(from + mark.size(), to - from - mark.size());
  }
  std::string err;
  State g;
};

// Adds subject 7 "Tom" from the menu.
const std::string kAddTom = "1\r7\rTom\r0\r";

TEST(RecoveryName, CountsUpFromTheFirst) {
  EXPECT_EQ(RecoveryName("DATA", 1), "DATA-RECOVERED.BMD");
  EXPECT_EQ(RecoveryName("DATA", 2), "DATA-RECOVERED2.BMD");
  EXPECT_EQ(RecoveryName("my lists", 12), "my lists-RECOVERED12.BMD");
}

TEST_F(Recovery, UnsavedListsGoToTheCurrentFolderWhenNoFileIsCurrent) {
  EXPECT_EQ(RunMain("1\r7\rTom\r0\r"), kAbandoned);
  ASSERT_EQ(support::Names(), std::vector<std::string>{"BLATHERMILL-RECOVERED.BMD"});
  EXPECT_EQ(support::ReadBytes("BLATHERMILL-RECOVERED.BMD"), FreeFile({{7, "Tom"}}));
  EXPECT_EQ(err, "blathermill: unsaved changes written to " + dir_.string() +
                     "/BLATHERMILL-RECOVERED.BMD (load it as \"BLATHERMILL-RECOVERED\" in "
                     "that folder)\n");
}

TEST_F(Recovery, NothingIsWrittenWithoutUnsavedChanges) {
  struct Case {
    const char* name;
    std::string keys;
  } cases[] = {
      {"no change at all", ""},
      {"a change, then saved", "1\r7\rTom\r0\r9\rDATA\r"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove("DATA.BMD");
    EXPECT_EQ(RunMain(c.keys), kAbandoned) << c.name;
    for (const auto& name : support::Names()) EXPECT_EQ(name, "DATA.BMD") << c.name;
    EXPECT_EQ(err, "") << c.name;
  }
}

TEST_F(Recovery, TheFileGoesBesideTheDataFileUnderANameNoFileHas) {
  std::filesystem::create_directory("lists");
  support::WriteBytes("lists/DATA.BMD", FreeFile({{1, "Ann"}}));
  support::WriteBytes("lists/DATA-RECOVERED.BMD", "older");
  support::WriteBytes("lists/data-recovered2.bmd", "old too");
  // Load the file, then change subject 1 without saving.
  EXPECT_EQ(RunMain("10\rlists/DATA\r1\r1\re\r" + hl::key::Home + "Bob\r0\r"), kAbandoned);
  EXPECT_EQ(support::ReadBytes("lists/DATA-RECOVERED.BMD"), "older");
  EXPECT_EQ(support::ReadBytes("lists/data-recovered2.bmd"), "old too");
  EXPECT_EQ(support::ReadBytes("lists/DATA.BMD"), FreeFile({{1, "Ann"}}));
  const std::string kept = support::ReadBytes("lists/DATA-RECOVERED3.BMD");
  Items is;
  SideComments sc;
  ParseData(kept, is, sc);
  EXPECT_EQ(is[kSubjects][1], "BobAnn");
  EXPECT_NE(err.find(dir_.string() + "/lists/DATA-RECOVERED3.BMD"), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

TEST_F(Recovery, ANameTypedButNotConfirmedIsNotTheCurrentFile) {
  support::WriteBytes("OTHER.BMD", "keep");
  // Saved as DATA, changed, then ended at the question whether OTHER may be replaced.
  EXPECT_EQ(RunMain("9\rDATA\r1\r7\rTom\r0\r8\rOTHER\r"), kAbandoned);
  EXPECT_EQ(support::ReadBytes("OTHER.BMD"), "keep");
  EXPECT_EQ(support::ReadBytes("DATA-RECOVERED.BMD"), FreeFile({{7, "Tom"}}));
  EXPECT_EQ(support::Names(),
            (std::vector<std::string>{"DATA-RECOVERED.BMD", "DATA.BMD", "OTHER.BMD"}));
}

TEST_F(Recovery, TheRecoveryFileLoadsByItsNameWithoutTheExtension) {
  EXPECT_EQ(RunMain("1\r3\rTom\r0\r6\r2\rsays so\r0\r"), kAbandoned);
  const std::string kept = support::ReadBytes("BLATHERMILL-RECOVERED.BMD");
  ASSERT_FALSE(kept.empty());
  State g;
  hl::Start();
  hl::Keys(" ");
  hl::KeysAt(1000, "10\rBLATHERMILL-RECOVERED\r");
  EXPECT_EQ(hl::RunProgram([&] { Menu(g); }), kAbandoned);
  EXPECT_EQ(g.is[kSubjects][3], "Tom");
  EXPECT_EQ(g.sc[2], "says so");
  EXPECT_EQ(g.s, 1);
  EXPECT_EQ(g.nsc, 1);
  EXPECT_EQ(kept, FreeFile({{3, "Tom"}, {502, "says so"}}));
}

TEST_F(Recovery, AFolderThatTakesNoNewFileSendsItToTheCurrentFolder) {
  std::filesystem::create_directory("ro");
  support::WriteBytes("ro/DATA.BMD", FreeFile());
  ASSERT_EQ(chmod("ro", 0555), 0);
  {
    support::Unprivileged user(dir_);
    EXPECT_EQ(RunMain("10\rro/DATA\r2\r4\rruns\r0\r"), kAbandoned);
  }
  EXPECT_EQ(support::Names("ro"), std::vector<std::string>{"DATA.BMD"});
  EXPECT_EQ(support::ReadBytes("DATA-RECOVERED.BMD"), FreeFile({{104, "runs"}}));  // verb 4
  EXPECT_NE(err.find(dir_.string() + "/DATA-RECOVERED.BMD"), std::string::npos) << err;
}

TEST_F(Recovery, WhenNoFolderTakesItTheLineSaysTheChangesAreLostAndWhy) {
  // Even root cannot make a file in /proc; the current folder is made read-only for the user.
  EXPECT_NE(WriteRecovery("x", "/proc/DATA.BMD").find("written to " + dir_.string()),
            std::string::npos);
  std::filesystem::create_directory("ro");
  ASSERT_EQ(chmod("ro", 0555), 0);
  ASSERT_EQ(chdir("ro"), 0);
  const std::string home = titscr::GetEnv("HOME");
  setenv("HOME", "/proc", 1);
  std::string line;
  {
    support::Unprivileged user(dir_);
    line = WriteRecovery("x", "/proc/DATA.BMD");
  }
  setenv("HOME", home.c_str(), 1);
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  EXPECT_EQ(line, "blathermill: unsaved changes lost: cannot write " + dir_.string() +
                      "/ro/BLATHERMILL-RECOVERED.BMD: Permission denied");
  EXPECT_EQ(support::Names("ro"), std::vector<std::string>{});
}

// The menu's load takes no question and keeps the flag, but what it replaces is kept first: the
// recovery file, one line saying where, a key to read it; nothing is loaded when nothing takes it.
TEST_F(Recovery, ALoadOverUnsavedChangesWritesThemToTheRecoveryFileFirst) {
  std::filesystem::create_directory("lists");
  support::WriteBytes("lists/DATA.BMD", FreeFile({{1, "Ann"}}));
  support::WriteBytes("OTHER.BMD", FreeFile({{2, "Eve"}}));
  // The recovery files in both folders, removed when `clear`.
  auto recovered = [](bool clear) {
    std::vector<std::string> found;
    for (const std::string folder : {".", "lists"})
      for (const auto& name : support::Names(folder))
        if (name.find("RECOVERED") != std::string::npos)
          found.push_back(folder == "." ? name : folder + "/" + name);
    if (clear)
      for (const auto& name : found) std::filesystem::remove(name);
    return found;
  };
  struct Case {
    const char* name;
    std::string keys;  // up to the load's pause
    std::string written;
  } cases[] = {
      {"no file current", kAddTom + "10\rOTHER\r", "BLATHERMILL-RECOVERED.BMD"},
      {"a file current", "10\rlists/DATA\r" + kAddTom + "10\rOTHER\r", "lists/DATA-RECOVERED.BMD"},
  };
  for (const auto& c : cases) {
    for (const bool key_after : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (key_after ? ", then a key" : ""));
      recovered(true);
      g.Clear();
      EXPECT_EQ(RunMenu(c.keys + (key_after ? "k" : "")), kAbandoned);
      const std::string screen = hl::Dump();
      EXPECT_EQ(Count(screen, "(Y/N)"), 0) << screen;
      EXPECT_EQ(recovered(false), std::vector<std::string>{c.written});
      Items is;
      SideComments sc;
      ParseData(support::ReadBytes(c.written), is, sc);
      EXPECT_EQ(is[kSubjects][7], "Tom");
      if (!key_after) {
        const std::string stem = c.written.substr(0, c.written.size() - 4);
        EXPECT_NE(Rows(1, 25).find("Unsaved changes written to " + c.written + " (load it as \"" +
                                   stem + "\")"),
                  std::string::npos)
            << screen;
        EXPECT_EQ(Trim(hl::Row(hl::CursorY())), "Press any key to continue") << screen;
        EXPECT_EQ(g.is[kSubjects][7], "Tom");
      } else {
        EXPECT_EQ(g.fn, "OTHER.BMD");
        EXPECT_EQ(g.is[kSubjects][2], "Eve");
        EXPECT_TRUE(IsFree(g.is[kSubjects][7]));
        EXPECT_TRUE(g.modify);
        EXPECT_EQ(Trim(hl::Row(hl::CursorY())), "Your Choice:") << screen;
      }
    }
  }
  // Loaded again with no change since: the lists are that file's, so nothing more is written and
  // the menu comes straight back.
  recovered(true);
  g.Clear();
  EXPECT_EQ(RunMenu(kAddTom + "10\rOTHER\rk10\rlists/DATA\r"), kAbandoned);
  EXPECT_EQ(recovered(false), std::vector<std::string>{"BLATHERMILL-RECOVERED.BMD"});
  EXPECT_EQ(g.fn, "lists/DATA.BMD");
  EXPECT_TRUE(g.modify);
  EXPECT_EQ(Trim(hl::Row(hl::CursorY())), "Your Choice:") << hl::Dump();
}

TEST_F(Recovery, ALoadOverChangesThatNoFolderTakesLoadsNothing) {
  std::filesystem::create_directory("ro");
  support::WriteBytes("ro/OTHER.BMD", FreeFile({{2, "Eve"}}));
  ASSERT_EQ(chmod("ro", 0555), 0);
  ASSERT_EQ(chdir("ro"), 0);
  const std::string home = titscr::GetEnv("HOME");
  unsetenv("HOME");  // no home folder to fall back on
  for (const bool key_after : {false, true}) {
    SCOPED_TRACE(key_after ? "then a key" : "at the pause");
    g.Clear();
    {
      support::Unprivileged user(dir_);
      EXPECT_EQ(RunMenu(kAddTom + "10\rOTHER\r" + (key_after ? "k" : "")), kAbandoned);
    }
    const std::string screen = hl::Dump();
    if (!key_after) {
      EXPECT_NE(Rows(1, 25).find("Not loaded: the unsaved changes could not be written to "
                                 "BLATHERMILL-RECOVERED.BMD:  Permission denied"),
                std::string::npos)
          << Rows(1, 25);
    }
    EXPECT_EQ(g.is[kSubjects][7], "Tom");
    EXPECT_TRUE(IsFree(g.is[kSubjects][2]));
    EXPECT_EQ(g.fn, "");
    EXPECT_TRUE(g.modify);
    EXPECT_EQ(support::Names(), std::vector<std::string>{"OTHER.BMD"});
  }
  setenv("HOME", home.c_str(), 1);
  ASSERT_EQ(chdir(dir_.c_str()), 0);
}

// A current file whose name is as long as the load takes: the recovery file's name is cut so that
// the name the line tells is one the load takes, and loading it gives the lists back.
TEST_F(Recovery, TheNameALineTellsToLoadIsOneTheLoadTakes) {
  const std::string longest(75, 'L'), in_folder = "lists/" + std::string(69, 'F');
  struct Case {
    const char* name;
    std::string current;  // typed at the load, without ".BMD"
    bool taken;           // the first recovery name is taken already
    bool at_load;         // kept by a load over the changes, else at the end of input
  } cases[] = {
      {"the longest name, at the end of input", longest, false, false},
      {"the longest name, the first recovery name taken, at a load", longest, true, true},
      {"in a folder, at a load", in_folder, false, true},
      {"in a folder, the first recovery name taken, at the end of input", in_folder, true, false},
  };
  support::WriteBytes("OTHER.BMD", FreeFile());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = titscr::SplitPath(c.current).folder;
    for (const auto& name : support::Names())
      if (name != "OTHER.BMD") std::filesystem::remove_all(name);
    std::filesystem::create_directory("lists");
    support::WriteBytes(c.current + ".BMD", FreeFile());
    const std::string first = c.current.substr(0, 75 - 10) + "-RECOVERED.BMD";
    if (c.taken) support::WriteBytes(first, "taken");
    const std::string keys = "10\r" + c.current + "\r" + kAddTom;
    std::string line, load_in;
    if (c.at_load) {
      g.Clear();
      RunMenu(keys + "10\rOTHER\r");
      line = Rows(1, 25);
    } else {
      RunMain(keys);
      line = err;
      load_in = folder;  // "in that folder"
    }
    const std::string typed = LoadAs(line);
    SCOPED_TRACE(line);
    ASSERT_FALSE(typed.empty());
    EXPECT_LE(typed.size(), 75u);
    EXPECT_TRUE(
        titscr::SplitPath(typed).name.starts_with(titscr::SplitPath(c.current).name.substr(0, 50)));
    if (c.taken) {
      EXPECT_EQ(support::ReadBytes(first), "taken");
    }
    if (!load_in.empty()) {
      ASSERT_EQ(chdir(load_in.c_str()), 0);
    }
    g.Clear();
    RunMenu("10\r" + typed + "\r");
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    EXPECT_EQ(Count(hl::Dump(), "That name is too long!"), 0) << hl::Dump();
    EXPECT_EQ(g.fn, typed + ".BMD");
    EXPECT_EQ(g.is[kSubjects][7], "Tom");
  }
}

}  // namespace
