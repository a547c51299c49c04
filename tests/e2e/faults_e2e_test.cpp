// Both programs against faults that only a real terminal, a real signal or a real limit shows: a
// copy file that is a pipe whose reader leaves or stops reading, a file-size limit, job control
// under a wrapper, a huge board file, and a break in the middle of a large backup or of the load
// of a huge data file.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "program_folder.h"
#include "pty_session.h"

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds since `t`.
long long Since(Clock::time_point t) {
  return std::chrono::duration_cast<Ms>(Clock::now() - t).count();
}

// A way to end the program from outside, and the exit code it gives.
struct Ending {
  const char* name;
  std::function<void(PtySession&)> take;
  int code;
};
const Ending kEndings[] = {
    {"Ctrl-C", [](PtySession& s) { s.Send("\x03"); }, 128 + SIGINT},
    {"SIGTERM", [](PtySession& s) { s.Signal(SIGTERM); }, 128 + SIGTERM},
    {"SIGHUP", [](PtySession& s) { s.Signal(SIGHUP); }, 128 + SIGHUP},
};

// Ends the program by `way`: it must be gone within 0.5 s with its code, the terminal given back.
void EndsAtOnce(PtySession& s, const Ending& way) {
  const auto asked = Clock::now();
  way.take(s);
  const auto end = s.WaitExit();
  ASSERT_TRUE(end) << s.Dump();
  EXPECT_LT(Since(asked), 500);
  EXPECT_TRUE(end->exited && end->code == way.code) << Describe(*end);
  EXPECT_TRUE(GaveTheTerminalBack(s));
}

// A data file whose first entry of every list is a long one, so that each sentence is long.
std::string LongLists() {
  std::string data;
  for (int l = 1; l <= 5; ++l) {
    data += std::string(90, static_cast<char>('a' + l)) + "\r\n";
    for (int e = 2; e <= 100; ++e) data += std::string(1, '\0') + "\r\n";
  }
  for (int k = 1; k <= 50; ++k) data += std::string(1, '\0') + "\r\n";
  return data;
}

class Faults : public InProgramFolder<> {
 protected:
  // The sentence generator with the long lists loaded and one change not saved.
  std::unique_ptr<PtySession> MillWithChanges(const Launch& l) {
    std::ofstream(dir_ / "LONG.BMD", std::ios::binary) << LongLists();
    auto s = std::make_unique<PtySession>(l);
    EXPECT_TRUE(s->WaitForText("Press any key to continue"));
    s->Send(" ");
    EXPECT_TRUE(s->WaitForText("Your Choice:"));
    s->Send("10\rLONG\r");
    EXPECT_TRUE(s->WaitForText("File Loaded:  LONG.BMD"));
    s->Send("1\r5\r");
    EXPECT_TRUE(s->WaitForText("Currently:"));
    s->Send("Tom\r0\r");
    EXPECT_TRUE(s->WaitForText("Your Choice:"));
    return s;
  }
  Launch Mill() const {
    Launch l;
    l.program = E2E_BLATHERMILL_PATH;
    l.cwd = dir_.string();
    return l;
  }
  // The program started by a shell that first runs `setup`, as a script would.
  Launch Wrapped(const char* program, const std::string& setup) const {
    Launch l;
    l.program = "/bin/sh";
    l.args = {"-c", setup + "; exec \"$0\"", program};
    l.cwd = dir_.string();
    return l;
  }
};

// Quits at the menu, the changes still unsaved: the warning, yes, exit 0, the terminal back.
void QuitWithTheChangesUnsaved(PtySession& s) {
  s.Send("14\r");
  ASSERT_TRUE(s.WaitForText("Your changes haven't been saved!"));
  s.Send("y\r");
  const auto end = s.WaitExit();
  ASSERT_TRUE(end) << s.Dump();
  EXPECT_TRUE(end->exited && end->code == 0) << Describe(*end);
  EXPECT_TRUE(GaveTheTerminalBack(s));
}

