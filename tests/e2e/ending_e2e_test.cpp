// The sentence generator ended from outside where the ending itself is hard: a hang-up on top of
// another ending signal (the second hang-up of a closed window), directly, under a wrapper and in
// tmux, and a halt while the terminal takes no output at all.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "program_folder.h"
#include "pty_session.h"

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

// The recovery file's bytes for the sample change: "Tom" as the fifth line, every other empty.
std::string RecoveredTom() {
  std::string expected;
  for (int n = 1; n <= 550; ++n)
    expected += (n == 5 ? std::string("Tom") : std::string(1, '\0')) + "\r\n";
  return expected;
}

// Makes the sample change at the menu of `s` and comes back to it.
testing::AssertionResult MakeTheChange(PtySession& s) {
  s.Send("1\r5\r");
  if (auto r = s.WaitForText("Currently:"); !r) return r;
  s.Send("Tom\r0\r");
  return s.WaitUntil(
      [&] { return !s.screen().Contains("Currently:") && s.screen().Contains("Your Choice:"); },
      "the menu after the change");
}

// The parent of process `pid` and its command, from /proc; false once it is gone.
bool ParentAndName(pid_t pid, pid_t& parent, std::string& comm) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto open = stat.find('('), close = stat.rfind(')');
  if (open == std::string::npos || close == std::string::npos) return false;
  comm = stat.substr(open + 1, close - open - 1);
  std::istringstream rest(stat.substr(close + 2));
  std::string state;
  rest >> state >> parent;
  return true;
}

// A process below `ancestor` whose command is `comm`, or -1.
pid_t FindBelow(pid_t ancestor, const std::string& comm) {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = e.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = std::stoi(name);
    pid_t parent = 0;
    std::string found;
    if (!ParentAndName(pid, parent, found) || found != comm) continue;
    for (pid_t up = parent; up > 1;) {
      if (up == ancestor) return pid;
      std::string ignored;
      if (!ParentAndName(up, up, ignored)) break;
    }
  }
  return -1;
}

// Whether process `pid` is gone (or a zombie nobody has reaped yet).
bool Gone(pid_t pid) {
  pid_t parent = 0;
  std::string comm;
  if (!ParentAndName(pid, parent, comm)) return true;
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto close = stat.rfind(')');
  return close == std::string::npos || stat.substr(close + 2, 1) == "Z";
}

// Waits up to `ms` for `done`.
bool WaitFor(const std::function<bool()>& done, int ms) {
  const auto until = Clock::now() + Ms(ms);
  while (!done()) {
    if (Clock::now() >= until) return false;
    std::this_thread::sleep_for(Ms(10));
  }
  return true;
}

// Runs a command, returning its standard output.
std::string Output(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    pclose(p);
  }
  return out;
}

class HangUps : public InProgramFolder<> {
 protected:
  // A folder of its own for round `n`.
  std::filesystem::path Round(int n) const {
    const auto d = dir_ / ("round" + std::to_string(n));
    std::filesystem::create_directories(d);
    return d;
  }
  static std::string Read(const std::filesystem::path& p) { return support::ReadBytes(p.string()); }
};

