// The command line a program answers before it takes the screen: --help and --version (-h, -V),
// options with their values as GNU programs take them, a usage line for anything not understood,
// and plain lines on standard output for work done without the screen.
//
// Failure: what cannot be understood comes back as the reason of ParseOptions's Result, said in
// one line by BadUsage; an answer that cannot be written is one line on standard error and exit
// code 1.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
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

// An option a program takes besides --help and --version: its long name ("--pace"), whether it
// takes a value, and what to say when a value it needs is missing ("needs slow, normal or fast").
struct Option {
  enum Takes { kNoValue, kValue, kMaybeValue };
  std::string_view name;
  Takes takes = kNoValue;
  std::string_view needs = {};
};

// What a command line gave: each option once, in the order given, with its value when it has
// one, and the operands.
struct GivenOptions {
  std::vector<std::pair<std::string_view, std::optional<std::string_view>>> options;
  std::vector<std::string_view> operands;

  // Whether option `name` was given.
  bool Has(std::string_view name) const;
  // The value given with option `name`; nothing when it was not given or had none.
  std::optional<std::string_view> Value(std::string_view name) const;
};

// Reads `args` against `options`. A value follows its option as "--name=value" or as the next
// argument, unless that begins with "--" (which names an option, not a value); "--" ends the
// options. Anything else beginning with "-" (but "-" alone) is an option not understood; an
// option given twice is refused whatever its first value was. What is wrong is said as GNU
// programs say it.
Result<GivenOptions> ParseOptions(const std::vector<std::string_view>& args,
                                  const std::vector<Option>& options);

// Whether the command line asks for --help or --version (-h, -V) in its first argument.
bool AsksAbout(const std::vector<std::string_view>& args);
// Answers --help or --version (-h, -V) given alone on standard output and gives 0, or 1 with one
// line on standard error when the answer could not be written; given with more, a BadUsage that
// names the first extra argument.
int AnswerCommandLine(const About& about, const std::vector<std::string_view>& args);
// What is wrong with an argument not understood, as GNU programs say it: "unrecognized option
// '--x'" for what looks like an option, "extra operand 'x'" for anything else.
std::string NotUnderstood(std::string_view arg);
// Writes `complaint` after the program's name on a line of its own when it is not empty, then the
// usage line, on standard error; gives kUsageError.
int BadUsage(const About& about, std::string_view complaint = {});
// Code page 437 text in UTF-8, as PrintLine writes it: control bytes as their glyphs.
std::string Utf8(std::string_view cp437);
// Writes code page 437 text on standard output in UTF-8 and ends the line with LF. False once
// standard output has failed.
bool PrintLine(std::string_view cp437);
// Pushes out what PrintLine wrote; the system's reason when it could not be written.
Outcome FlushOutput();

}  // namespace titscr
