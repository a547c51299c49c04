// Runs a program in a pseudo-terminal of its own between it and the terminal tally itself runs
// in, passing every byte both ways unchanged and window sizes on, and appends every byte the
// program writes to a log: the program's own output, counted where a multiplexer stands between
// it and the emulator that reads the screen.
//
//   tally LOG PROGRAM [ARGUMENT...]
//
// While the program runs, LOG.pid holds its process id; once it has ended, LOG.rss its peak
// resident memory in KiB. Tally ends with the program's exit code.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

int wake[2] = {-1, -1};

// A window size change: the loop passes it on.
void OnWinch(int) {
  const int saved = errno;
  const char b = 0;
  (void)!write(wake[1], &b, 1);
  errno = saved;
}

// Writes all of `n` bytes; false when the descriptor is gone.
bool WriteAll(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    const ssize_t w = write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && errno == EAGAIN) {
      pollfd out{fd, POLLOUT, 0};
      poll(&out, 1, 100);
      continue;
    }
    if (w <= 0) return false;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

// Writes a file whole under its name, so that a reader never sees half of it.
void WriteFile(const std::string& path, const std::string& text) {
  const std::string part = path + ".part";
  std::ofstream(part) << text << '\n';
  std::rename(part.c_str(), path.c_str());
}

// Copies the window size of standard input to the program's terminal.
void PassSize(int master) {
  winsize ws{};
  if (ioctl(STDIN_FILENO, TIOCGWINSZ, &ws) == 0) ioctl(master, TIOCSWINSZ, &ws);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: tally LOG PROGRAM [ARGUMENT...]\n");
    return 2;
  }
  const std::string log_path = argv[1];
  const int log = open(log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (log < 0 || master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 || pipe(wake) != 0) {
    std::perror("tally");
    return 1;
  }
  const char* slave_name = ptsname(master);
  termios outer{};
  const bool have_outer = tcgetattr(STDIN_FILENO, &outer) == 0;
  PassSize(master);
  const pid_t child = fork();
  if (child < 0) {
    std::perror("tally: fork");
    return 1;
  }
  if (child == 0) {
    setsid();
    const int slave = open(slave_name, O_RDWR);
    if (slave < 0) _exit(127);
    ioctl(slave, TIOCSCTTY, 0);
    // The program finds the modes a terminal has before it starts.
    if (have_outer) tcsetattr(slave, TCSANOW, &outer);
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(slave, 2);
    if (slave > 2) close(slave);
    execvp(argv[2], argv + 2);
    _exit(127);
  }
  WriteFile(log_path + ".pid", std::to_string(child));
  if (have_outer) {
    termios raw = outer;
    cfmakeraw(&raw);
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  }
  struct sigaction sa {};
  sa.sa_handler = OnWinch;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGWINCH, &sa, nullptr);
  fcntl(wake[0], F_SETFL, O_NONBLOCK);

  bool input_open = true;
  for (;;) {
    pollfd fds[3] = {{master, POLLIN, 0},
                     {STDIN_FILENO, static_cast<short>(input_open ? POLLIN : 0), 0},
                     {wake[0], POLLIN, 0}};
    if (poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    char buf[8192];
    if (fds[2].revents & POLLIN) {
      while (read(wake[0], buf, sizeof buf) > 0) {
      }
      PassSize(master);
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      const ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0 && errno != EINTR && errno != EAGAIN) break;  // EIO: the program has ended
      if (n > 0) {
        // Logged before it goes on, so that whatever the screen shows is counted already.
        WriteAll(log, buf, static_cast<std::size_t>(n));
        if (!WriteAll(STDOUT_FILENO, buf, static_cast<std::size_t>(n))) break;
      }
    }
    if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
      const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
      if (n > 0) {
        WriteAll(master, buf, static_cast<std::size_t>(n));
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        input_open = false;
        kill(child, SIGHUP);
      }
    }
  }
  int status = 0;
  rusage usage{};
  while (wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  WriteFile(log_path + ".rss", std::to_string(usage.ru_maxrss));
  if (have_outer) tcsetattr(STDIN_FILENO, TCSANOW, &outer);
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}