TEST_F(HangUps, ASignalAndAFloodOfHangUpsStillLeaveTheRecoveryFile) {
  // The second signal comes at every moment of the ending, until the program is gone.
  constexpr int kRounds = 8;
  std::vector<std::unique_ptr<PtySession>> runs;
  for (int n = 0; n < kRounds; ++n) {
    Launch l;
    l.program = E2E_BLATHERMILL_PATH;
    l.cwd = Round(n).string();
    runs.push_back(std::make_unique<PtySession>(l));
  }
  for (auto& s : runs) {
    ASSERT_TRUE(s->WaitForText("Press any key to continue"));
    s->Send(" ");
    ASSERT_TRUE(s->WaitForText("Your Choice:"));
    ASSERT_TRUE(MakeTheChange(*s));
  }
  for (int n = 0; n < kRounds; ++n) {
    SCOPED_TRACE("round " + std::to_string(n));
    PtySession& s = *runs[n];
    s.Signal(n % 2 ? SIGTERM : SIGHUP);
    std::optional<ExitStatus> end;
    const auto until = Clock::now() + Ms(5000);
    while (!(end = s.WaitExit(Ms(0))) && Clock::now() < until) {
      s.Signal(SIGHUP);
      s.Pump();
      std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
    ASSERT_TRUE(end) << s.Dump();
    EXPECT_TRUE(end->exited && end->code == 128 + (n % 2 ? SIGTERM : SIGHUP)) << Describe(*end);
    EXPECT_EQ(Read(Round(n) / "BLATHERMILL-RECOVERED.BMD"), RecoveredTom());
  }
}

TEST_F(HangUps, ClosingTheWindowOfAWrappedProgramLeavesTheRecoveryFileEveryTime) {
  // An interactive shell runs the program through a wrapper; the window closes: the kernel's
  // hang-up and the shell's reach the program one after the other.
  constexpr int kRounds = 20;
  std::vector<std::unique_ptr<PtySession>> shells;
  for (int n = 0; n < kRounds; ++n) {
    Launch l;
    l.program = "/bin/bash";
    l.args = {"--norc", "--noprofile", "-i"};
    l.env = {{"PS1", "$ "}};
    l.cwd = Round(n).string();
    shells.push_back(std::make_unique<PtySession>(l));
  }
  for (auto& s : shells) {
    ASSERT_TRUE(s->WaitForText("$"));
    s->Send(std::string("sh -c '") + E2E_BLATHERMILL_PATH + "; true'\r");
  }
  std::vector<pid_t> mills;
  for (auto& s : shells) {
    ASSERT_TRUE(s->WaitForText("Press any key to continue"));
    s->Send(" ");
    ASSERT_TRUE(s->WaitForText("Your Choice:"));
    ASSERT_TRUE(MakeTheChange(*s));
    mills.push_back(FindBelow(s->pid(), "blathermill"));
    ASSERT_GT(mills.back(), 0);
  }
  for (auto& s : shells) s->Hangup();
  EXPECT_TRUE(WaitFor(
      [&] {
        for (pid_t p : mills)
          if (!Gone(p)) return false;
        return true;
      },
      5000));
  for (int n = 0; n < kRounds; ++n) {
    SCOPED_TRACE("round " + std::to_string(n));
    EXPECT_EQ(Read(Round(n) / "BLATHERMILL-RECOVERED.BMD"), RecoveredTom());
  }
}

// A tmux server of its own, on a socket in the test's folder, with no configuration read.
class InTmux : public HangUps {
 protected:
  void SetUp() override {
    HangUps::SetUp();
    tmux_ = "tmux -f /dev/null -S '" + (dir_ / "tmux.sock").string() + "' ";
  }
  void TearDown() override {
    std::system((tmux_ + "kill-server 2>/dev/null").c_str());
    HangUps::TearDown();
  }
  std::string tmux_;
};

TEST_F(InTmux, ClosingAWindowLeavesTheRecoveryFileEveryTime) {
  constexpr int kRounds = 20;
  const std::string command = std::string("sh -c '") + E2E_BLATHERMILL_PATH + "; true'";
  for (int n = 0; n < kRounds; ++n) {
    const std::string at = "-c '" + Round(n).string() + "' '" + command + "'";
    const std::string made =
        n == 0 ? tmux_ + "new-session -d -s t -x 80 -y 25 " + at : tmux_ + "new-window -t t " + at;
    ASSERT_EQ(std::system(made.c_str()), 0) << made;
  }
  auto pane = [&](int n) {
    return Output(tmux_ + "capture-pane -p -t t:" + std::to_string(n) + " 2>/dev/null");
  };
  auto keys = [&](int n, const std::string& k) {
    std::system((tmux_ + "send-keys -t t:" + std::to_string(n) + " " + k).c_str());
  };
  for (int n = 0; n < kRounds; ++n) {
    ASSERT_TRUE(WaitFor([&] { return pane(n).find("Press any key") != std::string::npos; }, 10000))
        << pane(n);
    keys(n, "Space");
  }
  for (int n = 0; n < kRounds; ++n) {
    ASSERT_TRUE(WaitFor([&] { return pane(n).find("Your Choice:") != std::string::npos; }, 5000))
        << pane(n);
    keys(n, "1 Enter 5 Enter");
  }
  for (int n = 0; n < kRounds; ++n) {
    ASSERT_TRUE(WaitFor([&] { return pane(n).find("Currently:") != std::string::npos; }, 5000))
        << pane(n);
    keys(n, "Tom Enter 0 Enter");
  }
  std::vector<pid_t> mills;
  for (int n = 0; n < kRounds; ++n) {
    ASSERT_TRUE(WaitFor(
        [&] {
          const std::string p = pane(n);
          return p.find("Currently:") == std::string::npos &&
                 p.find("Your Choice:") != std::string::npos;
        },
        5000))
        << pane(n);
    const std::string shell =
        Output(tmux_ + "list-panes -t t:" + std::to_string(n) + " -F '#{pane_pid}'");
    mills.push_back(FindBelow(std::atoi(shell.c_str()), "blathermill"));
    ASSERT_GT(mills.back(), 0) << shell;
  }
  // The last window closed ends the server; every window is closed one after the other.
  for (int n = 0; n < kRounds; ++n)
    std::system((tmux_ + "kill-window -t t:" + std::to_string(n)).c_str());
  EXPECT_TRUE(WaitFor(
      [&] {
        for (pid_t p : mills)
          if (!Gone(p)) return false;
        return true;
      },
      5000));
  for (int n = 0; n < kRounds; ++n) {
    SCOPED_TRACE("window " + std::to_string(n));
    EXPECT_EQ(Read(Round(n) / "BLATHERMILL-RECOVERED.BMD"), RecoveredTom());
  }
}

}  // namespace
}  // namespace e2e
