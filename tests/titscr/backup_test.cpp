// The backup: the dialog, the folder a drive letter stands for, and a copy that never leaves a
// partial file nor passes the typed name to anything but the file system.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>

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

// Each test runs with its scratch folder as the current folder, where the files to back up lie,
// and with the folder "drive" below it standing for drive A. Drive Q stays without a folder unless
// a test sets one.
class Backup : public support::InsideScratchFolder<> {
 protected:
  void SetUp() override {
    // The base comes first because it makes the folder that `dir_` names.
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
    // A fresh console for each run, so that the screen, the clock and the count of keys tell of
    // this run alone.
    hl::Start();
    hl::Keys(keys);
    BackupFiles(".BMD");
    // Left-over keys would mean that the backup ended sooner, or asked fewer questions, than the
    // test expects.
    EXPECT_EQ(hl::KeysLeft(), 0u) << keys;
    return hl::Dump();
  }
  std::string drive_;
};

TEST_F(Backup, CopiesTheFileByteForByteAndAsksForTheNext) {
  std::string data;
  // 7 is odd, so i * 7 % 256 passes through all 256 byte values, line ends and zero bytes among
  // them, before it repeats.
  for (int i = 0; i < 300000; ++i) data.push_back(static_cast<char>(i * 7 % 256));
  WriteBytes("DATA.BMD", data);
  // The answers in order: the file without its extension, the drive letter (lower case will do),
  // then 0 at the next file question to stop.
  const std::string screen = Run("DATA\ra\r0\r");
  EXPECT_EQ(ReadBytes(drive_ + "/DATA.BMD"), data);
  // The exact listing also shows that no temporary file stays behind on the drive.
  EXPECT_EQ(Names(drive_), (std::vector<std::string>{"DATA.BMD"}));
  // The folder is listed once before each file question: for DATA and for the 0.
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
  // The typed case differs from the names on the disk, even in the extension, yet the files are
  // found. "sub/deep" lands on the drive as Deep.BMD, without its folder.
  const std::string screen = Run("DATA\ra\rsub/deep\rA\r0\r");
  EXPECT_EQ(Count(screen, kCopied), 2) << screen;
  EXPECT_EQ(Names(drive_), (std::vector<std::string>{"Data.Bmd", "Deep.BMD"}));
  EXPECT_EQ(ReadBytes(drive_ + "/Data.Bmd"), "new");
  EXPECT_EQ(ReadBytes(drive_ + "/Deep.BMD"), "deep");
}

TEST_F(Backup, ZeroAtEitherQuestionEndsWithoutCopying) {
  WriteBytes("DATA.BMD", "x");
  // The 0 comes at the file question, at the drive question, and at the drive question asked again
  // after "1" was turned down.
  for (const char* keys : {"0\r", "DATA\r0\r", "DATA\r1\r0\r"}) {
    const std::string screen = Run(keys);
    EXPECT_EQ(Names(drive_).size(), 0u) << keys;
    EXPECT_EQ(Count(screen, "Directory of "), 1) << screen;
    EXPECT_EQ(Count(screen, "Backing in progress!"), 0) << screen;
    EXPECT_EQ(Count(screen, kError), 0) << screen;
  }
  // The dump still shows the last run of the loop, the only one that typed "1".
  EXPECT_EQ(Count(hl::Dump(), "Type a letter or 0!"), 1);  // "1" was not an answer
}

TEST_F(Backup, AMissingFileIsAskedForAgain) {
  WriteBytes("DATA.BMD", "x");
  // The second answer names an existing file but with its extension, which the question asks to
  // leave out, so it is not found either.
  const std::string screen = Run("nothing\rDATA.BMD\r0\r");
  EXPECT_EQ(Count(screen, "File Not Found!  Try a Different Filename!\nDirectory of "), 2)
      << screen;
  // One listing for each of the three file questions, the final 0 included.
  EXPECT_EQ(Count(screen, "Directory of "), 3);
  EXPECT_EQ(Names(drive_).size(), 0u);
}

