// The trace's file: made anew whatever stands at its name, never through a link, never waiting
// on a FIFO, replacing only an empty file or an earlier trace of the user's, and saying in one
// line why it is not written.
#include "trace.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <string>

#include "support/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void Write(const fs::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

// Opens a trace at `path` and writes its start, on a thread of its own so that a wait on a FIFO
// shows as a failure rather than a test that hangs; returns its failure line ("" when written),
// or "hung" after two seconds.
std::string TraceAt(const fs::path& path) {
  auto result = std::async(std::launch::async, [path] {
    titscr::Trace t;
    t.Open(path.c_str());
    t.Event("start", "TERM=", "xterm");
    t.Close();
    return t.TakeFailure();
  });
  if (result.wait_for(std::chrono::seconds(2)) == std::future_status::ready) return result.get();
  // Lets the thread's open go on so the test can end.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
  result.wait();
  if (fd >= 0) close(fd);
  return "hung";
}

bool IsTrace(const std::string& text) {
  return text.find(" start TERM=xterm\n") != std::string::npos;
}

class TraceFile : public testing::Test {
 protected:
  support::ScratchFolder dir_;
};

TEST_F(TraceFile, IsMadeAnewForItsOwnerAndNothingElseIsFollowedOrOpened) {
  const fs::path at = dir_.dir() / "trace.txt";
  const fs::path other = dir_.dir() / "other.txt";
  struct Case {
    const char* name;
    std::function<void()> before;
    const char* failure;  // part of the line; "" when the trace is written
  } const cases[] = {
      {"nothing there", [] {}, ""},
      {"an empty file (mktemp)", [&] { Write(at, ""); }, ""},
      {"an earlier trace", [&] { Write(at, "12.345 start TERM=vt100\n12.400 end\n"); }, ""},
      {"a hard link to an earlier trace: its other name keeps its bytes",
       [&] {
         Write(other, "0.001 start TERM=old\n");
         fs::create_hard_link(other, at);
       },
       ""},
      {"a file that is no trace", [&] { Write(at, "my notes\n"); },
       "it is no trace, so it is kept"},
      {"a symbolic link to a file",
       [&] {
         Write(other, "0.001 start TERM=old\n");
         fs::create_symlink(other, at);
       },
       "it is a symbolic link, which is not followed"},
      {"a dangling symbolic link", [&] { fs::create_symlink(dir_.dir() / "none", at); },
       "it is a symbolic link, which is not followed"},
      {"a FIFO", [&] { ASSERT_EQ(mkfifo(at.c_str(), 0600), 0); }, "it is not a regular file"},
      {"a folder", [&] { fs::create_directory(at); }, "it is not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(at);
    fs::remove_all(other);
    c.before();
    const std::string old_other = fs::exists(other) ? Read(other) : "";
    const std::string failure = TraceAt(at);
    if (*c.failure == '\0') {
      EXPECT_EQ(failure, "");
      EXPECT_TRUE(IsTrace(Read(at))) << Read(at);
      EXPECT_EQ(Read(at).find("TERM=vt100"), std::string::npos) << "the old trace replaced";
      EXPECT_EQ(fs::status(at).permissions() & fs::perms::all,
                fs::perms::owner_read | fs::perms::owner_write);
    } else {
      EXPECT_NE(failure.find(c.failure), std::string::npos) << failure;
      EXPECT_EQ(failure.find('\n'), std::string::npos) << "one line";
      EXPECT_NE(failure.find(at.string()), std::string::npos) << "names the file";
    }
    if (!old_other.empty()) {
      EXPECT_EQ(Read(other), old_other) << "written through another name";
    }
  }
}

TEST_F(TraceFile, ATraceThatCannotBeWrittenSaysWhyOnOneLine) {
  struct Case {
    fs::path path;
    bool there;  // a file that is no trace stands there
    const char* failure;
  } const cases[] = {
      {dir_.dir() / "missing" / "trace.txt", false, "No such file or directory"},
      {"/dev/full", false, "it is not a regular file"},
      {dir_.dir() / "with\x1b]2;title\x07.txt", true, "\\e]2;title\\x07"},  // bytes shown
  };
  for (const Case& c : cases) {
    if (c.there) Write(c.path, "not a trace");
    const std::string failure = TraceAt(c.path);
    EXPECT_TRUE(failure.starts_with("TITSCR_TRACE: no trace written to ")) << failure;
    EXPECT_NE(failure.find(c.failure), std::string::npos) << failure;
    EXPECT_EQ(failure.find('\x1b'), std::string::npos) << "a control byte raw";
  }
}

TEST_F(TraceFile, AnotherUsersFileIsNotReplaced) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  const fs::path at = dir_.dir() / "trace.txt";
  Write(at, "");
  ASSERT_EQ(chown(at.c_str(), 65534, 65534), 0);
  EXPECT_NE(TraceAt(at).find("it is another user's file"), std::string::npos);
  EXPECT_EQ(Read(at), "");
}

}  // namespace
