// Writes that the system refuses in ways whose default would end the program (a pipe whose reader
// has gone, the file-size limit), write protection decided by the file's own bits, and a link in
// a drive folder: each a failed write or a refusal, nothing lost and nothing left behind.
#include <fcntl.h>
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
using support::Names;

namespace {

class WriteFaults : public support::InsideScratchFolder<> {};

struct Fault {
  const char* name;
  // Opens `f` for writing where the fault strikes; what it leaves on disk is checked after.
  std::function<bool(TextFile& f)> open;
  const char* reason;
  std::vector<std::string> names_after;
};

const std::string kBig(200000, 'x');

TEST_F(WriteFaults, AWriteThatTheSystemRefusesIsAFailedWriteAndLeavesNothingBehind) {
  int reader = -1;
  const Fault faults[] = {
      {"pipe whose reader has gone",
       [&](TextFile& f) {
         EXPECT_EQ(mkfifo("pipe", 0600), 0);
         reader = open("pipe", O_RDONLY | O_NONBLOCK);
         f.Assign("pipe");
         const bool opened = f.Rewrite();
         close(reader);
         return opened;
       },
       "Broken pipe",
       {"keep.txt", "pipe"}},
      {"replacement past the size limit",
       [](TextFile& f) {
         f.Assign("keep.txt");
         return f.Rewrite();
       },
       "File too large",
       {"keep.txt"}},
      {"new file past the size limit",
       [](TextFile& f) {
         f.Assign("new.txt");
         return f.RewriteNew();
       },
       "File too large",
       {"keep.txt"}},
  };
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.name);
    support::WriteBytes("keep.txt", "old\r\n");
    {
      support::SizeLimit limit(100000);
      TextFile f;
      ASSERT_TRUE(fault.open(f));
      f.Write(kBig);
      EXPECT_FALSE(f.Flush());
      EXPECT_FALSE(f.Close());
      EXPECT_EQ(f.Reason(), fault.reason);
    }
    EXPECT_EQ(support::ReadBytes("keep.txt"), "old\r\n");
    EXPECT_EQ(Names(), fault.names_after);
    std::filesystem::remove("pipe");
  }
  // The process lives on, with nothing held back: a pipe without a reader still fails alike.
  sigset_t blocked;
  sigprocmask(SIG_BLOCK, nullptr, &blocked);
  EXPECT_FALSE(sigismember(&blocked, SIGPIPE));
  EXPECT_FALSE(sigismember(&blocked, SIGXFSZ));
}

// Every file below the current folder with its bytes ("<folder>" for a folder, "-> target" for a
// link), so that a refused write can be shown to have touched nothing.
std::map<std::string, std::string> Tree() {
  std::map<std::string, std::string> tree;
  for (const auto& e : std::filesystem::recursive_directory_iterator(".")) {
    const std::string name = e.path().lexically_relative(".").string();
    if (e.is_symlink())
      tree[name] = "-> " + std::filesystem::read_symlink(e.path()).string();
    else
      tree[name] = e.is_directory() ? "<folder>" : support::ReadBytes(name);
  }
  return tree;
}

TEST(WriteRefusals, AReplacementTheSystemRefusesFailsWithItsReasonAndTouchesNothing) {
  struct Refusal {
    const char* what;
    const char* name;
    std::function<void()> arrange;
    bool as_user;  // with an ordinary user's permissions, even when the tests run as root
    const char* reason;
  };
  const auto file = [](mode_t mode) {
    return [mode] {
      support::WriteBytes("ro.txt", "old\r\n");
      EXPECT_EQ(chmod("ro.txt", mode), 0);
    };
  };
  const Refusal refusals[] = {
      {"a file nobody may write", "ro.txt", file(0444), false, "Permission denied"},
      {"a file only its owner may read", "ro.txt", file(0400), false, "Permission denied"},
      {"a program nobody may write", "ro.txt", file(0555), false, "Permission denied"},
      {"a write-protected file, for its user", "ro.txt", file(0444), true, "Permission denied"},
      {"a file in a read-only folder", "ro/data.bmd",
       [] {
         EXPECT_EQ(mkdir("ro", 0700), 0);
         support::WriteBytes("ro/data.bmd", "old\r\n");
         EXPECT_EQ(chmod("ro", 0555), 0);
       },
       true, "Permission denied"},
      {"a folder", "folder", [] { EXPECT_EQ(mkdir("folder", 0700), 0); }, false, "Is a directory"},
      {"a file in no folder", "no/such/dir/file.txt", [] {}, false, "No such file or directory"},
      {"a dangling link", "dangling", [] { EXPECT_EQ(symlink("nowhere/x", "dangling"), 0); }, false,
       "No such file or directory"},
      {"an empty name", "", [] {}, false, "No such file or directory"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.what);
    const support::CurrentScratchFolder here;
    r.arrange();
    const auto before = Tree();
    std::optional<support::Unprivileged> user;
    if (r.as_user) user.emplace(here.dir());
    TextFile f;
    f.Assign(r.name);
    EXPECT_FALSE(f.Rewrite());
    EXPECT_EQ(f.Reason(), r.reason);
    f.WriteLn("new");
    EXPECT_FALSE(f.Close());
    EXPECT_EQ(f.Reason(), r.reason);
    user.reset();
    EXPECT_EQ(Tree(), before);
  }
  // The same replacement where the bits let the owner write.
  const support::CurrentScratchFolder here;
  support::WriteBytes("rw.txt", "old\r\n");
  chmod("rw.txt", 0644);
  TextFile f;
  f.Assign("rw.txt");
  ASSERT_TRUE(f.Rewrite());
  f.Write("new\r\n");
  EXPECT_TRUE(f.Close());
  EXPECT_EQ(support::ReadBytes("rw.txt"), "new\r\n");
}

TEST_F(WriteFaults, ABackupReplacesALinkInTheDriveFolderAndNeverWhatItPointsTo) {
  ASSERT_EQ(mkdir("drive", 0700), 0);
  ASSERT_EQ(mkdir("outside", 0700), 0);
  support::WriteBytes("outside/DATA.BMD", "outside\r\n");
  support::WriteBytes("DATA.BMD", "data\r\n");
  // In another case of letters too: the name found ignoring case is the one replaced.
  for (const char* link : {"drive/DATA.BMD", "drive/data.bmd", "drive/gone.bmd"}) {
    SCOPED_TRACE(link);
    const bool dangling = std::string(link).ends_with("gone.bmd");
    if (dangling) std::filesystem::rename("DATA.BMD", "GONE.BMD");
    ASSERT_EQ(symlink(dangling ? "../nowhere/GONE.BMD" : "../outside/DATA.BMD", link), 0);
    setenv("TITSCR_DRIVE_A", (dir_.string() + "/drive").c_str(), 1);
    hl::Start();
    hl::Keys(dangling ? "GONE\ra\r0\r" : "DATA\ra\r0\r");
    BackupFiles(".BMD");
    unsetenv("TITSCR_DRIVE_A");
    EXPECT_NE(hl::Dump().find("        1 file(s) copied."), std::string::npos) << hl::Dump();
    EXPECT_EQ(support::ReadBytes("outside/DATA.BMD"), "outside\r\n");
    EXPECT_FALSE(std::filesystem::is_symlink(link));
    EXPECT_EQ(support::ReadBytes(link), "data\r\n");
    EXPECT_EQ(Names("drive").size(), 1u);
    std::filesystem::remove(link);
  }
}

}  // namespace
