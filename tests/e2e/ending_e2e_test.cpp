// The sentence generator ended or suspended from outside where that is hard: a hang-up on top of
// another ending signal (the second hang-up of a closed window), directly, under a wrapper and in
// tmux; a halt while the terminal takes no output at all; and over a remote link, where the
// terminal's answers come late or split, Ctrl-Z and the quit under a wrapper, with the shell's
// prompt that must never get a byte of an answer.
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/ioctl.h>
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
#include <utility>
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
  // Waits for every program of `mills` to be gone, then expects the recovery file of each round.
  void ExpectEachRecovered(const std::vector<pid_t>& mills) const {
    EXPECT_TRUE(WaitFor(
        [&] {
          for (pid_t p : mills)
            if (!Gone(p)) return false;
          return true;
        },
        5000));
    for (std::size_t n = 0; n < mills.size(); ++n) {
      SCOPED_TRACE("round " + std::to_string(n));
      EXPECT_EQ(Read(Round(static_cast<int>(n)) / "BLATHERMILL-RECOVERED.BMD"), RecoveredTom());
    }
  }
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
  ExpectEachRecovered(mills);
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
    // Each window at its own index: a bare "t" may name a window still called "tmux" while its
    // shell starts, whose index is then taken.
    const std::string made = n == 0 ? tmux_ + "new-session -d -s t -x 80 -y 25 " + at
                                    : tmux_ + "new-window -t t:" + std::to_string(n) + " " + at;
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
  ExpectEachRecovered(mills);
}

// The bytes process `pid` has written so far (its write calls' count), or -1 once it is gone.
long long Written(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/io");
  std::string key;
  long long value = 0;
  while (in >> key >> value)
    if (key == "wchar:") return value;
  return -1;
}

// Whether the pipe that process `pid` reads is full, as far as writes of a few hundred bytes fill
// it.
bool Full(pid_t pid) {
  const int fd = open(("/proc/" + std::to_string(pid) + "/fd/0").c_str(), O_RDONLY | O_NONBLOCK);
  if (fd < 0) return false;
  int n = 0;
  ioctl(fd, FIONREAD, &n);
  const int size = fcntl(fd, F_GETPIPE_SZ);
  close(fd);
  // Small writes leave part of each page of the pipe unused.
  return size > 0 && n >= size - 8192;
}

TEST_F(HangUps, AHaltEndsTheProgramAtOnceWhileTheTerminalTakesNoOutput) {
  // The terminal's reader stops: `script` copies the program's output into a pipe nobody reads.
  for (const int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(strsignal(sig));
    const auto folder = Round(sig);
    Launch l;
    l.program = "/bin/sh";
    l.args = {"-c", std::string("script -q -c '") + E2E_BLATHERMILL_PATH +
                        "; echo $? >rc' /dev/null | sleep 600"};
    l.cwd = folder.string();
    PtySession s(l);
    pid_t mill = -1;
    ASSERT_TRUE(WaitFor([&] { return (mill = FindBelow(s.pid(), "blathermill")) > 0; }, 5000));
    // The change typed blind, a pause for each screen; none of it is shown anywhere.
    for (const char* keys : {" ", "1\r5\r", "Tom\r0\r"}) {
      std::this_thread::sleep_for(Ms(300));
      s.Send(keys);
    }
    // Repaints of the whole screen until the pipe and the terminal are full and a write waits.
    long long before = -1000;
    ASSERT_TRUE(WaitFor(
        [&] {
          for (int i = 0; i < 50; ++i) {
            kill(mill, SIGWINCH);
            std::this_thread::sleep_for(Ms(2));
          }
          const long long now = Written(mill);
          // A wake-up byte a signal still counts: no repaint went out, though the terminal's
          // side has taken all it can.
          const bool stuck = now - before < 100 && Full(FindBelow(s.pid(), "sleep"));
          before = now;
          return stuck;
        },
        20000));
    for (int i = 0; i < 300; ++i) kill(mill, SIGWINCH);
    const auto asked = Clock::now();
    kill(mill, sig);
    EXPECT_TRUE(WaitFor([&] { return Gone(mill); }, 3000)) << Output(
        "cat /proc/" + std::to_string(mill) + "/stat /proc/" + std::to_string(mill) + "/wchan");
    EXPECT_LT(Clock::now() - asked, Ms(500));
    EXPECT_TRUE(WaitFor([&] { return !Read(folder / "rc").empty(); }, 1000));
    EXPECT_EQ(Read(folder / "rc"), std::to_string(128 + sig) + "\n");
    EXPECT_EQ(Read(folder / "BLATHERMILL-RECOVERED.BMD"), RecoveredTom());
    if (!Gone(mill)) kill(mill, SIGKILL);
    kill(-s.pid(), SIGKILL);  // the pipeline with it
  }
}

