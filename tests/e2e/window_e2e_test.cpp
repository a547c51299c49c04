// Both programs in a real window on a virtual X display (Xvfb): keys typed into the window with
// xdotool, the window's picture taken with xwd and read cell by cell against the screen model
// that the same keys and seed give on the headless backend; closing the window as a window
// manager does is a hang-up that keeps blathermill's unsaved lists and the game's journal, which
// --resume takes up in a window again, and so is the display's loss (the server ended, the
// client killed, a forwarded link dropped); a suspension stops it.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "game.h"
#include "headless.h"
#include "journal.h"
#include "pcfont.h"
#include "picture.h"
#include "raster.h"
#include "support/scratch_folder.h"

namespace {

// The journal `bytes` hold; a failure of the test when they hold none.
gobrik::Journal Understood(const std::string& bytes) {
  const titscr::Result<gobrik::Journal> j = gobrik::ParseJournal(bytes);
  if (j) return *j;
  ADD_FAILURE() << "the journal is not understood: " << j.why();
  return {};
}

namespace hl = titscr::headless;
using e2e::Mismatches;
using e2e::Picture;
using e2e::ShowsText;
using namespace std::chrono_literals;

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Starts `argv` in `dir` with `env` added to this process's environment; output to `log`.
pid_t Spawn(const std::vector<std::string>& argv, const std::string& dir,
            const std::vector<std::string>& env, const std::string& log) {
  const pid_t pid = fork();
  if (pid == 0) {
    // A group of its own, which this test's process keeps from being orphaned: the system drops
    // a stop from the keyboard (SIGTSTP) sent to an orphaned group, as a package build's is.
    setpgid(0, 0);
    if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(127);
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  return pid;
}

// Runs a command to its end; its standard output, or nothing when it failed.
std::optional<std::string> Output(const std::string& command) {
  FILE* p = popen(command.c_str(), "r");
  if (!p) return std::nullopt;
  std::string out;
  char buf[4096];
  std::size_t n = 0;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  if (pclose(p) != 0) return std::nullopt;
  return out;
}

// The state letter of process `pid` (R, S, T for stopped...), or '?' when it is gone.
char State(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), {});
  const std::size_t close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() ? '?' : stat[close + 2];
}

// Whether `pid` comes to be stopped (or not) within two seconds.
bool BecomesStopped(pid_t pid, bool stopped) {
  for (int i = 0; i < 100; ++i) {
    if ((State(pid) == 'T') == stopped) return true;
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

// The exit status of `pid` within `limit`, or nothing (the process is then killed).
std::optional<int> ExitWithin(pid_t pid, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (std::chrono::steady_clock::now() < end) {
    if (waitpid(pid, &status, WNOHANG) == pid)
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::this_thread::sleep_for(20ms);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return std::nullopt;
}

uint32_t Be32(const std::string& b, std::size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) << 24 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3]));
}

std::optional<Picture> ReadXwd(const std::string& b) {
  if (b.size() < 100) return std::nullopt;
  const uint32_t header = Be32(b, 0), width = Be32(b, 16), height = Be32(b, 20),
                 byte_order = Be32(b, 28), bpp = Be32(b, 44), line = Be32(b, 48),
                 colours = Be32(b, 76);
  const std::size_t data = header + colours * 12;
  if (bpp != 32 || b.size() < data + static_cast<std::size_t>(line) * height) return std::nullopt;
  Picture p;
  p.w = static_cast<int>(width);
  p.h = static_cast<int>(height);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      const std::size_t at = data + y * line + x * 4;
      uint32_t v = 0;
      for (int i = 0; i < 4; ++i) {
        const auto byte =
            static_cast<uint32_t>(static_cast<uint8_t>(b[at + static_cast<std::size_t>(i)]));
        v |= byte_order == 0 ? byte << (8 * i) : byte << (8 * (3 - i));
      }
      p.px.push_back(v & 0xFFFFFF);
    }
  return p;
}

// The journals the games left in the state folder `state`.
std::vector<std::string> Journals(const std::filesystem::path& state) {
  std::vector<std::string> out;
  const auto folder = state / "titscr";
  if (!std::filesystem::exists(folder)) return out;
  for (const auto& e : std::filesystem::directory_iterator(folder)) out.push_back(e.path());
  return out;
}

