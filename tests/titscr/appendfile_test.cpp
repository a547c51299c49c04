// The toolkit's records: the state folder, files that only grow and who holds them, a record
// revised whole, and running a piece of a program unseen or faster.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "headless.h"
#include "support/scratch_folder.h"
#include "titscr.h"

using namespace titscr;
namespace hl = titscr::headless;

namespace {

// The permission bits of `path`.
unsigned Mode(const std::string& path) {
  struct stat st {};
  // A path that cannot be examined gives 0, which matches neither of the modes expected below.
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

TEST(StateFolder, IsMadePrivateUnderXdgStateHomeElseUnderHome) {
  support::ScratchFolder f;
  const std::string home = GetEnv("HOME");
  struct Case {
    std::string xdg;  // empty: unset
    std::string home, want;
  };
  const Case cases[] = {
      {f / "xdg", f / "home", f / "xdg/titscr"},
      // A relative XDG_STATE_HOME is ignored, as the base directory rules ask.
      {"relative/state", f / "home", f / "home/.local/state/titscr"},
      {"", f / "home2", f / "home2/.local/state/titscr"},
  };
  std::filesystem::create_directory(f / "home");
  std::filesystem::create_directory(f / "home2");
  for (const Case& c : cases) {
    if (!c.xdg.empty())
      setenv("XDG_STATE_HOME", c.xdg.c_str(), 1);
    else
      unsetenv("XDG_STATE_HOME");
    setenv("HOME", c.home.c_str(), 1);
    const Result<std::string> folder = StateFolder();
    ASSERT_TRUE(folder) << folder.why();
    EXPECT_EQ(*folder, c.want);
    EXPECT_EQ(Mode(*folder), 0700u) << *folder;
  }
  f.Write("plain", "");
  setenv("XDG_STATE_HOME", (f / "plain").c_str(), 1);
  const Result<std::string> plain = StateFolder();
  EXPECT_FALSE(plain);
  EXPECT_EQ(plain.why(), f / "plain/titscr" + ": Not a directory");
  // A home that is not there (a system account's /nonexistent), or the folder that
  // XDG_STATE_HOME stands in, is never made, even by root: nothing is created.
  const struct {
    std::string variable, value, why;
  } missing[] = {
      {"XDG_STATE_HOME", f / "gone/state", f / "gone: No such file or directory"},
      {"HOME", f / "nonexistent", f / "nonexistent: No such file or directory"},
  };
  for (const auto& m : missing) {
    unsetenv("XDG_STATE_HOME");
    setenv(m.variable.c_str(), m.value.c_str(), 1);
    const Result<std::string> folder = StateFolder();
    EXPECT_FALSE(folder) << m.variable;
    EXPECT_EQ(folder.why(), m.why) << m.variable;
  }
  EXPECT_FALSE(std::filesystem::exists(f / "gone"));
  EXPECT_FALSE(std::filesystem::exists(f / "nonexistent"));
  unsetenv("XDG_STATE_HOME");
  setenv("HOME", home.c_str(), 1);
}

TEST(AppendFile, IsHeldByOneWriterAndGoesOnAfterItsSoundPart) {
  support::ScratchFolder f;
  const std::string path = f / "log";
  {
    AppendFile a;
    ASSERT_TRUE(a.Create(path, "")) << a.Reason();
    EXPECT_EQ(Mode(path), 0600u);
    a.Append("one\n");
    a.Sync();
    a.Append("two\ntor");
    EXPECT_TRUE(InUse(path));
    AppendFile b;
    EXPECT_FALSE(b.Continue(path, 0));
    EXPECT_EQ(b.Reason(), "in use by another program");
    EXPECT_FALSE(b.Create(path, "x"));
    EXPECT_EQ(b.Reason(), "File exists");
    a.Sync();
    EXPECT_TRUE(a.Close());
    EXPECT_GE(a.Syncs(), 1);
    EXPECT_LE(a.Syncs(), 2);
  }
  EXPECT_FALSE(InUse(path));
  EXPECT_EQ(support::ReadBytes(path), "one\ntwo\ntor");
  AppendFile c;
  ASSERT_TRUE(c.Continue(path, 8)) << c.Reason();
  c.Append("three\n");
  EXPECT_TRUE(c.Close());
  EXPECT_EQ(support::ReadBytes(path), "one\ntwo\nthree\n");

  const Result<std::string> whole = ReadBytes(path, 14);
  ASSERT_TRUE(whole) << whole.why();
  EXPECT_EQ(*whole, "one\ntwo\nthree\n");
  const Result<std::string> too_long = ReadBytes(path, 13);
  EXPECT_FALSE(too_long);
  EXPECT_EQ(too_long.why(), "longer than 13 bytes");
  const Result<std::string> missing = ReadBytes(f / "none", 100);
  EXPECT_FALSE(missing);
  EXPECT_EQ(missing.why(), "No such file or directory");
}

// A FIFO without a writer or a device given for a whole file is refused at once, never waited on
// or read without end.
TEST(ReadBytes, WhatIsNoRegularFileIsRefusedAtOnce) {
  support::ScratchFolder f;
  ASSERT_EQ(mkfifo((f / "fifo").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", f / "zero");
  const std::pair<std::string, std::string> cases[] = {
      {f / "fifo", "a FIFO, not a regular file"},
      {f / "zero", "a device, not a regular file"},
      {f.dir(), "Is a directory"},
  };
  for (const auto& [path, says] : cases) {
    const Result<std::string> read = ReadBytes(path, 1 << 20);
    EXPECT_FALSE(read) << path;
    EXPECT_EQ(read.why(), says) << path;
    EXPECT_FALSE(InUse(path)) << path;
  }
}

// On a full disk a file that cannot take its first bytes is not left behind empty.
TEST(AppendFile, OneThatCannotTakeItsFirstBytesIsNotLeftBehind) {
  support::ScratchFolder f;
  if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr))
    GTEST_SKIP() << "no mount namespace of its own: " << std::strerror(errno);
  const std::string disk = f / "disk";
  ASSERT_EQ(mkdir(disk.c_str(), 0755), 0);
  ASSERT_EQ(mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k"), 0) << std::strerror(errno);
  {
    std::ofstream fill(disk + "/fill", std::ios::binary);
    fill << std::string(1 << 20, 'f');
  }
  AppendFile a;
  EXPECT_FALSE(a.Create(disk + "/journal", "header\n"));
  EXPECT_EQ(a.Reason(), "No space left on device");
  EXPECT_FALSE(a.IsOpen());
  EXPECT_FALSE(std::filesystem::exists(disk + "/journal"));
  umount(disk.c_str());
}

// Programs revising one record at once each see the others' changes: none is lost. A record
// that cannot be written is left as it was.
TEST(Record, IsRevisedByOneProgramAtATimeAndNeverHalfWritten) {
  support::ScratchFolder f;
  const std::string path = f / "table";
  constexpr int kWriters = 8, kEach = 20;
  std::vector<std::thread> writers;
  std::atomic<int> failed{0};
  for (int w = 0; w < kWriters; ++w)
    writers.emplace_back([&, w] {
      for (int k = 0; k < kEach; ++k) {
        if (!ReviseRecord(path, 1 << 20,
                          [&](const std::string& old) { return old + std::to_string(w) + "\n"; }))
          ++failed;
      }
    });
  for (std::thread& t : writers) t.join();
  EXPECT_EQ(failed, 0);
  const std::string all = support::ReadBytes(path);
  for (int w = 0; w < kWriters; ++w) {
    const std::string line = std::to_string(w) + "\n";
    std::size_t n = 0;
    for (std::size_t at = all.find(line); at != std::string::npos; at = all.find(line, at + 1))
      if (at == 0 || all[at - 1] == '\n') ++n;
    EXPECT_EQ(n, std::size_t{kEach}) << "writer " << w;
  }

  // Too long to be read as a record: refused, and the file stays.
  const Outcome long_one = ReviseRecord(path, 10, [](const std::string&) { return "lost"; });
  EXPECT_FALSE(long_one);
  EXPECT_NE(long_one.why().find(path), std::string::npos) << long_one.why();
  EXPECT_EQ(support::ReadBytes(path), all);
  // A folder that is not there.
  const Outcome no_folder =
      ReviseRecord(f / "none/table", 10, [](const std::string&) { return ""; });
  EXPECT_FALSE(no_folder);
  EXPECT_NE(no_folder.why().find("No such file or directory"), std::string::npos)
      << no_folder.why();
  EXPECT_TRUE(RemoveRecord(path));
  EXPECT_EQ(RemoveRecord(path).why(), "No such file or directory");
}

TEST(Pace, UnseenWorkNeitherWaitsNorShowsAndLeavesTheConsoleAsItWas) {
  hl::Start();
  Write("before");
  hl::Keys("k");
  const std::optional<Halted> halted = RunUnseen([] {
    ClrScr();
    Write("unseen");
    Delay(3'600'000);
    ReadKey();
  });
  ASSERT_TRUE(halted);
  EXPECT_EQ(halted->code, 1);
  EXPECT_EQ(halted->message, "a key was waited for where nobody can type");
  EXPECT_EQ(hl::Now(), 0u);
  EXPECT_EQ(hl::Presents(), 0);
  EXPECT_EQ(hl::Text(1, 1, 6), "before");
  EXPECT_EQ(ReadKey(), 'k');
  EXPECT_FALSE(RunUnseen([] { Delay(5); }));
}

TEST(Pace, AtSpeedEveryPauseIsThatMuchShorter) {
  hl::Start();
  AtSpeed(10, [] {
    Delay(1500);
    EXPECT_FALSE(WaitForKey(1000));
  });
  // 1500 / 10 + 1000 / 10 = 150 + 100 ms.
  EXPECT_EQ(hl::Now(), 250u);
  hl::KeysAt(400, "x");
  // Without a key this wait would last 10000 / 4 = 2500 ms, until 2750. The key at 400 ends it
  // early.
  AtSpeed(4, [] { EXPECT_TRUE(WaitForKey(10'000)); });
  EXPECT_EQ(hl::Now(), 400u);
}

}  // namespace
