// The terminal's output: non-blocking writes that give up when the program must end.
#include "output.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "signals.h"

namespace titscr {
namespace {

// How often a write waiting for the terminal looks at the halt flag at most.
constexpr uint64_t kRoomCheckMs = 50;

}  // namespace

bool SameTerminal(int a, int b) {
  struct stat sa {
  }, sb{};
  return isatty(a) && isatty(b) && fstat(a, &sa) == 0 && fstat(b, &sb) == 0 &&
         sa.st_rdev == sb.st_rdev;
}

TerminalOutput::~TerminalOutput() {
  if (fd_ != STDOUT_FILENO) close(fd_);
}

void TerminalOutput::Open() {
  char name[256];
  if (ttyname_r(STDOUT_FILENO, name, sizeof name) != 0) return;
  const int fd = open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0 && SameTerminal(fd, STDOUT_FILENO)) {
    fd_ = fd;
  } else if (fd >= 0) {
    close(fd);
  }
}

bool TerminalOutput::HoldsStandardError() const {
  return fd_ != STDOUT_FILENO && SameTerminal(STDERR_FILENO, fd_);
}

bool TerminalOutput::TakesOutput() const {
  if (abandoned_) return false;
  pollfd p{fd_, POLLOUT, 0};
  return poll(&p, 1, 0) == 1 && (p.revents & POLLOUT);
}

std::size_t TerminalOutput::Write(std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    // Anything else: the terminal has gone; the next read of input ends the program.
    if (n < 0 && errno != EINTR && errno != EAGAIN) return 0;
    if (!AwaitRoom()) {
      abandoned_ = true;
      return bytes.size() - done;
    }
  }
  return 0;
}

bool TerminalOutput::AwaitRoom() {
  for (;;) {
    const uint64_t now = MonotonicMs();
    if (ending_by_ == UINT64_MAX ? PendingHalt() != 0 : now >= ending_by_) return false;
    // A signal interrupts the poll; the short timeout covers one that came just before it. The
    // wake-up pipe is left for the wait, which acts on what the handlers noted.
    pollfd p{fd_, POLLOUT, 0};
    const int timeout = static_cast<int>(std::min<uint64_t>(kRoomCheckMs, ending_by_ - now));
    if (poll(&p, 1, timeout) < 0 && errno != EINTR) return false;
    if (p.revents & (POLLOUT | POLLERR | POLLHUP | POLLNVAL)) return true;
  }
}

}  // namespace titscr