// A FIFO as the copy file, with the test holding its reading end and a pipe of one page.
class PipeCopy : public Faults {
 protected:
  void SetUp() override {
    Faults::SetUp();
    ASSERT_EQ(mkfifo((dir_ / "pipe").c_str(), 0600), 0);
    // Closed on exec: the program must not hold a reader of its own.
    reader_ = open((dir_ / "pipe").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader_, 0);
    ASSERT_GE(fcntl(reader_, F_SETPIPE_SZ, 4096), 0);
  }
  void TearDown() override {
    if (reader_ >= 0) close(reader_);
    Faults::TearDown();
  }
  int Waiting() const {
    int n = 0;
    ioctl(reader_, FIONREAD, &n);
    return n;
  }
  // Starts the sentences into the pipe.
  std::unique_ptr<PtySession> StreamIntoThePipe() {
    auto s = MillWithChanges(Mill());
    s->Send("7\r100\ry\r");
    EXPECT_TRUE(s->WaitForText("Enter the full filename:"));
    s->Send("pipe\r");
    EXPECT_TRUE(s->WaitUntil([&] { return Waiting() > 0; }, "sentences in the pipe"));
    return s;
  }
  int reader_ = -1;
};

TEST_F(PipeCopy, AReaderThatLeavesIsAFailedWriteAndTheMenuComesBack) {
  auto s = StreamIntoThePipe();
  close(reader_);
  reader_ = -1;
  ASSERT_TRUE(s->WaitForText("Could not write pipe:  Broken pipe"));
  ASSERT_TRUE(s->WaitForText("Press a key to return to menu"));
  s->Send(" ");
  ASSERT_TRUE(s->WaitForText("Your Choice:"));
  // The change is still unsaved.
  ASSERT_NO_FATAL_FAILURE(QuitWithTheChangesUnsaved(*s));
}

TEST_F(PipeCopy, AReaderThatStopsReadingLetsEveryEndingSignalEndTheProgramAtOnce) {
  for (const auto& way : kEndings) {
    SCOPED_TRACE(way.name);
    std::filesystem::remove(dir_ / "LONG-RECOVERED.BMD");
    auto s = StreamIntoThePipe();
    // Full, and staying so: the program waits inside a write.
    int last = -1;
    ASSERT_TRUE(s->WaitUntil(
        [&] {
          const int now = Waiting();
          const bool still = now == last && now > 3000;
          last = now;
          // The terminal keeps reading and answering meanwhile, as a terminal does: the
          // sentences follow its pace.
          const auto until = Clock::now() + Ms(300);
          while (Clock::now() < until) s->Pump(Ms(20));
          return still;
        },
        "a full pipe", Ms(10000)));
    ASSERT_NO_FATAL_FAILURE(EndsAtOnce(*s, way));
    EXPECT_NE(Bytes("LONG-RECOVERED.BMD").find("\r\nTom\r\n"), std::string::npos);
    // The next run reads a pipe emptied of this one's sentences.
    char drain[4096];
    while (read(reader_, drain, sizeof drain) > 0) {
    }
  }
}

TEST_F(Faults, ASaveOverTheFileSizeLimitFailsAndKeepsTheOldFileAndTheChanges) {
  auto s = MillWithChanges(Wrapped(E2E_BLATHERMILL_PATH, "ulimit -f 2"));
  s->Send("9\r");
  ASSERT_TRUE(s->WaitForText("Could not save LONG.BMD:  File too large"));
  ASSERT_TRUE(s->WaitForText("Press any key to continue"));
  s->Send(" ");
  ASSERT_TRUE(s->WaitForText("Your Choice:"));
  EXPECT_EQ(Bytes("LONG.BMD"), LongLists());
  ASSERT_NO_FATAL_FAILURE(QuitWithTheChangesUnsaved(*s));
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir_))
    names.push_back(e.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"LONG.BMD"});
}

// The state letter of process `pid` ("R", "S", "T", ...), or "" once it is gone.
std::string StateOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() ? "" : stat.substr(close + 2, 1);
}

