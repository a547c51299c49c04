// The command line's answers and the plain output of a program that runs without the screen.
#include "cmdline.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "cp437.h"

namespace titscr {
namespace {

// Appends the UTF-8 bytes of `u`.
void PutUtf8(std::string& out, char32_t u) {
  if (u < 0x80) {
    out += static_cast<char>(u);
  } else if (u < 0x800) {
    out += static_cast<char>(0xC0 | (u >> 6));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (u >> 12));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
}

}  // namespace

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
  for (unsigned char b : cp437) PutUtf8(out, Cp437ToUnicode(b));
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