// How a window's display goes away.
enum class Loss { ServerTerminated, ServerKilled, WindowKilled, LinkDropped };

const char* Name(Loss how) {
  switch (how) {
    case Loss::ServerTerminated:
      return "the X server terminated";
    case Loss::ServerKilled:
      return "the X server killed";
    case Loss::WindowKilled:
      return "the client killed (xdotool windowkill)";
    case Loss::LinkDropped:
      return "the forwarded link dropped";
  }
  return "";
}

// Relays the X connections made to TCP port 6000 + N on the loopback (display localhost:N), as
// ssh -X forwards them, to the X server's socket `server`; killing the relay drops the link.
// The display's name, or nothing when no port was free.
std::optional<std::string> StartRelay(const std::string& server, pid_t& relay) {
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int n = 100;
  for (; n < 200; ++n) {
    at.sin_port = htons(static_cast<uint16_t>(6000 + n));
    if (bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0) break;
  }
  if (n == 200 || listen(listener, 8) != 0) {
    close(listener);
    return std::nullopt;
  }
  relay = fork();
  if (relay == 0) {
    for (;;) {
      const int client = accept(listener, nullptr, nullptr);
      if (client < 0) _exit(1);
      if (fork() != 0) {
        close(client);
        continue;
      }
      // A child for each connection, in the relay's group: both die with it.
      const int x = socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un to{};
      to.sun_family = AF_UNIX;
      server.copy(to.sun_path, sizeof to.sun_path - 1);
      if (connect(x, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) _exit(1);
      pollfd fds[2] = {{client, POLLIN, 0}, {x, POLLIN, 0}};
      char buf[65536];
      while (poll(fds, 2, -1) > 0) {
        for (int i = 0; i < 2; ++i) {
          if (!fds[i].revents) continue;
          const ssize_t got = read(fds[i].fd, buf, sizeof buf);
          if (got <= 0 || write(fds[1 - i].fd, buf, static_cast<std::size_t>(got)) != got) _exit(0);
        }
      }
      _exit(0);
    }
  }
  setpgid(relay, relay);
  close(listener);
  return "localhost:" + std::to_string(n);
}

class WindowE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    StartServer();
    const titscr::Result<titscr::PcFont> font = titscr::LoadPcFont();
    ASSERT_TRUE(font_ok_ = font.ok()) << font.why();
    font_ = *font;
  }
  void TearDown() override {
    if (program_ > 0) ExitWithin(program_, 0ms);
    StopRelay();
    StopServer();
    unsetenv("DISPLAY");
  }

  // Starts a virtual X server, the display of what follows.
  void StartServer() {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    xvfb_ = fork();
    if (xvfb_ == 0) {
      close(fds[0]);
      const int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
      const std::string fd = std::to_string(fds[1]);
      execlp(E2E_XVFB, E2E_XVFB, "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
             "-nolisten", "tcp", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb did not start";
    display_ = ":" + number;
    program_display_ = display_;
    setenv("DISPLAY", display_.c_str(), 1);
  }
  void StopServer(int sig = SIGTERM) {
    if (xvfb_ <= 0) return;
    kill(xvfb_, sig);
    waitpid(xvfb_, nullptr, 0);
    xvfb_ = -1;
  }
  // The programs started next reach the display through a relay, as through ssh -X.
  void ThroughRelay() {
    const auto relayed = StartRelay("/tmp/.X11-unix/X" + display_.substr(1), relay_);
    ASSERT_TRUE(relayed) << "no port for the relay";
    program_display_ = *relayed;
  }
  void StopRelay() {
    if (relay_ <= 0) return;
    kill(-relay_, SIGKILL);
    waitpid(relay_, nullptr, 0);
    relay_ = -1;
  }
  // Takes the window's display away from the program, as `how` says; its exit code.
  std::optional<int> LoseDisplay(Loss how) {
    switch (how) {
      case Loss::ServerTerminated:
        StopServer(SIGTERM);
        break;
      case Loss::ServerKilled:
        StopServer(SIGKILL);
        break;
      case Loss::WindowKilled:
        if (!Output(std::string(E2E_XDOTOOL) + " windowkill " + window_)) return std::nullopt;
        break;
      case Loss::LinkDropped:
        StopRelay();
        break;
    }
    const auto code = ExitWithin(program_, 5000ms);
    program_ = -1;
    return code;
  }
  // Starts the display anew, and the relay, for each way of losing it.
  void DisplayFor(Loss how) {
    if (xvfb_ <= 0) StartServer();
    program_display_ = display_;
    if (how == Loss::LinkDropped) ThroughRelay();
  }

  // Starts `exe --window` and `more` in the scratch folder, its state folder there too, and
  // waits for its window.
  void Start(const std::string& exe, const std::string& name,
             const std::vector<std::string>& more = {}) {
    std::vector<std::string> argv = {exe, "--window"};
    argv.insert(argv.end(), more.begin(), more.end());
    program_ = Spawn(
        argv, folder_.dir().string(),
        {"TITSCR_SEED=42", "DISPLAY=" + program_display_, "XDG_STATE_HOME=" + state_.string()},
        folder_ / "log");
    const auto id =
        Output(std::string(E2E_XDOTOOL) + " search --sync --onlyvisible --name " + name);
    ASSERT_TRUE(id) << Slurp(folder_ / "log");
    window_ = id->substr(0, id->find('\n'));
    ASSERT_TRUE(Output(std::string(E2E_XDOTOOL) + " windowfocus --sync " + window_));
  }
  // Presses keys (X key names) one by one.
  void Press(const std::string& keys) {
    ASSERT_TRUE(Output(std::string(E2E_XDOTOOL) + " key --delay 30 " + keys)) << keys;
  }
  // Takes the window's picture until `shows` holds for it; false when it never does.
  bool PictureShows(const std::function<bool(const Picture&)>& shows) {
    for (int tries = 0; tries < 25; ++tries) {
      std::this_thread::sleep_for(200ms);
      const auto shot = Output(std::string(E2E_XWD) + " -silent -id " + window_);
      if (!shot) continue;
      const auto pic = ReadXwd(*shot);
      if (pic && shows(*pic)) return true;
    }
    return false;
  }
  // Closes the window as a window manager does; the program's exit code.
  std::optional<int> CloseWindow() {
    if (!Output(std::string(E2E_X11_CLOSE) + " " + window_)) return std::nullopt;
    const auto code = ExitWithin(program_, 5000ms);
    program_ = -1;
    return code;
  }
  // Takes the window's picture until it shows `model`; "" once it does, else what differed.
  std::string ShowsModel(const titscr::Screen& model) {
    std::string last = "no picture";
    for (int tries = 0; tries < 25; ++tries) {
      std::this_thread::sleep_for(200ms);
      const auto shot = Output(std::string(E2E_XWD) + " -silent -id " + window_);
      if (!shot) continue;
      const auto pic = ReadXwd(*shot);
      if (!pic) continue;
      last = Mismatches(*pic, model, font_);
      if (last.empty()) return "";
    }
    return last;
  }

  // Plays the game on the headless backend in the scratch folder, with the seed and keys that
  // take the window's game below to its first move, then the keys `then`.
  void PlayHeadless(std::string_view then = {}) {
    const std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(folder_.dir());
    setenv("TITSCR_SEED", "42", 1);
    // The headless game keeps a journal too: in a folder of its own.
    setenv("XDG_STATE_HOME", (folder_ / ".headless-state").c_str(), 1);
    hl::Start();
    hl::KeysAt(100, "k");
    hl::KeysAt(5000, "2\rAnn\rBob\r    ");
    if (!then.empty()) hl::KeysAt(9000, then);
    hl::RunProgram(gobrik::Game);
    unsetenv("TITSCR_SEED");
    unsetenv("XDG_STATE_HOME");
    std::filesystem::current_path(old);
  }
  // Takes the game in the window to its first move: two players, Ann and Bob, dice stopped.
  void PlayToFirstMove() {
    Press("k");
    std::this_thread::sleep_for(300ms);
    Press("2 Return A n n Return B o b Return");
    // Each press stops a spinning dice: given time to spin first, as a person would.
    for (int i = 0; i < 4; ++i) {
      std::this_thread::sleep_for(400ms);
      Press("space");
    }
  }

  support::ScratchFolder folder_;
  const std::filesystem::path state_ = folder_ / ".state";
  pid_t xvfb_ = -1, relay_ = -1, program_ = -1;
  std::string display_, program_display_, window_;
  titscr::PcFont font_;
  bool font_ok_ = false;
};

TEST_F(WindowE2e, TheGameInAWindowShowsItsModelAndClosingKeepsItResumable) {
  folder_.Write("board.dat", Slurp(std::string(E2E_DATA_DIR) + "/board.dat"));
  // The model the keys give: at the first move, waiting for an arrow key.
  PlayHeadless();
  const titscr::Screen model = hl::Model();
  ASSERT_NE(hl::Dump().find("Move"), std::string::npos) << hl::Dump();

  Start(GOBRIKBOARD_PATH, "gobrikboard");
  PlayToFirstMove();
  EXPECT_EQ(ShowsModel(model), "") << hl::Dump();

  EXPECT_EQ(CloseWindow(), std::optional<int>(128 + SIGHUP)) << Slurp(folder_ / "log");
  // The game closed in its first move is kept, unfinished, and goes on in a window again from
  // the start of that turn: its dice spinning.
  const std::vector<std::string> journals = Journals(state_);
  ASSERT_EQ(journals.size(), 1u);
  const gobrik::Journal kept = Understood(Slurp(journals[0]));
  EXPECT_FALSE(kept.finished);
  Start(GOBRIKBOARD_PATH, "gobrikboard", {"--resume"});
  EXPECT_TRUE(PictureShows([&](const Picture& p) {
    return ShowsText(p, font_, 55, 16, "Press key to stop dice");
  })) << Slurp(folder_ / "log");
  EXPECT_EQ(CloseWindow(), std::optional<int>(128 + SIGHUP)) << Slurp(folder_ / "log");
  EXPECT_EQ(Journals(state_).size(), 1u);
}

// Lines `line` in the file `path`.
int CountLines(const std::string& path, std::string_view line) {
  std::ifstream in(path);
  int n = 0;
  for (std::string l; std::getline(in, l);) n += l == line;
  return n;
}

// A step the rules bar rings the display's bell, once for each bell the game rings: none while
// the game is set up, one for each try.
TEST_F(WindowE2e, ABarredStepRingsTheDisplaysBellOnceATry) {
  // Every piece starts on the pen's exit column, where a step left is barred with a bell.
  std::string board = Slurp(std::string(E2E_DATA_DIR) + "/board.dat");
  board = board.substr(0, board.find("20 27\r\n")) +
          "12 15\r\n11 22\r\n11 15\r\n13 15\r\n14 15\r\n13 15\r\n";
  folder_.Write("board.dat", board);
  PlayHeadless("44");
  ASSERT_EQ(hl::Bells(), 2) << hl::Dump();

  const std::string heard = folder_ / "bells";
  const pid_t listener = Spawn({E2E_X11_BELLS}, "", {"DISPLAY=" + display_}, heard);
  for (int i = 0; i < 100 && CountLines(heard, "ready") == 0; ++i)
    std::this_thread::sleep_for(20ms);
  ASSERT_EQ(CountLines(heard, "ready"), 1) << Slurp(heard);
  Start(GOBRIKBOARD_PATH, "gobrikboard");
  PlayToFirstMove();
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(CountLines(heard, "bell"), 0);
  Press("4 4");
  for (int i = 0; i < 100 && CountLines(heard, "bell") < 2; ++i) std::this_thread::sleep_for(20ms);
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(CountLines(heard, "bell"), 2) << Slurp(folder_ / "log");
  ExitWithin(listener, 0ms);
}

// The data file of lists empty but for a "Tom" as the fifth subject.
std::string ListsWithTomFifth() {
  std::string lists;
  for (int n = 1; n <= 550; ++n)
    lists += (n == 5 ? std::string("Tom") : std::string(1, '\0')) + "\r\n";
  return lists;
}

TEST_F(WindowE2e, ClosingBlathermillsWindowKeepsTheUnsavedLists) {
  Start(E2E_BLATHERMILL_PATH, "blathermill");
  Press("k");
  std::this_thread::sleep_for(500ms);
  Press("1 Return 5 Return");
  std::this_thread::sleep_for(500ms);
  Press("T o m Return 0 Return");
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(CloseWindow(), std::optional<int>(128 + SIGHUP)) << Slurp(folder_ / "log");
  EXPECT_EQ(Slurp(folder_ / "BLATHERMILL-RECOVERED.BMD"), ListsWithTomFifth())
      << Slurp(folder_ / "log");
  EXPECT_NE(Slurp(folder_ / "log").find("unsaved changes written to"), std::string::npos)
      << Slurp(folder_ / "log");
}

// A display that goes away is a hang-up, however it goes: the unsaved lists in the recovery file,
// exit 129, and not a word of Xlib's.
TEST_F(WindowE2e, ALostDisplayKeepsBlathermillsUnsavedLists) {
  for (const Loss how :
       {Loss::ServerTerminated, Loss::ServerKilled, Loss::WindowKilled, Loss::LinkDropped}) {
    SCOPED_TRACE(Name(how));
    DisplayFor(how);
    std::filesystem::remove(folder_ / "BLATHERMILL-RECOVERED.BMD");
    Start(E2E_BLATHERMILL_PATH, "blathermill");
    Press("k");
    std::this_thread::sleep_for(500ms);
    Press("1 Return 5 Return");
    std::this_thread::sleep_for(500ms);
    Press("T o m Return 0 Return");
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(LoseDisplay(how), std::optional<int>(128 + SIGHUP)) << Slurp(folder_ / "log");
    const std::string log = Slurp(folder_ / "log");
    EXPECT_NE(log.find("blathermill: unsaved changes written to"), std::string::npos) << log;
    EXPECT_EQ(log.find("X connection"), std::string::npos) << log;
    EXPECT_EQ(Slurp(folder_ / "BLATHERMILL-RECOVERED.BMD"), ListsWithTomFifth()) << log;
  }
}

// The same for the game: its journal kept unfinished and said so, exit 129.
TEST_F(WindowE2e, ALostDisplayKeepsTheGameInItsJournal) {
  folder_.Write("board.dat", Slurp(std::string(E2E_DATA_DIR) + "/board.dat"));
  for (const Loss how :
       {Loss::ServerTerminated, Loss::ServerKilled, Loss::WindowKilled, Loss::LinkDropped}) {
    SCOPED_TRACE(Name(how));
    DisplayFor(how);
    std::filesystem::remove_all(state_);
    Start(GOBRIKBOARD_PATH, "gobrikboard");
    PlayToFirstMove();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(LoseDisplay(how), std::optional<int>(128 + SIGHUP)) << Slurp(folder_ / "log");
    const std::string log = Slurp(folder_ / "log");
    EXPECT_NE(log.find("gobrikboard: the game is kept in "), std::string::npos) << log;
    EXPECT_EQ(log.find("X connection"), std::string::npos) << log;
    const std::vector<std::string> journals = Journals(state_);
    ASSERT_EQ(journals.size(), 1u);
    EXPECT_FALSE(Understood(Slurp(journals[0])).finished);
  }
}

// Ctrl-Z in the terminal the window came from stops the program as any other; continued, it
// waits on, and a termination request ends it as on the terminal.
TEST_F(WindowE2e, ASuspensionStopsTheProgramUntilItIsContinued) {
  Start(E2E_BLATHERMILL_PATH, "blathermill");
  kill(program_, SIGTSTP);
  EXPECT_TRUE(BecomesStopped(program_, true)) << "state " << State(program_);
  kill(program_, SIGCONT);
  EXPECT_TRUE(BecomesStopped(program_, false)) << "state " << State(program_);
  kill(program_, SIGTERM);
  const auto code = ExitWithin(program_, 5000ms);
  program_ = -1;
  EXPECT_EQ(code, std::optional<int>(128 + SIGTERM)) << Slurp(folder_ / "log");
}

}  // namespace
