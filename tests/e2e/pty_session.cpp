// Starting a program in a pseudo-terminal, talking to it and ending it.
#include "pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>

namespace e2e {

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

// The child's environment: a small fixed base, then the launch's own variables.
std::vector<std::string> Environment(const Launch& launch) {
  std::vector<std::pair<std::string, std::string>> vars = {
      {"PATH", "/usr/local/bin:/usr/bin:/bin"},
      {"HOME", std::getenv("HOME") ? std::getenv("HOME") : "/"},
      {"LANG", "C.UTF-8"},
      {"TERM", launch.term},
      // The games' journals stay in the program's folder, out of the user's own state folder.
      {"XDG_STATE_HOME",
       (launch.cwd.empty() ? std::filesystem::current_path().string() : launch.cwd) + "/.state"},
  };
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* v = std::getenv(name)) vars.emplace_back(name, v);
  }
  for (const auto& [name, value] : launch.env) {
    bool replaced = false;
    for (auto& v : vars) {
      if (v.first == name) v.second = value, replaced = true;
    }
    if (!replaced) vars.emplace_back(name, value);
  }
  std::vector<std::string> out;
  for (const auto& [name, value] : vars) out.push_back(name + "=" + value);
  return out;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (auto& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// In the forked child: makes the pseudo-terminal its controlling terminal and its standard
// streams, gives it default signal handling, and runs the program. Only async-signal-safe calls.
[[noreturn]] void StartChild(int slave, const char* cwd, char* const argv[], char* const envp[]) {
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);
  setsid();
  ioctl(slave, TIOCSCTTY, 0);
  dup2(slave, 0);
  dup2(slave, 1);
  dup2(slave, 2);
  if (*cwd && chdir(cwd) != 0) {
    static const char msg[] = "cannot enter the working directory\r\n";
    (void)!write(2, msg, sizeof msg - 1);
    _exit(126);
  }
  execve(argv[0], argv, envp);
  static const char msg[] = "cannot start the program\r\n";
  (void)!write(2, msg, sizeof msg - 1);
  _exit(127);
}

}  // namespace

std::string Describe(const ExitStatus& s) {
  if (s.exited) return "exited with code " + std::to_string(s.code);
  return std::string("killed by signal ") + std::to_string(s.signal) + " (" + strsignal(s.signal) +
         ")";
}

PtySession::PtySession(const Launch& launch)
    : screen_(launch.cols, launch.rows), input_delay_(launch.input_delay) {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0) Fail("posix_openpt");
  if (grantpt(master_) != 0 || unlockpt(master_) != 0) Fail("grantpt/unlockpt");
  char name[128];
  if (ptsname_r(master_, name, sizeof name) != 0) Fail("ptsname_r");
  slave_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave_ < 0) Fail(std::string("open ") + name);
  winsize ws{};
  ws.ws_col = static_cast<unsigned short>(launch.cols);
  ws.ws_row = static_cast<unsigned short>(launch.rows);
  if (ioctl(master_, TIOCSWINSZ, &ws) != 0) Fail("TIOCSWINSZ");
  if (launch.line_speed != 0) {
    termios t{};
    if (tcgetattr(slave_, &t) != 0 || cfsetospeed(&t, launch.line_speed) != 0 ||
        cfsetispeed(&t, launch.line_speed) != 0 || tcsetattr(slave_, TCSANOW, &t) != 0)
      Fail("setting the line's speed");
  }
  initial_modes_ = Modes();
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  if (launch.link_bytes_per_second > 0)
    link_ = std::make_unique<SlowLink>(launch.link_bytes_per_second);
  screen_.AnswerBackground(launch.answers_background, launch.light_background);
  real_ = launch.real_terminal;
  if (real_ >= 0) answers_ = Answers::Dropped;
  // The emulator answers from inside Pump, so its few bytes go out without reading more output.
  screen_.OnReply([this, identity = launch.identity](std::string_view reply) {
    const bool who = reply.starts_with("\x1b[>") && reply.ends_with('c');
    const std::string s = who && !identity.empty() ? "\x1b[>" + identity + "c" : std::string(reply);
    ++answers_made_;
    if (answers_ == Answers::Dropped) return;
    if (answers_ == Answers::Held) {
      held_answers_ += s;
      return;
    }
    if (split_gap_ > Ms(0) && s.size() > split_at_) {
      Queue(s.substr(0, split_at_));
      Queue(s.substr(split_at_), split_gap_);
      return;
    }
    Queue(s);
  });

  std::vector<std::string> args = {launch.program};
  args.insert(args.end(), launch.args.begin(), launch.args.end());
  std::vector<std::string> env = Environment(launch);
  std::vector<char*> argv = Pointers(args), envp = Pointers(env);
  pid_ = fork();
  if (pid_ < 0) Fail("fork");
  if (pid_ == 0) StartChild(slave_, launch.cwd.c_str(), argv.data(), envp.data());
}

