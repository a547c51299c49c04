// The command line a program answers before it takes the screen: --help, --version, a usage line
// for anything else, and plain lines on standard output for work done without the screen.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace titscr {

// What a program says about itself.
struct About {
  std::string_view name;     // as it is typed
  std::string_view version;  // the --version line's number
  std::string_view usage;    // what follows the name in the usage line
  std::string help;          // the rest of the --help text, after the line with name and version
};

// The exit code for a command line that was not understood.
constexpr int kUsageError = 2;

// Answers "--help" or "--version" given alone on standard output and gives 0, or 1 with one line
// on standard error when the answer could not be written. Any other command line is a BadUsage
// that names the argument not understood.
int AnswerCommandLine(const About& about, const std::vector<std::string_view>& args);
// What is wrong with an argument not understood, as GNU programs say it: "unrecognized option
// '--x'" for what looks like an option, "extra operand 'x'" for anything else.
std::string NotUnderstood(std::string_view arg);
// Writes `complaint` after the program's name on a line of its own when it is not empty, then the
// usage line, on standard error; gives kUsageError.
int BadUsage(const About& about, std::string_view complaint = {});
// Writes code page 437 text on standard output in UTF-8 and ends the line with LF. False once
// standard output has failed.
bool PrintLine(std::string_view cp437);
// Pushes out what PrintLine wrote; the system's reason when it could not be written.
Outcome FlushOutput();

}  // namespace titscr
