// The tests' X server and screenshots: Xvfb with -displayfd, so that parallel tests each get a
// free display; xwd and netpbm's xwdtopnm for the pictures, taken at whatever depth they come in
// (a GL terminal's root window gives 16 bits a channel) and scaled to 8.
#include "x_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <tuple>

// Runs helper processes and turns window dumps into pixels that can be compared as 8-bit colours.
// XDisplay starts its server through a Child, which owns the process and ends it on destruction,
// and learns the display's number from a pipe with ReadLine. Screenshot needs that name, so it
// depends on the constructor having finished; it fills a Shot whose colours Off can compare with a
// tolerance.
extern char** environ;

namespace e2e {

bool Rgb::operator<(const Rgb& o) const {
  return std::tie(r, g, b) < std::tie(o.r, o.g, o.b);
}

std::ostream& operator<<(std::ostream& os, const Rgb& c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", c.r, c.g, c.b);
  return os << buf;
}

Rgb FromHex(unsigned v) {
  // Red is not masked, so v should fit in 24 bits: 0x1280ff gives 18, 128, 255.
  return {static_cast<int>(v >> 16), static_cast<int>(v >> 8 & 255), static_cast<int>(v & 255)};
}

int Off(const Rgb& a, const Rgb& b) {
  // The largest difference in one channel, not a sum: #102030 against #122a30 gives 10.
  return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

Child::Child(const std::vector<std::string>& argv, const std::vector<int>& keep,
             const std::vector<std::pair<std::string, std::string>>& env, bool clean) {
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ > 0) return;
  // Clears close-on-exec, so these descriptors stay open in the new program under the same
  // numbers.
  for (int fd : keep) fcntl(fd, F_SETFD, 0);
  if (clean) clearenv();
  for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
  const int null = open("/dev/null", O_RDWR);
  dup2(null, 0);
  dup2(null, 2);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  execvp(args[0], args.data());
  // Reached only when execvp fails; _exit keeps the forked copy from running the parent's exit
  // handlers or flushing its buffered output twice.
  _exit(127);
}

Child::Child(Child&& o) noexcept : pid_(std::exchange(o.pid_, -1)) {}

Child& Child::operator=(Child&& o) noexcept {
  // The process held before passes to o, whose destructor ends it.
  std::swap(pid_, o.pid_);
  return *this;
}

Child::~Child() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

std::string ReadLine(int fd, int ms) {
  std::string line;
  char c = 0;
  while (line.empty() || line.back() != '\n') {
    pollfd p{fd, POLLIN, 0};
    // The limit is for each byte, not the whole line. A timeout, end of file or error returns what
    // has come so far, perhaps nothing.
    if (poll(&p, 1, ms) <= 0 || read(fd, &c, 1) != 1) break;
    line += c;
  }
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return line;
}

XDisplay::XDisplay(int width, int height) {
  int display_pipe[2];
  if (pipe(display_pipe) != 0) throw std::runtime_error("no pipe");
  x_ = Child({"Xvfb", "-displayfd", std::to_string(display_pipe[1]), "-screen", "0",
              std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten", "tcp"},
             {display_pipe[1]}, {});
  // With the parent's writing end closed, a server that dies early gives end of file at once
  // instead of the full ten-second wait.
  close(display_pipe[1]);
  name_ = ":" + ReadLine(display_pipe[0], 10000);
  close(display_pipe[0]);
  if (name_ == ":") throw std::runtime_error("Xvfb did not start (package xvfb)");
}

Shot XDisplay::Screenshot(const std::string& window) const {
  const std::string which = window.empty() ? "-root" : "-id 0x" + window;
  const std::string command =
      "xwd -silent -display " + name_ + " " + which + " | xwdtopnm 2>/dev/null";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) throw std::runtime_error("cannot run xwd");
  std::string data;
  char buf[65536];
  for (std::size_t n; (n = fread(buf, 1, sizeof buf, pipe.get())) > 0;) data.append(buf, n);
  std::istringstream header(data);
  std::string magic;
  Shot p;
  int max = 0;
  header >> magic >> p.width >> p.height >> max;
  const int bytes = max > 255 ? 2 : 1;
  // One whitespace byte parts the header from the pixels. After a failed parse tellg gives -1, so
  // start is 0 and the checks below throw.
  const auto start = static_cast<std::size_t>(header.tellg()) + 1;
  const auto count = static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height);
  if (magic != "P6" || max < 1 || max > 65535 ||
      data.size() < start + 3 * static_cast<std::size_t>(bytes) * count)
    throw std::runtime_error("no picture from xwd and xwdtopnm (packages x11-apps, netpbm)");
  const auto* px = reinterpret_cast<const unsigned char*>(data.data() + start);
  const auto channel = [&](std::size_t i) {
    const int v = bytes == 2 ? px[2 * i] << 8 | px[2 * i + 1] : px[i];
    // Rounds to nearest: with max 65535, 32768 becomes 128.
    return (v * 255 + max / 2) / max;
  };
  p.pixels.reserve(count);
  for (std::size_t i = 0; i < count; ++i)
    p.pixels.push_back({channel(3 * i), channel(3 * i + 1), channel(3 * i + 2)});
  return p;
}

}  // namespace e2e