TEST_F(HangUps, AnAnswerSplitInTwoIsNeverTakenForKeys) {
  Launch l;
  l.program = E2E_BLATHERMILL_PATH;
  l.cwd = dir_.string();
  PtySession s(l);
  ASSERT_TRUE(s.WaitForText("Press any key to continue"));
  s.Send(" ");
  ASSERT_TRUE(s.WaitForText("Your Choice:"));
  // "ESC [" at once, "0n" 60 ms later: longer than a lone Escape waits.
  s.SplitAnswers(Ms(60));
  auto choice = [&] {
    for (int y = 1; y <= s.screen().rows(); ++y)
      if (s.screen().Row(y).starts_with("Your Choice:")) return s.screen().Row(y);
    return std::string();
  };
  const std::pair<const char*, const char*> steps[] = {
      {"1", "Your Choice:  1"}, {"2", "Your Choice:  12"}, {"\x7f", "Your Choice:  1"}};
  for (const auto& step : steps) {
    const std::string shows = step.second;
    s.Send(step.first);
    ASSERT_TRUE(s.WaitUntil([&] { return choice() == shows; }, shows));
    // Its answer, split, has come meanwhile or comes now: still the same.
    const auto until = Clock::now() + Ms(300);
    while (Clock::now() < until) s.Pump(Ms(10));
    EXPECT_EQ(choice(), shows);
  }
}

// An interactive shell in a terminal whose input reaches it `delay` late, which runs the sentence
// generator through a wrapper.
struct ShellWithTheProgram {
  ShellWithTheProgram(const std::filesystem::path& dir, Ms delay) {
    Launch l;
    l.program = "/bin/bash";
    l.args = {"--norc", "--noprofile", "-i"};
    l.env = {{"PS1", "$ "}};
    l.cwd = dir.string();
    l.input_delay = delay;
    s = std::make_unique<PtySession>(l);
  }
  // The last row with anything on it, and the row above it.
  std::string LastRow(int above = 0) const {
    for (int y = s->screen().rows(); y >= 1; --y)
      if (!s->screen().Row(y).empty()) return y > above ? s->screen().Row(y - above) : "";
    return {};
  }
  std::unique_ptr<PtySession> s;
  pid_t mill = -1;
};
using Shells = std::vector<std::unique_ptr<ShellWithTheProgram>>;

// Reads every session's terminal until `done` holds for each (or, with no `done`, for `ms`); the
// sessions go on side by side, each terminal answering as it reads.
testing::AssertionResult InEach(Shells& shells,
                                const std::function<bool(ShellWithTheProgram&)>& done,
                                std::string_view what, Ms ms) {
  const auto until = Clock::now() + ms;
  for (;;) {
    bool all = true;
    for (auto& sh : shells) {
      sh->s->Pump();
      all = all && done && done(*sh);
    }
    if (all) return testing::AssertionSuccess();
    if (Clock::now() >= until) break;
    std::this_thread::sleep_for(Ms(5));
  }
  if (!done) return testing::AssertionSuccess();
  auto failure = testing::AssertionFailure() << "timed out waiting for " << what;
  for (auto& sh : shells)
    if (!done(*sh)) return failure << "; a screen:\n" << sh->s->Dump();
  return failure;
}

// The state letter of process `pid`, or "" once it is gone.
std::string StateOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() ? "" : stat.substr(close + 2, 1);
}

class OverARemoteLink : public HangUps, public testing::WithParamInterface<int> {
 protected:
  Ms Delay() const { return Ms(GetParam()); }
  // Long enough for a few round trips.
  Ms Patience() const { return 6 * Delay() + Ms(5000); }
  // Starts `n` shells, each running the program, at its menu.
  testing::AssertionResult StartAtMenu(Shells& shells, int n) {
    for (int i = 0; i < n; ++i)
      shells.push_back(std::make_unique<ShellWithTheProgram>(Round(i), Delay()));
    auto r = InEach(
        shells, [](auto& sh) { return sh.LastRow() == "$"; }, "the prompt", Patience());
    if (!r) return r;
    // The program by a short name, so that the shell's "Stopped" line fits on one row.
    for (int i = 0; i < n; ++i) {
      std::filesystem::create_symlink(E2E_BLATHERMILL_PATH, Round(i) / "blathermill");
      shells[i]->s->Send("sh -c './blathermill; true'\r");
    }
    r = InEach(
        shells, [](auto& sh) { return sh.s->screen().Contains("Press any key to continue"); },
        "the title", Patience());
    if (!r) return r;
    for (auto& sh : shells) sh->s->Send(" ");
    r = InEach(
        shells, [](auto& sh) { return sh.s->screen().Contains("Your Choice:"); }, "the menu",
        Patience());
    if (!r) return r;
    for (auto& sh : shells)
      if ((sh->mill = FindBelow(sh->s->pid(), "blathermill")) <= 0)
        return testing::AssertionFailure() << "no program";
    return testing::AssertionSuccess();
  }
};