TEST_F(Backup, ALetterWithoutAFolderEndsTheBackupAfterAPause) {
  WriteBytes("DATA.BMD", "x");
  WriteBytes("plain", "");
  struct Case {
    // The values after the unset one are an empty string, a path that does not exist, and a plain
    // file instead of a folder.
    const char* value;  // nullptr: unset
  } cases[] = {{nullptr}, {""}, {"/no/such/folder"}, {"plain"}};
  for (const auto& c : cases) {
    if (c.value) {
      setenv("TITSCR_DRIVE_Q", c.value, 1);
    } else {
      unsetenv("TITSCR_DRIVE_Q");
    }
    // No 0 is typed at the end: the backup has to stop by itself after the error.
    const std::string screen = Run("DATA\rq\r");
    EXPECT_EQ(Count(screen, "Backing in progress!\n" + kError + "\n"), 1) << screen;
    // The pause runs on the virtual clock, so the test itself does not wait for it.
    EXPECT_EQ(hl::Now(), 1500u) << (c.value ? c.value : "unset");
    EXPECT_EQ(Count(screen, "Directory of "), 1) << screen;
  }
  unsetenv("TITSCR_DRIVE_Q");
  EXPECT_EQ(Names(drive_).size(), 0u);
  // The plain file given as the drive must not have been written to.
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
  // Each file holds its own name without the extension, so a copy of the wrong file would show in
  // its bytes.
  for (const auto& n : names) WriteBytes(n + ".BMD", n);
  for (const auto& n : names) {
    const std::string screen = Run(n + "\ra\r0\r");
    EXPECT_EQ(Count(screen, kCopied), 1) << n << "\n" << screen;
    // The copy is looked up under exactly the typed name: for "*" that is a file called "*.BMD"
    // holding "*".
    EXPECT_EQ(ReadBytes(drive_ + "/" + n + ".BMD"), n);
  }
  std::vector<std::string> copied = names;
  for (auto& n : copied) n += ".BMD";
  // Sorted only after the extension is added, to match Names, which sorts the full names.
  std::sort(copied.begin(), copied.end());
  EXPECT_EQ(Names(drive_), copied);
  EXPECT_FALSE(std::filesystem::exists("pwned"));
  EXPECT_FALSE(std::filesystem::exists(drive_ + "/pwned"));
}

TEST_F(Backup, ACopyOntoItselfIsRefusedAndTheFileKept) {
  WriteBytes("DATA.BMD", "precious");
  // Drive A now stands for the current folder, so source and target are the same file.
  setenv("TITSCR_DRIVE_A", dir_.c_str(), 1);
  const std::string screen = Run("DATA\ra\r0\r");
  EXPECT_EQ(Count(screen, "DATA.BMD: File cannot be copied onto itself\nDirectory of "), 1)
      << screen;
  EXPECT_EQ(ReadBytes("DATA.BMD"), "precious");

  // Also through another spelling of the folder.
  setenv("TITSCR_DRIVE_A", (dir_.string() + "/drive/..//").c_str(), 1);
  // "drive/..//" leads back to the same folder, so comparing the two paths as text would not
  // notice it. The report shows the name as typed, data.BMD, though the file is DATA.BMD.
  const std::string again = Run("data\ra\r0\r");
  EXPECT_EQ(Count(again, "data.BMD: File cannot be copied onto itself"), 1) << again;
  EXPECT_EQ(ReadBytes("DATA.BMD"), "precious");

  // A link in the folder that points back at the file is replaced by the copy.
  ASSERT_EQ(symlink((dir_.string() + "/DATA.BMD").c_str(), (drive_ + "/DATA.BMD").c_str()), 0);
  // Drive B holds a link to the source. Writing through the link would overwrite the very file
  // being copied, so the link itself has to give way to a regular file.
  setenv("TITSCR_DRIVE_B", drive_.c_str(), 1);
  EXPECT_EQ(Count(Run("data\rb\r0\r"), kCopied), 1);
  unsetenv("TITSCR_DRIVE_B");
  EXPECT_FALSE(std::filesystem::is_symlink(drive_ + "/DATA.BMD"));
  EXPECT_EQ(ReadBytes(drive_ + "/DATA.BMD"), "precious");
  EXPECT_EQ(ReadBytes("DATA.BMD"), "precious");
}

