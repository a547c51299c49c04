// The line's speed and the driver's queue, as the system reports them.
#include "line.h"

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace titscr {
namespace {

// The bits a second of a speed constant; 0 for one not listed.
long Baud(speed_t s) {
  struct Speed {
    speed_t code;
    long baud;
  };
  static constexpr Speed kSpeeds[] = {
      {B50, 50},       {B75, 75},         {B110, 110},       {B134, 134},       {B150, 150},
      {B200, 200},     {B300, 300},       {B600, 600},       {B1200, 1200},     {B1800, 1800},
      {B2400, 2400},   {B4800, 4800},     {B9600, 9600},     {B19200, 19200},   {B38400, 38400},
      {B57600, 57600}, {B115200, 115200}, {B230400, 230400}, {B460800, 460800}, {B921600, 921600},
  };
  for (const Speed& k : kSpeeds)
    if (k.code == s) return k.baud;
  return 0;
}

}  // namespace

double LineBytesPerSecond(const struct termios& t, bool pty) {
  const speed_t speed = cfgetospeed(&t);
  if (pty && speed == B38400) return 0;
  const long baud = Baud(speed);
  if (baud <= 0) return 0;
  const tcflag_t size = t.c_cflag & CSIZE;
  const int data = size == CS5 ? 5 : size == CS6 ? 6 : size == CS7 ? 7 : 8;
  const int bits = 1 + data + (t.c_cflag & PARENB ? 1 : 0) + (t.c_cflag & CSTOPB ? 2 : 1);
  return static_cast<double>(baud) / bits;
}

bool IsPseudoTerminal(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
  // Unix98 pseudo-terminals' terminal sides (majors 136-143), and the old BSD ones (3).
  const unsigned m = major(st.st_rdev);
  return (m >= 136 && m <= 143) || m == 3;
}

std::size_t DriverQueued(int fd) {
  int queued = 0;
  if (ioctl(fd, TIOCOUTQ, &queued) != 0 || queued < 0) return 0;
  return static_cast<std::size_t>(queued);
}

}  // namespace titscr
