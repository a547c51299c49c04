// The backup: the dialog, the folder a drive letter stands for, and a copy that never leaves a
// partial file nor passes the typed name to anything but the file system.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "headless.h"
#include "support/scratch_folder.h"
#include "support/text.h"
#include "titscr.h"

using namespace titscr;
namespace hl = titscr::headless;
using support::Count;
using support::Names;
using support::ReadBytes;
using support::Unprivileged;
using support::WriteBytes;

namespace {

const std::string kCopied = "        1 file(s) copied.";
const std::string kError = "Error:  Backup not successful!";

class Backup : public support::InsideScratchFolder<> {
 protected:
  void SetUp() override {
    support::InsideScratchFolder<>::SetUp();
    drive_ = dir_.string() + "/drive";
    ASSERT_EQ(mkdir(drive_.c_str(), 0700), 0);
    setenv("TITSCR_DRIVE_A", drive_.c_str(), 1);
    unsetenv("TITSCR_DRIVE_Q");
  }
  void TearDown() override {
    unsetenv("TITSCR_DRIVE_A");
    support::InsideScratchFolder<>::TearDown();
  }
  // Runs the backup of ".BMD" files on the keys given; the screen as text.
  std::string Run(const std::string& keys) {
    hl::Start();
    hl::Keys(keys);
    BackupFiles(".BMD");
    EXPECT_EQ(hl::KeysLeft(), 0u) << keys;
    return hl::Dump();
  }
  std::string drive_;
};

TEST_F(Backup, CopiesTheFileByteForByteAndAsksForTheNext) {
  std::string data;
  for (int i = 0; i < 300000; ++i) data.push_back(static_cast<char>(i * 7 % 256));
  WriteBytes("DATA.BMD", data);
  const std::string screen = Run("DATA\ra\r0\r");
  EXPECT_EQ(ReadBytes(drive_ + "/DATA.BMD"), data);
  EXPECT_EQ(Names(drive_), (std::vector<std::string>{"DATA.BMD"}));
  EXPECT_EQ(Count(screen, "Directory of "), 2) << screen;
  EXPECT_EQ(Count(screen, "Backing in progress!\n" + kCopied + "\nDirectory of "), 1) << screen;
  EXPECT_EQ(Count(screen, "Which drive is the backup disk is?  (A-Z) (\"0\" to cancel) a"), 1);
  EXPECT_EQ(
      Count(screen, "What file, without extension, do you want to backup?  (\"0\" to stop) 0"), 1);
}

TEST_F(Backup, CopiesUnderTheFilesOwnNameAndReplacesAnOlderCopy) {
  WriteBytes("Data.Bmd", "new");
  WriteBytes(drive_ + "/Data.Bmd", "old");
  ASSERT_EQ(mkdir("sub", 0700), 0);
  WriteBytes("sub/Deep.BMD", "deep");
  const std::string screen = Run("DATA\ra\rsub/deep\rA\r0\r");
  EXPECT_EQ(Count(screen, kCopied), 2) << screen;
  EXPECT_EQ(Names(drive_), (std::vector<std::string>{"Data.Bmd", "Deep.BMD"}));
  EXPECT_EQ(ReadBytes(drive_ + "/Data.Bmd"), "new");
  EXPECT_EQ(ReadBytes(drive_ + "/Deep.BMD"), "deep");
}

TEST_F(Backup, ZeroAtEitherQuestionEndsWithoutCopying) {
  WriteBytes("DATA.BMD", "x");
  for (const char* keys : {"0\r", "DATA\r0\r", "DATA\r1\r0\r"}) {
    const std::string screen = Run(keys);
    EXPECT_EQ(Names(drive_).size(), 0u) << keys;
    EXPECT_EQ(Count(screen, "Directory of "), 1) << screen;
    EXPECT_EQ(Count(screen, "Backing in progress!"), 0) << screen;
    EXPECT_EQ(Count(screen, kError), 0) << screen;
  }
  EXPECT_EQ(Count(hl::Dump(), "Type a letter or 0!"), 1);  // "1" was not an answer
}

TEST_F(Backup, AMissingFileIsAskedForAgain) {
  WriteBytes("DATA.BMD", "x");
  const std::string screen = Run("nothing\rDATA.BMD\r0\r");
  EXPECT_EQ(Count(screen, "File Not Found!  Try a Different Filename!\nDirectory of "), 2)
      << screen;
  EXPECT_EQ(Count(screen, "Directory of "), 3);
  EXPECT_EQ(Names(drive_).size(), 0u);
}

TEST_F(Backup, ALetterWithoutAFolderEndsTheBackupAfterAPause) {
  WriteBytes("DATA.BMD", "x");
  WriteBytes("plain", "");
  struct Case {
    const char* value;  // nullptr: unset
  } cases[] = {{nullptr}, {""}, {"/no/such/folder"}, {"plain"}};
  for (const auto& c : cases) {
    if (c.value) {
      setenv("TITSCR_DRIVE_Q", c.value, 1);
    } else {
      unsetenv("TITSCR_DRIVE_Q");
    }
    const std::string screen = Run("DATA\rq\r");
    EXPECT_EQ(Count(screen, "Backing in progress!\n" + kError + "\n"), 1) << screen;
    EXPECT_EQ(hl::Now(), 1500u) << (c.value ? c.value : "unset");
    EXPECT_EQ(Count(screen, "Directory of "), 1) << screen;
  }
  unsetenv("TITSCR_DRIVE_Q");
  EXPECT_EQ(Names(drive_).size(), 0u);
  EXPECT_EQ(ReadBytes("plain"), "");
}

TEST_F(Backup, TypedNamesAreFileNamesAndNothingElse) {
  const std::vector<std::string> names = {"a b",
                                          "it's",
                                          "\"q\"",
                                          "x;touch pwned",
                                          "$(touch pwned)",
                                          "`touch pwned`",
                                          "a|touch pwned",
                                          "-rf",
                                          "&& touch pwned",
                                          ">pwned",
                                          "*"};
  for (const auto& n : names) WriteBytes(n + ".BMD", n);
  for (const auto& n : names) {
    const std::string screen = Run(n + "\ra\r0\r");
    EXPECT_EQ(Count(screen, kCopied), 1) << n << "\n" << screen;
    EXPECT_EQ(ReadBytes(drive_ + "/" + n + ".BMD"), n);
  }
  std::vector<std::string> copied = names;
  for (auto& n : copied) n += ".BMD";
  std::sort(copied.begin(), copied.end());
  EXPECT_EQ(Names(drive_), copied);
  EXPECT_FALSE(std::filesystem::exists("pwned"));
  EXPECT_FALSE(std::filesystem::exists(drive_ + "/pwned"));
}

TEST_F(Backup, ACopyOntoItselfIsRefusedAndTheFileKept) {
  WriteBytes("DATA.BMD", "precious");
  setenv("TITSCR_DRIVE_A", dir_.c_str(), 1);
  const std::string screen = Run("DATA\ra\r0\r");
  EXPECT_EQ(Count(screen, "DATA.BMD: File cannot be copied onto itself\nDirectory of "), 1)
      << screen;
  EXPECT_EQ(ReadBytes("DATA.BMD"), "precious");

  // Also through another spelling of the folder.
  setenv("TITSCR_DRIVE_A", (dir_.string() + "/drive/..//").c_str(), 1);
  const std::string again = Run("data\ra\r0\r");
  EXPECT_EQ(Count(again, "data.BMD: File cannot be copied onto itself"), 1) << again;
  EXPECT_EQ(ReadBytes("DATA.BMD"), "precious");

  // A link in the folder that points back at the file is replaced by the copy.
  ASSERT_EQ(symlink((dir_.string() + "/DATA.BMD").c_str(), (drive_ + "/DATA.BMD").c_str()), 0);
  setenv("TITSCR_DRIVE_B", drive_.c_str(), 1);
  EXPECT_EQ(Count(Run("data\rb\r0\r"), kCopied), 1);
  unsetenv("TITSCR_DRIVE_B");
  EXPECT_FALSE(std::filesystem::is_symlink(drive_ + "/DATA.BMD"));
  EXPECT_EQ(ReadBytes(drive_ + "/DATA.BMD"), "precious");
  EXPECT_EQ(ReadBytes("DATA.BMD"), "precious");
}

TEST_F(Backup, AFailedCopyReportsOneLineAndTheBackupGoesOn) {
  WriteBytes("DATA.BMD", "data");
  WriteBytes("OTHER.BMD", "other");
  ASSERT_EQ(mkdir((drive_ + "/DATA.BMD").c_str(), 0700), 0);  // in the way
  const std::string screen = Run("DATA\ra\rOTHER\ra\r0\r");
  EXPECT_EQ(Count(screen, "Backing in progress!\nDATA.BMD: Is a directory\nDirectory of "), 1)
      << screen;
  EXPECT_EQ(Count(screen, kCopied), 1) << screen;
  EXPECT_EQ(ReadBytes(drive_ + "/OTHER.BMD"), "other");
  EXPECT_TRUE(std::filesystem::is_directory(drive_ + "/DATA.BMD"));
  EXPECT_EQ(Names(drive_), (std::vector<std::string>{"DATA.BMD", "OTHER.BMD"}));
}

TEST_F(Backup, ACopyThatCannotBeWrittenLeavesTheOlderCopy) {
  WriteBytes("DATA.BMD", std::string(100000, 'n'));
  WriteBytes(drive_ + "/DATA.BMD", "older copy");
  // A file-size limit makes the write fail even for root.
  signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  rlimit small = old;
  small.rlim_cur = 50000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::string screen = Run("DATA\ra\r0\r");
  setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_EQ(Count(screen, "Backing in progress!\nDATA.BMD: File too large\nDirectory of "), 1)
      << screen;
  EXPECT_EQ(ReadBytes(drive_ + "/DATA.BMD"), "older copy");
  EXPECT_EQ(Names(drive_), (std::vector<std::string>{"DATA.BMD"}));
}

TEST_F(Backup, AReadOnlyFolderReportsOneLine) {
  WriteBytes("DATA.BMD", "data");
  chmod(drive_.c_str(), 0555);
  std::string screen;
  {
    Unprivileged user(dir_);
    screen = Run("DATA\ra\r0\r");
  }
  chmod(drive_.c_str(), 0700);
  EXPECT_EQ(Count(screen, "DATA.BMD: Permission denied\nDirectory of "), 1) << screen;
  EXPECT_EQ(Names(drive_).size(), 0u);
}

}  // namespace