// The drive folder's entries with their bytes ("<folder>" for a folder).
std::map<std::string, std::string> DriveHolds(const std::string& drive) {
  // A folder gets a marker because ReadBytes would not tell it from an empty file.
  std::map<std::string, std::string> holds;
  for (const std::string& name : Names(drive)) {
    const std::string path = drive + "/" + name;
    holds[name] = std::filesystem::is_directory(path) ? "<folder>" : ReadBytes(path);
  }
  return holds;
}

TEST_F(Backup, ACopyThatFailsReportsOneLineKeepsTheOlderCopyAndTheBackupGoesOn) {
  struct Failure {
    const char* what;
    // Puts the obstacle in place on the empty drive folder, before the backup starts.
    std::function<void(const std::string& drive)> arrange;
    rlim_t size_limit;  // 0: none
    bool as_user;       // with an ordinary user's permissions, even when the tests run as root
    std::vector<std::string> reports;
    // How many of the two files, DATA.BMD and OTHER.BMD, still get copied.
    int copied;
    // The drive's whole content, so a partial file left under another name fails the comparison
    // too.
    std::map<std::string, std::string> drive_after;
  };
  // DATA.BMD has 100000 bytes and breaks the limit of 50000, while the 5 bytes of OTHER.BMD fit.
  // The first two obstacles therefore stop only one copy, the read-only folder both.
  const Failure failures[] = {
      {"a folder in the way",
       [](const std::string& drive) { ASSERT_EQ(mkdir((drive + "/DATA.BMD").c_str(), 0700), 0); },
       0,
       false,
       {"DATA.BMD: Is a directory"},
       1,
       {{"DATA.BMD", "<folder>"}, {"OTHER.BMD", "other"}}},
      {"a copy past the size limit",
       [](const std::string& drive) { WriteBytes(drive + "/DATA.BMD", "older copy"); },
       50000,
       false,
       {"DATA.BMD: File too large"},
       1,
       {{"DATA.BMD", "older copy"}, {"OTHER.BMD", "other"}}},
      {"a read-only drive folder",
       [](const std::string& drive) { ASSERT_EQ(chmod(drive.c_str(), 0555), 0); },
       0,
       true,
       {"DATA.BMD: Permission denied", "OTHER.BMD: Permission denied"},
       0,
       {}},
  };
  for (const Failure& f : failures) {
    SCOPED_TRACE(f.what);
    // Each case gets an inner scratch folder as its current folder, so nothing from the case
    // before is on its drive.
    const support::CurrentScratchFolder here;
    const std::string drive = here / "drive";
    ASSERT_EQ(mkdir(drive.c_str(), 0700), 0);
    setenv("TITSCR_DRIVE_A", drive.c_str(), 1);
    WriteBytes("DATA.BMD", std::string(100000, 'n'));
    WriteBytes("OTHER.BMD", "other");
    f.arrange(drive);
    std::string screen;
    {
      // The limit and the user's permissions end with this block, before the checks below read the
      // files.
      std::optional<support::SizeLimit> limit;
      if (f.size_limit > 0) limit.emplace(f.size_limit);
      std::optional<Unprivileged> user;
      // Opens the case's folder to the ordinary user, who must still be able to work in it. The
      // drive folder below stays read-only.
      if (f.as_user) user.emplace(here.dir());
      // OTHER is typed after DATA has met the obstacle, which shows that one failed copy does not
      // end the backup.
      screen = Run("DATA\ra\rOTHER\ra\r0\r");
    }
    for (const std::string& report : f.reports)
      EXPECT_EQ(Count(screen, "Backing in progress!\n" + report + "\nDirectory of "), 1) << screen;
    EXPECT_EQ(Count(screen, kCopied), f.copied) << screen;
    EXPECT_EQ(DriveHolds(drive), f.drive_after);
    EXPECT_EQ(ReadBytes("DATA.BMD"), std::string(100000, 'n'));
  }
}

}  // namespace
