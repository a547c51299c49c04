// The command line's answers and the plain output of a program that runs without the screen.
#include "cmdline.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "cp437.h"

namespace titscr {

int AnswerCommandLine(const About& about, const std::vector<std::string_view>& args) {
  if (args.size() == 1 && args[0] == "--version") {
    std::cout << about.name << ' ' << about.version << '\n' << std::flush;
    return 0;
  }
  if (args.size() == 1 && args[0] == "--help") {
    std::cout << about.name << ' ' << about.version << '\n' << about.help << std::flush;
    return 0;
  }
  return BadUsage(about);
}

int BadUsage(const About& about) {
  std::cerr << "usage: " << about.name << ' ' << about.usage << '\n';
  return kUsageError;
}

bool PrintLine(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size() + 16);
  // Every byte as the screen shows it, control bytes as their glyphs.
  for (unsigned char b : cp437) AppendUtf8(out, Cp437ToUnicode(b));
  out += '\n';
  return std::fwrite(out.data(), 1, out.size(), stdout) == out.size();
}

bool FlushOutput(std::string& why) {
  errno = 0;
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
  why = errno ? std::strerror(errno) : "write error";
  return false;
}

}  // namespace titscr
