// A replaced file stays the same file: its owner, group and mode, and every hard link to it; a
// rewrite in place that fails leaves the old bytes under every name.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/scratch_folder.h"
#include "titscr.h"

using namespace titscr;
using support::Names;
using support::ReadBytes;
using support::WriteBytes;

namespace {

class Replacement : public support::InsideScratchFolder<> {};

// Replaces the file `name` with `bytes` through a text file; whether Close said it worked.
bool Save(const std::string& name, const std::string& bytes,
          TextFile::Link link = TextFile::Link::Follow) {
  TextFile f;
  f.Assign(name);
  if (!f.Rewrite(link)) return false;
  f.Write(bytes);
  return f.Close();
}

struct stat Stat(const std::string& name) {
  struct stat st {};
  EXPECT_EQ(stat(name.c_str(), &st), 0) << name;
  return st;
}

TEST_F(Replacement, ASavedFileKeepsItsOwnerGroupModeAndEveryName) {
  constexpr uid_t kOther = 12345;
  constexpr gid_t kOtherGroup = 12346;
  struct Case {
    const char* name;
    std::function<void()> setup;  // makes "f.txt", perhaps other names of it
    bool as_nobody;               // saved by an ordinary user, else by root
    std::vector<std::string> names_after;
    bool root_only = false;  // gives a file away or drops to another user: only root can
  } cases[] = {
      {"another user's file saved by root",
       [] { ASSERT_EQ(chown("f.txt", kOther, kOtherGroup), 0); },
       false,
       {"f.txt"},
       true},
      {"root's file saved by a user it lets write",
       [] { ASSERT_EQ(chmod("f.txt", 0666), 0); },
       true,
       {"f.txt"},
       true},
      {"a second hard link",
       [] { ASSERT_EQ(link("f.txt", "g.txt"), 0); },
       false,
       {"f.txt", "g.txt"}},
      {"a hard link in another folder, reached through a symbolic link",
       [] {
         ASSERT_EQ(mkdir("sub", 0755), 0);
         ASSERT_EQ(link("f.txt", "sub/g.txt"), 0);
         ASSERT_EQ(rename("f.txt", "sub/f.txt"), 0);
         ASSERT_EQ(symlink("sub/f.txt", "f.txt"), 0);
       },
       false,
       {"f.txt", "sub"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.root_only && geteuid() != 0) continue;  // a package build may run as nobody
    std::filesystem::remove_all("sub");
    for (const auto& name : Names()) std::filesystem::remove(name);
    WriteBytes("f.txt", "old contents\r\n");
    ASSERT_EQ(chmod("f.txt", 0640), 0);
    c.setup();
    const struct stat before = Stat("f.txt");
    bool saved;
    {
      std::optional<support::Unprivileged> user;
      if (c.as_nobody) user.emplace(dir_);
      saved = Save("f.txt", "new\r\n");
    }
    EXPECT_TRUE(saved);
    const struct stat after = Stat("f.txt");
    EXPECT_EQ(ReadBytes("f.txt"), "new\r\n");
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
    EXPECT_EQ(after.st_nlink, before.st_nlink);
    for (const char* other : {"g.txt", "sub/g.txt"}) {
      if (!std::filesystem::exists(other)) continue;
      EXPECT_EQ(ReadBytes(other), "new\r\n") << other;
      EXPECT_EQ(Stat(other).st_ino, after.st_ino) << other;
    }
    EXPECT_EQ(Names(), c.names_after) << "nothing is left beside it";
    if (std::filesystem::exists("sub")) {
      EXPECT_EQ(Names("sub"), (std::vector<std::string>{"f.txt", "g.txt"}));
    }
  }
}

TEST_F(Replacement, AFileReplacedInPlaceOfALinkLeavesItsOtherNamesAlone) {
  // The backup's way: a copy in a drive folder never reaches out of it, a hard link included.
  WriteBytes("f.txt", "old\r\n");
  ASSERT_EQ(link("f.txt", "g.txt"), 0);
  EXPECT_TRUE(Save("f.txt", "new\r\n", TextFile::Link::Replace));
  EXPECT_EQ(ReadBytes("f.txt"), "new\r\n");
  EXPECT_EQ(ReadBytes("g.txt"), "old\r\n");
  EXPECT_EQ(Names(), (std::vector<std::string>{"f.txt", "g.txt"}));
}

// A file system of 16 pages of its own, seen only by this process, so that a rewrite in place
// can run out of room half way; skipped where the system gives no such thing.
class OnASmallDisk : public Replacement {
 protected:
  void SetUp() override {
    Replacement::SetUp();
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr))
      GTEST_SKIP() << "no mount namespace of its own: " << std::strerror(errno);
    ASSERT_EQ(mkdir("disk", 0755), 0);
    ASSERT_EQ(mount("tmpfs", "disk", "tmpfs", 0, "size=64k"), 0) << std::strerror(errno);
    ASSERT_EQ(chdir("disk"), 0);
  }
  void TearDown() override {
    if (chdir(dir_.c_str()) == 0) umount("disk");
    Replacement::TearDown();
  }
};

TEST_F(OnASmallDisk, ARewriteInPlaceThatRunsOutOfRoomKeepsTheOldBytesUnderEveryName) {
  // The new bytes always fit the temporary file; what does not fit is the copy of the old bytes,
  // or the old file's growth to the new length.
  struct Case {
    const char* name;
    std::size_t old_size, new_size;
  } cases[] = {
      {"no room for the copy of the old bytes", 16384, 40000},
      {"no room to grow in place", 4096, 40000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& name : Names()) std::filesystem::remove(name);
    const std::string old(c.old_size, 'o');
    WriteBytes("f.txt", old);
    ASSERT_EQ(link("f.txt", "g.txt"), 0);
    TextFile f;
    f.Assign("f.txt");
    ASSERT_TRUE(f.Rewrite());
    f.Write(std::string(c.new_size, 'n'));
    EXPECT_FALSE(f.Close());
    EXPECT_EQ(f.Reason(), std::strerror(ENOSPC));
    // Compared whole but not printed: kilobytes of one letter say nothing.
    EXPECT_TRUE(ReadBytes("f.txt") == old);
    EXPECT_TRUE(ReadBytes("g.txt") == old);
    EXPECT_EQ(Stat("f.txt").st_ino, Stat("g.txt").st_ino);
    EXPECT_EQ(Names(), (std::vector<std::string>{"f.txt", "g.txt"})) << "nothing left beside";
  }
}

}  // namespace