// The process of session `sid` whose command is `comm`, or -1.
pid_t FindInSession(pid_t sid, const std::string& comm) {
  for (const auto& e : std::filesystem::directory_iterator("/proc")) {
    const std::string name = e.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = std::stoi(name);
    std::string stat;
    try {
      std::ifstream in(e.path() / "stat");
      stat.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const std::exception&) {
      continue;  // a process of another test that ended while it was read
    }
    const auto open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    if (stat.substr(open + 1, close - open - 1) != comm) continue;
    // After the name: state, parent, process group, session.
    std::istringstream rest(stat.substr(close + 2));
    std::string state;
    long ppid = 0, pgrp = 0, session = 0;
    rest >> state >> ppid >> pgrp >> session;
    if (session == sid) return pid;
  }
  return -1;
}

TEST_F(Faults, SuspendAndResumeWorkUnderAWrapperRoundAfterRound) {
  Launch l;
  l.program = "/bin/bash";
  l.args = {"--norc", "--noprofile", "-i"};
  l.env = {{"PS1", "$ "}};
  l.cwd = dir_.string();
  PtySession s(l);
  ASSERT_TRUE(s.WaitForText("$"));
  // The shell forks the program and waits for it, as a script without exec or `time` does.
  s.Send(std::string("sh -c '") + E2E_BLATHERMILL_PATH + "; exit $?'\r");
  ASSERT_TRUE(s.WaitForText("Press any key to continue"));
  s.Send(" ");
  ASSERT_TRUE(s.WaitForText("Your Choice:"));
  const pid_t mill = FindInSession(s.pid(), "blathermill");
  ASSERT_GT(mill, 0);
  for (int round = 1; round <= 10; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // Once the update has come whole: under a wrapper the shell takes the terminal at once, and
    // reads what the terminal still owes the program.
    while (s.Pump(Ms(30)) > 0) {
    }
    s.Send("\x1a");
    ASSERT_TRUE(s.WaitUntil([&] { return StateOf(mill) == "T" && !s.screen().AltScreen(); },
                            "the program stopped and the shell's screen back"));
    s.Send("fg\r");
    ASSERT_TRUE(s.WaitUntil(
        [&] {
          return StateOf(mill) != "T" && s.screen().AltScreen() &&
                 s.screen().Contains("Your Choice:");
        },
        "the program running and its screen back"));
    // Keys reach it: a wrong choice of this round is answered.
    const std::string wrong = std::to_string(100 + round);
    s.Send(wrong + "\r");
    ASSERT_TRUE(s.WaitUntil(
        [&] {
          return s.screen().Contains("Your Choice:  " + wrong) &&
                 s.screen().Row(s.screen().rows()).starts_with("Your Choice:") &&
                 StateOf(mill) != "T";
        },
        "an answer to a key"));
  }
  s.Send("14\r");
  ASSERT_TRUE(s.WaitUntil([&] { return StateOf(mill).empty(); }, "the program's end"));
  s.Send("echo rc=$?\r");
  ASSERT_TRUE(s.WaitForText("rc=0"));
  EXPECT_FALSE(s.screen().AltScreen());
  EXPECT_TRUE(s.screen().CursorVisible());
  s.Send("exit\r");
  EXPECT_TRUE(s.WaitExit());
}