PtySession::~PtySession() {
  if (running()) {
    kill(pid_, SIGKILL);
    Reap(0);
  }
  if (master_ >= 0) close(master_);
  if (slave_ >= 0) close(slave_);
}

void PtySession::SetAnswers(Answers a) {
  answers_ = a;
  if (a == Answers::Given && !held_answers_.empty()) Send(std::exchange(held_answers_, {}));
}

void PtySession::Queue(std::string_view bytes, Ms after) {
  if (input_delay_ == Ms(0) && after == Ms(0) && in_flight_.empty()) return WriteNow(bytes);
  in_flight_.emplace_back(Clock::now() + input_delay_ + after, std::string(bytes));
  Deliver();
}

Ms PtySession::Deliver() {
  const auto now = Clock::now();
  // In order: a later part never overtakes an earlier one.
  while (!in_flight_.empty() && in_flight_.front().first <= now) {
    const std::string bytes = std::move(in_flight_.front().second);
    in_flight_.pop_front();
    WriteNow(bytes);
  }
  if (in_flight_.empty()) return Ms(60000);
  return std::chrono::ceil<Ms>(in_flight_.front().first - now);
}

void PtySession::WriteNow(std::string_view bytes) {
  while (!bytes.empty() && master_ >= 0) {
    const ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n < 0 && errno != EINTR) return;  // a program that reads nothing loses them
    if (n > 0) bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void PtySession::Send(std::string_view bytes) {
  if (input_delay_ > Ms(0)) return Queue(bytes);
  const auto give_up = Clock::now() + Ms(5000);
  while (!bytes.empty() && master_ >= 0) {
    const ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) Fail("write to the pseudo-terminal");
    if (Clock::now() > give_up) throw std::runtime_error("the program does not read its input");
    Pump(Ms(10));  // a program blocked on writing its output may be what keeps input from moving
  }
}

std::size_t PtySession::Pump(Ms wait) {
  if (master_ < 0) return 0;
  wait = std::min(wait, Deliver());
  if (link_) return PumpLink(wait);
  if (real_ >= 0) return PumpReal(wait);
  pollfd p{master_, POLLIN, 0};
  if (poll(&p, 1, static_cast<int>(wait.count())) <= 0 || !(p.revents & POLLIN)) return 0;
  std::size_t total = 0;
  char buf[8192];
  for (;;) {
    const ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) break;  // nothing more for now (EAGAIN), or no writer left (EIO)
    total += static_cast<std::size_t>(n);
    screen_.Feed(std::string_view(buf, static_cast<std::size_t>(n)));
  }
  bytes_written_ += total;
  return total;
}

// Everything the program has written goes into the line at once (as far as the line holds it);
// the terminal gets only what the line has carried, and answers queries as they reach it.
std::size_t PtySession::PumpLink(Ms wait) {
  const auto give_up = Clock::now() + wait;
  bool hung_up = false;
  for (;;) {
    const auto now = Clock::now();
    char buf[8192];
    while (!link_->Full()) {
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      bytes_written_ += static_cast<std::size_t>(n);
      link_->Accept(std::string_view(buf, static_cast<std::size_t>(n)), now);
    }
    const std::string carried = link_->Take(now);
    if (!carried.empty()) {
      screen_.Feed(carried);
      return carried.size();
    }
    if (now >= give_up) return 0;
    auto until = give_up;
    if (link_->Queued() > 0) until = std::min(until, link_->NextArrival());
    const int ms = static_cast<int>(std::chrono::ceil<Ms>(until - now).count());
    if (hung_up || link_->Full()) {
      poll(nullptr, 0, ms);
      continue;
    }
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, ms) > 0 && !(p.revents & POLLIN)) {
      if (link_->Queued() == 0) return 0;  // no writer left and nothing on the line
      hung_up = true;
    }
  }
}

// Writes all of `bytes` to a descriptor that may take them in pieces.
static void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p{fd, POLLOUT, 0};
      poll(&p, 1, 100);
    } else if (n < 0 && errno != EINTR) {
      return;
    }
  }
}

