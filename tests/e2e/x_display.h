// An X server of a test's own (Xvfb) for real terminals to run on, the processes started there,
// and screenshots of what it shows, read back pixel by pixel.
#pragma once

#include <sys/types.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

struct Rgb {
  int r = 0, g = 0, b = 0;
  bool operator<(const Rgb& o) const;
  bool operator==(const Rgb& o) const = default;
};
std::ostream& operator<<(std::ostream& os, const Rgb& c);
// A colour written 0xRRGGBB.
Rgb FromHex(unsigned v);
// How far apart two colours are: the most on any channel.
int Off(const Rgb& a, const Rgb& b);

// A process started with its own arguments and, besides the test's environment, `env`; its
// standard input and error go to /dev/null. Killed and reaped when it goes.
class Child {
 public:
  Child() = default;
  // `keep`: descriptors it inherits. With `clean`, it starts from `env` alone, as a desktop
  // starts a program, not from the test's environment.
  Child(const std::vector<std::string>& argv, const std::vector<int>& keep,
        const std::vector<std::pair<std::string, std::string>>& env, bool clean = false);
  Child(Child&& o) noexcept;
  Child& operator=(Child&& o) noexcept;
  ~Child();

 private:
  pid_t pid_ = -1;
};

// One line from a descriptor, waiting at most `ms` for it.
std::string ReadLine(int fd, int ms);

// A picture of the screen or of a window: its pixels, row by row.
struct Shot {
  int width = 0, height = 0;
  std::vector<Rgb> pixels;
  Rgb at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

class XDisplay {
 public:
  // Starts Xvfb on a free display, 1024x768 (or `width` x `height`) in 24 bits; throws when it
  // cannot.
  explicit XDisplay(int width = 1024, int height = 768);
  // The display's name, for DISPLAY.
  const std::string& name() const { return name_; }
  // What the display shows now: the window `window` (its id in hex, as xterm gives it) or, when
  // empty, the whole screen; throws when no picture comes.
  Shot Screenshot(const std::string& window = "") const;

 private:
  Child x_;
  std::string name_;
};

}  // namespace e2e