TEST_F(Faults, AHugeBoardFileIsRefusedAtOnceNamingItEvenUnderAMemoryLimit) {
  const auto board = dir_ / "board.dat";
  std::ofstream(board, std::ios::binary) << "";
  std::filesystem::resize_file(board, std::uintmax_t{1} << 30);  // sparse: no disk used
  auto s = std::make_unique<PtySession>(Wrapped(GOBRIKBOARD_PATH, "ulimit -v 262144"));
  ASSERT_TRUE(s->WaitForText("Gobrik:  the Computerized Board Game"));
  s->Send("k");
  ASSERT_TRUE(s->WaitForText("How many players?"));
  s->Send("2\rA\r");
  ASSERT_TRUE(s->WaitForText("Player 2?"));
  const auto asked = Clock::now();
  s->Send("B\r");
  const auto end = s->WaitExit();
  ASSERT_TRUE(end) << s->Dump();
  EXPECT_LT(Since(asked), 250);
  EXPECT_TRUE(end->exited && end->code == 1) << Describe(*end);
  EXPECT_NE(s->screen().Joined().find("gobrikboard: cannot read " + board.string() +
                                      ": too long for a board (over 65536 bytes)"),
            std::string::npos)
      << s->Dump();
  EXPECT_TRUE(GaveTheTerminalBack(*s));
  EXPECT_LT(end->usage.ru_maxrss, 64 * 1024);  // kilobytes
}

TEST_F(Faults, ABreakInTheMiddleOfALargeBackupEndsItAtOnceLeavingNoCopy) {
  const auto drive = dir_ / "drive";
  std::filesystem::create_directory(drive);
  std::ofstream(dir_ / "BIG.BMD", std::ios::binary) << "";
  std::filesystem::resize_file(dir_ / "BIG.BMD", std::uintmax_t{1} << 30);
  Launch l = Mill();
  l.env = {{"TITSCR_DRIVE_A", drive.string()}};
  PtySession s(l);
  ASSERT_TRUE(s.WaitForText("Press any key to continue"));
  s.Send(" ");
  ASSERT_TRUE(s.WaitForText("Your Choice:"));
  s.Send("12\rBIG\ra\r");
  // Under way: the unfinished copy has grown.
  ASSERT_TRUE(s.WaitUntil(
      [&] {
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(drive, ec))
          if (std::filesystem::file_size(e.path(), ec) > (1u << 20) && !ec) return true;
        return false;
      },
      "a copy under way"));
  const auto asked = Clock::now();
  s.Send("\x03");
  const auto end = s.WaitExit();
  ASSERT_TRUE(end) << s.Dump();
  EXPECT_LT(Since(asked), 250);
  EXPECT_TRUE(end->exited && end->code == 128 + SIGINT) << Describe(*end);
  EXPECT_TRUE(GaveTheTerminalBack(s));
  EXPECT_TRUE(std::filesystem::is_empty(drive));
}

// The menu's load reads no further than a data file can go, as the command line does: a 20 GB
// file (before: read for some 90 s with nothing shown) shows its name and "LOADING DATA!" at once,
// then one line says it is no data file; a break at the pause still ends the program at once,
// writing nothing.
TEST_F(Faults, AHugeDataFileIsRefusedAtOnceAndABreakStillEndsTheProgram) {
  const auto huge = dir_ / "HUGE.BMD";
  std::ofstream(huge, std::ios::binary) << "";
  std::filesystem::resize_file(huge, std::uintmax_t{20} << 30);  // sparse: 20 GB of byte 0
  for (const auto& way : kEndings) {
    SCOPED_TRACE(way.name);
    auto s = StartAtMenu(E2E_BLATHERMILL_PATH);
    const auto asked = Clock::now();
    s->Send("10\rHUGE\r");
    ASSERT_TRUE(s->WaitForText("Press any key to continue"));
    EXPECT_LT(Since(asked), 1000);
    const std::string shown = s->screen().Joined();
    EXPECT_NE(shown.find("Could not load HUGE.BMD:  too long for a data file (550 lines not ended "
                         "within 1048576 bytes)"),
              std::string::npos)
        << s->Dump();
    EXPECT_NE(shown.find("HUGE"), std::string::npos) << s->Dump();
    EXPECT_LT(shown.find("HUGE"), shown.find("LOADING DATA!")) << s->Dump();
    ASSERT_NO_FATAL_FAILURE(EndsAtOnce(*s, way));
    EXPECT_EQ(support::Names(dir_.string()), std::vector<std::string>{"HUGE.BMD"});
  }
}

}  // namespace
}  // namespace e2e
