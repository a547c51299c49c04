// The signal handlers of a program that holds the terminal, and what they share with it: the
// flags, the wake-up pipe and what a crash handler needs. Handlers touch nothing else.
#include "handlers.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace titscr {

namespace {

volatile sig_atomic_t resized = 0;
volatile sig_atomic_t suspend_asked = 0;
volatile sig_atomic_t continued = 0;
int wake_write_fd = -1;

volatile sig_atomic_t have_termios = 0;
struct termios original_termios;
// The terminal's own strings for "attributes off", "cursor normal" and "leave the alternate
// screen", filled before the first crash handler can run.
char reset_bytes[256];
std::size_t reset_len = 0;

// A crash from a stack overflow needs a stack of its own to run the handler on.
alignas(16) char crash_stack[64 * 1024];

// Wakes the wait from a handler; a full pipe already wakes it.
void Wake() {
  const int saved = errno;
  const char b = 0;
  if (write(wake_write_fd, &b, 1) < 0) {
  }
  errno = saved;
}

// A break, termination or hang-up: the wait ends the program.
void OnEndingSignal(int sig) {
  NoteHalt(sig);
  Wake();
}

// A resize, a suspension or a continuation: the wait acts on it.
void OnJobSignal(int sig) {
  if (sig == SIGWINCH) resized = 1;
  if (sig == SIGTSTP) suspend_asked = 1;
  if (sig == SIGCONT) continued = 1;
  Wake();
}

// Gives the terminal back with async-signal-safe calls only, then dies of the signal as it
// would have without us.
void OnCrashSignal(int sig) {
  if (have_termios) tcsetattr(STDIN_FILENO, TCSANOW, &original_termios);
  if (write(STDOUT_FILENO, reset_bytes, reset_len) < 0) {
  }
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  raise(sig);
}

// Makes the descriptor non-blocking and closed on exec.
void SetPipeFlags(int fd) {
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  fcntl(fd, F_SETFD, FD_CLOEXEC);
}

// Reads a flag and clears it.
bool Take(volatile sig_atomic_t& flag) {
  if (!flag) return false;
  flag = 0;
  return true;
}

}  // namespace

Outcome SignalHandlers::Open() {
  if (pipe(wake_) != 0) return Failure{std::string("no pipe for signals: ") + std::strerror(errno)};
  SetPipeFlags(wake_[0]);
  SetPipeFlags(wake_[1]);
  wake_write_fd = wake_[1];
  return Outcome::Ok();
}

void SignalHandlers::Install() {
  if (!installed_) {
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i)
      sigaction(kEndingSignals[i], nullptr, &saved_ending_[i]);
    for (std::size_t i = 0; i < std::size(kJobSignals); ++i)
      sigaction(kJobSignals[i], nullptr, &saved_job_[i]);
    for (std::size_t i = 0; i < std::size(kCrashSignals); ++i)
      sigaction(kCrashSignals[i], nullptr, &saved_crash_[i]);
    stack_t ss{};
    ss.ss_sp = crash_stack;
    ss.ss_size = sizeof crash_stack;
    sigaltstack(&ss, &saved_stack_);
  }
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  // An ending signal interrupts whatever call waits (a write to a pipe nobody reads, a read of
  // a silent FIFO), so that the program ends at once; the text files then end it.
  sa.sa_flags = 0;
  sa.sa_handler = OnEndingSignal;
  for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
    // A signal the caller set to be ignored (nohup, a background job) stays ignored.
    if (saved_ending_[i].sa_handler != SIG_IGN) sigaction(kEndingSignals[i], &sa, nullptr);
  }
  // Interrupted file reads and writes carry on by themselves; the wait has its pipe.
  sa.sa_flags = SA_RESTART;
  sa.sa_handler = OnJobSignal;
  for (int sig : kJobSignals) sigaction(sig, &sa, nullptr);
  sa.sa_handler = OnCrashSignal;
  sa.sa_flags = SA_ONSTACK;
  for (int sig : kCrashSignals) sigaction(sig, &sa, nullptr);
  installed_ = true;
}

void SignalHandlers::Close() {
  if (installed_) {
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i)
      sigaction(kEndingSignals[i], &saved_ending_[i], nullptr);
    for (std::size_t i = 0; i < std::size(kJobSignals); ++i)
      sigaction(kJobSignals[i], &saved_job_[i], nullptr);
    for (std::size_t i = 0; i < std::size(kCrashSignals); ++i)
      sigaction(kCrashSignals[i], &saved_crash_[i], nullptr);
    sigaltstack(&saved_stack_, nullptr);
    installed_ = false;
  }
  for (int& fd : wake_) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  wake_write_fd = -1;
  ClearHalt();
  resized = 0;
  suspend_asked = 0;
  continued = 0;
}

void SignalHandlers::SetCrashSettings(const struct termios& original) {
  original_termios = original;
  have_termios = 1;
}

void SignalHandlers::SetCrashReset(std::string_view bytes) {
  reset_len = std::min(bytes.size(), sizeof reset_bytes);
  std::memcpy(reset_bytes, bytes.data(), reset_len);
}

void SignalHandlers::ForgetCrashSettings() {
  have_termios = 0;
}

void SignalHandlers::DrainWake() {
  char drain[64];
  while (read(wake_[0], drain, sizeof drain) > 0) {
  }
}

bool SignalHandlers::TakeResized() {
  return Take(resized);
}

bool SignalHandlers::TakeSuspendAsked() {
  return Take(suspend_asked);
}

bool SignalHandlers::TakeContinued() {
  return Take(continued);
}

}  // namespace titscr