// The program's output goes to the emulator and to the real terminal; the real terminal's
// answers go to the program as they come.
std::size_t PtySession::PumpReal(Ms wait) {
  pollfd p[2] = {{master_, POLLIN, 0}, {real_, POLLIN, 0}};
  if (poll(p, 2, static_cast<int>(wait.count())) <= 0) return 0;
  char buf[8192];
  if (p[1].revents & POLLIN) {
    const ssize_t n = read(real_, buf, sizeof buf);
    if (n > 0) WriteAll(master_, std::string_view(buf, static_cast<std::size_t>(n)));
  }
  std::size_t total = 0;
  if (!(p[0].revents & POLLIN)) return 0;
  for (;;) {
    const ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) break;
    const std::string_view bytes(buf, static_cast<std::size_t>(n));
    total += bytes.size();
    screen_.Feed(bytes);
    WriteAll(real_, bytes);
  }
  bytes_written_ += total;
  return total;
}

testing::AssertionResult PtySession::WaitUntil(const std::function<bool()>& done,
                                               std::string_view what, Ms timeout) {
  const auto give_up = Clock::now() + timeout;
  for (;;) {
    Pump();
    if (done()) return testing::AssertionSuccess();
    const auto now = Clock::now();
    if (now >= give_up) break;
    Pump(std::min(Ms(20), std::chrono::duration_cast<Ms>(give_up - now) + Ms(1)));
  }
  Reap(WNOHANG);
  auto failure = testing::AssertionFailure();
  failure << "timed out after " << timeout.count() << " ms waiting for " << what;
  if (status_) failure << " (the program " << Describe(*status_) << ")";
  return failure << "; the screen:\n" << Dump();
}

testing::AssertionResult PtySession::WaitForText(std::string_view utf8, Ms timeout) {
  return WaitUntil([&] { return screen_.Contains(utf8); }, "\"" + std::string(utf8) + "\"",
                   timeout);
}

void PtySession::Resize(int cols, int rows) {
  while (Pump() > 0) {
  }  // what was written for the old size is shown at the old size
  screen_.Resize(cols, rows);
  winsize ws{};
  ws.ws_col = static_cast<unsigned short>(cols);
  ws.ws_row = static_cast<unsigned short>(rows);
  if (ioctl(master_, TIOCSWINSZ, &ws) != 0) Fail("TIOCSWINSZ");
}

void PtySession::Signal(int sig) {
  if (running()) kill(pid_, sig);
}

void PtySession::Hangup() {
  if (master_ >= 0) close(master_);
  master_ = -1;
  // The kept slave side would hold the terminal open; only the program may keep it now.
  if (slave_ >= 0) close(slave_);
  slave_ = -1;
}

std::optional<ExitStatus> PtySession::WaitExit(Ms timeout) {
  const auto give_up = Clock::now() + timeout;
  while (!status_) {
    Reap(WNOHANG);
    if (status_) break;
    if (Clock::now() >= give_up) return std::nullopt;
    if (master_ >= 0) {
      Pump(Ms(10));
    } else {
      usleep(10000);  // no terminal left to wait on
    }
  }
  // The last output may reach the terminal's side a moment after the program has gone.
  while (Pump(Ms(50)) > 0) {
  }
  return status_;
}

void PtySession::Reap(int wait_flags) {
  if (!running()) return;
  int status = 0;
  rusage usage{};
  pid_t r;
  do {
    r = wait4(pid_, &status, wait_flags, &usage);
  } while (r < 0 && errno == EINTR);
  if (r != pid_) return;
  ExitStatus s;
  s.exited = WIFEXITED(status);
  s.code = s.exited ? WEXITSTATUS(status) : -1;
  s.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  s.usage = usage;
  status_ = s;
}

termios PtySession::Modes() const {
  termios t{};
  const int fd = master_ >= 0 ? master_ : slave_;
  if (tcgetattr(fd, &t) != 0) Fail("tcgetattr");
  return t;
}

bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

std::string DescribeModes(const termios& t) {
  char buf[160];
  std::snprintf(buf, sizeof buf, "iflag %#o oflag %#o cflag %#o lflag %#o VMIN %d VTIME %d",
                t.c_iflag, t.c_oflag, t.c_cflag, t.c_lflag, t.c_cc[VMIN], t.c_cc[VTIME]);
  return buf;
}

testing::AssertionResult GaveTheTerminalBack(const PtySession& s) {
  if (!SameModes(s.Modes(), s.InitialModes()))
    return testing::AssertionFailure() << "modes now:    " << DescribeModes(s.Modes())
                                       << "\nmodes before: " << DescribeModes(s.InitialModes());
  if (!s.screen().CursorVisible()) return testing::AssertionFailure() << "the cursor is hidden";
  if (s.screen().AltScreen()) return testing::AssertionFailure() << "still on the alternate screen";
  if (!s.screen().PenIsPlain()) return testing::AssertionFailure() << "the pen is not plain";
  return testing::AssertionSuccess();
}

}  // namespace e2e
