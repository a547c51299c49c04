// The command line: its options, its answers, and the plain output of a program that runs
// without the screen.
#include "cmdline.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <utility>

#include "cp437.h"
#include "visible.h"

namespace titscr {

namespace {

// What --version says after the name and number, as GNU programs say it.
constexpr const char* kCopyright =
    "Copyright (C) 2026 The titscr developers\n"
    "License MIT: <https://opensource.org/licenses/MIT>\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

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

bool GivenOptions::Has(std::string_view name) const {
  for (const auto& [n, v] : options)
    if (n == name) return true;
  return false;
}

std::optional<std::string_view> GivenOptions::Value(std::string_view name) const {
  for (const auto& [n, v] : options)
    if (n == name) return v;
  return std::nullopt;
}

Result<GivenOptions> ParseOptions(const std::vector<std::string_view>& args,
                                  const std::vector<Option>& options) {
  GivenOptions given;
  const auto fail = [](std::string why) { return Failure{std::move(why)}; };
  bool only_operands = false;
  for (std::size_t k = 0; k < args.size(); ++k) {
    const std::string_view a = args[k];
    if (only_operands || a == "-" || !a.starts_with("-")) {
      given.operands.push_back(a);
      continue;
    }
    if (a == "--") {
      only_operands = true;
      continue;
    }
    const std::size_t equals = a.starts_with("--") ? a.find('=') : std::string_view::npos;
    const std::string_view name = a.substr(0, equals);
    const Option* option = nullptr;
    for (const Option& o : options)
      if (o.name == name) option = &o;
    if (!option) return fail(NotUnderstood(name));
    const std::string quoted = "option '" + std::string(name) + "'";
    if (given.Has(name)) return fail(quoted + " given twice");
    std::optional<std::string_view> value;
    if (equals != std::string_view::npos) {
      if (option->takes == Option::kNoValue) return fail(quoted + " doesn't allow an argument");
      value = a.substr(equals + 1);
    } else if (option->takes != Option::kNoValue && k + 1 < args.size() &&
               !args[k + 1].starts_with("--")) {
      value = args[++k];
    } else if (option->takes == Option::kValue) {
      return fail(quoted + " " + std::string(option->needs));
    }
    given.options.emplace_back(option->name, value);
  }
  return given;
}

bool AsksAbout(const std::vector<std::string_view>& args) {
  return !args.empty() &&
         (args[0] == "--help" || args[0] == "-h" || args[0] == "--version" || args[0] == "-V");
}

int AnswerCommandLine(const About& about, const std::vector<std::string_view>& args) {
  if (!AsksAbout(args)) return BadUsage(about, args.empty() ? "" : NotUnderstood(args[0]));
  if (args.size() > 1) return BadUsage(about, "extra operand '" + std::string(args[1]) + "'");
  const std::string title = std::string(about.name) + ' ' + std::string(about.version) + '\n';
  if (args[0] == "--help" || args[0] == "-h") return Answer(about, "help", title + about.help);
  return Answer(about, "version", title + kCopyright);
}

std::string NotUnderstood(std::string_view arg) {
  const bool option = arg.size() > 1 && arg.front() == '-';
  return (option ? "unrecognized option '" : "extra operand '") + std::string(arg) + "'";
}

int BadUsage(const About& about, std::string_view complaint) {
  // The complaint echoes the argument, which may hold anything.
  if (!complaint.empty()) std::cerr << about.name << ": " << Visible(complaint) << '\n';
  std::cerr << "usage: " << about.name << ' ' << about.usage << '\n';
  return kUsageError;
}

std::string Utf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size() + 16);
  // Every byte as the screen shows it, control bytes as their glyphs.
  for (unsigned char b : cp437) AppendUtf8(out, Cp437ToUnicode(b));
  return out;
}

bool PrintLine(std::string_view cp437) {
  std::string out = Utf8(cp437);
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
