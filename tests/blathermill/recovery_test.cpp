// Unsaved lists kept when the program is ended from outside: the recovery file, its name, its
// place, and that nothing is written without changes.
#include "recovery.h"

#include <sys/stat.h>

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
  std::string err;
};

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

}  // namespace
