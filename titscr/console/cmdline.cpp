// The command line's answers and the plain output of a program that runs without the screen.
#include "cmdline.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "cp437.h"

namespace titscr {

namespace {

// The system's reason for the first write to standard output that failed: the stream remembers
// only that a write failed, and errno has changed by the time the output is flushed.
int first_write_error = 0;

// Writes `text` on standard output; 1 with one line on standard error when it could not be
// written (a full disk, a closed output), else 0.
int Answer(const About& about, std::string_view what, const std::string& text) {
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() && !first_write_error)
    first_write_error = errno;
  const Outcome flushed = FlushOutput();
  if (flushed) return 0;
  std::cerr << about.name << ": cannot write the " << what << ": " << flushed.why() << '\n';
  return 1;
}

}  // namespace

int AnswerCommandLine(const About& about, const std::vector<std::string_view>& args) {
  const std::string title = std::string(about.name) + ' ' + std::string(about.version) + '\n';
  const bool known = !args.empty() && (args[0] == "--version" || args[0] == "--help");
  if (known && args.size() == 1)
    return args[0] == "--version" ? Answer(about, "version", title)
                                  : Answer(about, "help", title + about.help);
  if (args.empty()) return BadUsage(about);
  if (known) return BadUsage(about, "extra operand '" + std::string(args[1]) + "'");
  return BadUsage(about, NotUnderstood(args[0]));
}

std::string NotUnderstood(std::string_view arg) {
  const bool option = arg.size() > 1 && arg.front() == '-';
  return (option ? "unrecognized option '" : "extra operand '") + std::string(arg) + "'";
}

int BadUsage(const About& about, std::string_view complaint) {
  if (!complaint.empty()) std::cerr << about.name << ": " << complaint << '\n';
  std::cerr << "usage: " << about.name << ' ' << about.usage << '\n';
  return kUsageError;
}

bool PrintLine(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size() + 16);
  // Every byte as the screen shows it, control bytes as their glyphs.
  for (unsigned char b : cp437) AppendUtf8(out, Cp437ToUnicode(b));
  out += '\n';
  if (std::fwrite(out.data(), 1, out.size(), stdout) == out.size()) return true;
  if (first_write_error == 0) first_write_error = errno;
  return false;
}

Outcome FlushOutput() {
  errno = 0;
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return Outcome::Ok();
  const int error = first_write_error ? first_write_error : errno;
  return Failure{error ? std::strerror(error) : "write error"};
}

}  // namespace titscr
