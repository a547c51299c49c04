// Reading the terminal's input without being stopped by it, and decoding it.
#include "input.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace titscr {

bool TerminalInput::Own() {
  const pid_t owner = tcgetpgrp(STDIN_FILENO);
  return owner < 0 || owner == getpgrp();
}

ssize_t TerminalInput::Read(std::size_t size, uint64_t now, std::string& keys) {
  last_.resize(size);
  // SIGTTIN held: a read of input that is not ours fails with EIO instead of stopping us.
  sigset_t ttin, before;
  sigemptyset(&ttin);
  sigaddset(&ttin, SIGTTIN);
  pthread_sigmask(SIG_BLOCK, &ttin, &before);
  const ssize_t n = read(STDIN_FILENO, last_.data(), size);
  const int saved = errno;
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  last_.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  errno = saved;
  if (n <= 0) return n;
  decoder_.Feed(last_, keys);
  if (decoder_.Pending()) escape_deadline_ = now + static_cast<uint64_t>(escape_ms_);
  errno = saved;
  return n;
}

}  // namespace titscr