TEST_P(OverARemoteLink, CtrlZUnderAWrapperGivesTheShellItsPromptAndNoAnswer) {
  // Twenty rounds in all, shared among sessions side by side on the slow link.
  const int sessions = GetParam() >= 1000 ? 10 : 2, rounds = 20 / sessions;
  Shells shells;
  ASSERT_TRUE(StartAtMenu(shells, sessions));
  for (auto& sh : shells) sh->s->Send("7\r100\rn\r");  // the sentence stream, a frame each 100 ms
  ASSERT_TRUE(InEach(
      shells, [](auto& sh) { return !sh.s->screen().Contains("Your Choice:"); }, "the sentences",
      Patience()));
  for (int round = 1; round <= rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    for (auto& sh : shells) sh->s->Send("\x1a");
    ASSERT_TRUE(InEach(
        shells,
        [](auto& sh) {
          return StateOf(sh.mill) == "T" && !sh.s->screen().AltScreen() && sh.LastRow() == "$" &&
                 sh.LastRow(1).find("Stopped") != std::string::npos;
        },
        "the program stopped, the shell's \"Stopped\" and its prompt", Patience()));
    InEach(shells, nullptr, "", 2 * Delay() + Ms(100));
    for (auto& sh : shells) {
      EXPECT_EQ(sh->LastRow(), "$") << sh->s->Dump();  // nothing typed into the shell
      sh->s->Send("fg\r");
    }
    ASSERT_TRUE(InEach(
        shells, [](auto& sh) { return StateOf(sh.mill) != "T" && sh.s->screen().AltScreen(); },
        "the program running and its screen back", Patience()));
  }
  for (auto& sh : shells) sh->s->Send("x");
  ASSERT_TRUE(InEach(
      shells, [](auto& sh) { return sh.s->screen().Contains("Press a key to return to menu"); },
      "the end of the sentences", Patience()));
  for (auto& sh : shells) sh->s->Send(" 14\r");
  ASSERT_TRUE(InEach(
      shells, [](auto& sh) { return StateOf(sh.mill).empty(); }, "the end", Patience()));
}

TEST_P(OverARemoteLink, AQuitUnderAWrapperLeavesNothingAtThePrompt) {
  constexpr int kQuits = 20;
  Shells shells;
  ASSERT_TRUE(StartAtMenu(shells, kQuits));
  for (auto& sh : shells) sh->s->Send("14\r");
  ASSERT_TRUE(InEach(
      shells, [](auto& sh) { return StateOf(sh.mill).empty(); }, "the end", Patience()));
  InEach(shells, nullptr, "", 2 * Delay() + Ms(100));
  for (int n = 0; n < kQuits; ++n) {
    SCOPED_TRACE("quit " + std::to_string(n));
    EXPECT_FALSE(shells[n]->s->screen().AltScreen());
    EXPECT_EQ(shells[n]->LastRow(), "$") << shells[n]->s->Dump();
  }
}

TEST_P(OverARemoteLink, CtrlCAndCtrlBackslashLeaveNoAnswerToTheShell) {
  // Half the sessions end by Ctrl-C, half by Ctrl-\, each just after a key whose echo went out
  // with a status query: the signal reaches the program before the answer does.
  constexpr int kSessions = 12;
  Shells shells;
  ASSERT_TRUE(StartAtMenu(shells, kSessions));
  for (auto& sh : shells) sh->s->Send("1");
  InEach(shells, nullptr, "", Ms(50));
  for (int n = 0; n < kSessions; ++n) shells[n]->s->Send(n % 2 ? "\x1c" : "\x03");
  ASSERT_TRUE(InEach(
      shells, [](auto& sh) { return StateOf(sh.mill).empty(); }, "the end", Patience()));
  InEach(shells, nullptr, "", 2 * Delay() + Ms(100));
  for (auto& sh : shells) sh->s->Send("echo MARK\r");
  InEach(
      shells, [](auto& sh) { return sh.LastRow() == "$" && sh.LastRow(1) == "MARK"; },
      "the shell's answer", Patience());
  for (int n = 0; n < kSessions; ++n) {
    SCOPED_TRACE(n % 2 ? "Ctrl-\\" : "Ctrl-C");
    EXPECT_FALSE(shells[n]->s->screen().AltScreen());
    // Nothing before the command on its line, nothing after its output.
    EXPECT_EQ(shells[n]->LastRow(2), "$ echo MARK") << shells[n]->s->Dump();
    EXPECT_EQ(shells[n]->LastRow(1), "MARK") << shells[n]->s->Dump();
    EXPECT_EQ(shells[n]->LastRow(), "$") << shells[n]->s->Dump();
  }
}

INSTANTIATE_TEST_SUITE_P(Delays, OverARemoteLink, testing::Values(100, 1200),
                         [](const auto& info) { return std::to_string(info.param) + "ms"; });

}  // namespace
}  // namespace e2e
