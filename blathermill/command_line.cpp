// The command line: --help, --version, the program with a data file loaded, --window, and
// --sentences N FILE, which loads a data file as the menu's load does and prints N sentences as
// the sentence stream builds them, one to a line.
#include "command_line.h"

#include <charconv>
#include <cstdint>
#include <iostream>
#include <optional>
#include <string>

#include "lists.h"
#include "menu.h"
#include "sentence.h"
#include "titscr.h"
#include "version.h"

namespace blathermill {

namespace {

// The sample data file, or what to say when there is none.
std::string SamplePath() {
  const std::string found = SampleFile();
  return found.empty() ? "(none found: the sample was not installed)" : titscr::Visible(found);
}

titscr::About Blathermill() {
  return {"blathermill", release::kVersion,
          "[--window] [FILE]\n"
          "   or: blathermill --sentences N FILE\n"
          "   or: blathermill --help | --version",
          "An endless stream of sentences from five lists and a set of side comments that\n"
          "you keep, edit and save as .BMD data files, in an 80x25 text screen.\n"
          "\n"
          "Usage:\n"
          "  blathermill [FILE]              the full-screen program, with the lists of\n"
          "                                  the data file FILE when one is named (the\n"
          "                                  name with or without .BMD), as menu 10 loads\n"
          "                                  them\n"
          "  blathermill --window [FILE]     the same in a window of its own, the PC text\n"
          "                                  screen exactly; from a desktop's menu (no\n"
          "                                  terminal, a display) it opens by itself\n"
          "  blathermill --sentences N FILE  print N sentences from the data file FILE and\n"
          "                                  end; no terminal needed\n"
          "  blathermill --help (-h) | --version (-V)\n"
          "An option's value may also follow it after \"=\": --sentences=3 FILE.\n"
          "\n"
          "Keys: type a menu number and Enter. A question takes a typed line: Backspace\n"
          "removes a character, Escape the whole line, Enter ends it. In the list editor\n"
          "Home, End, Left, Right, Del and Backspace edit the entry. Any key stops the\n"
          "sentences and the screen saver. Ctrl-C and Ctrl-\\ end the program.\n"
          "In the window Alt+Enter switches to full screen and back, Ctrl+Shift+C copies\n"
          "the screen's text, and closing the window ends the program as a hang-up.\n"
          "\n"
          "Environment:\n"
          "  TITSCR_SEED=N            seed the random choices from the whole number N, so\n"
          "                           that a run (and --sentences) can be repeated\n"
          "  TITSCR_DRIVE_<letter>=DIR  the folder a drive letter stands for in the backup;\n"
          "                           set it before the program starts\n"
          "  NO_COLOR                 set and not empty: no colours; the bright ones show\n"
          "                           bold and the blue ones underlined\n"
          "  TITSCR_PALETTE=terminal  the theme's own sixteen colours, not the PC's\n"
          "                           (shown exactly with 256 or direct colour)\n"
          "  ESCDELAY=MS              how long a lone Escape waits to be told from a key's\n"
          "                           sequence (default 25, at most 1000 milliseconds)\n"
          "  TERM                     the terminal type\n"
          "\n"
          "Files:\n"
          "  NAME.BMD                 a data file: 550 CR LF lines in code page 437\n"
          "  NAME-RECOVERED.BMD       the lists, written when the program is ended, or a\n"
          "                           load replaces them, with unsaved changes (beside\n"
          "                           the data file, else in the current folder, else in\n"
          "                           the home folder)\n"
          "  " +
              SamplePath() +
              "\n"
              "                           a sample data file\n"
              "\n"
              "Exit status: 0 at a normal end; 1 when the program cannot start, FILE cannot\n"
              "be read or the sentences cannot be written; 2 for a command line not\n"
              "understood, a TITSCR_SEED that is no whole number or --window in a build\n"
              "without the window; 128 + the signal after Ctrl-C (130), Ctrl-\\ (131), a\n"
              "hang-up (129, closing the window too) or a termination request (143).\n"
              "See blathermill(1).\n"};
}

// A count of sentences: decimal digits only.
bool ParseCount(std::string_view text, uint64_t& n) {
  if (text.empty() || text.size() > 18) return false;
  const auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), n);
  return err == std::errc() && end == text.data() + text.size() && text.front() != '-' &&
         text.front() != '+';
}

// The data file a command line names: as the menu's load takes it, without its extension, or
// the file's whole name.
std::string DataFileNamed(std::string_view name) {
  std::string path(name);
  if (titscr::FSearch(path).empty() && !titscr::FSearch(path + kDataExtension).empty())
    path += kDataExtension;
  return path;
}

// Whether `path` is a device, which is no data file: it never ends (/dev/zero) or holds noise
// whose lines end in time (/dev/urandom); then one line says so. A pipe's data is read.
bool RefusedAsADevice(const titscr::About& about, const std::string& path) {
  if (titscr::NotAFile(path) != "a device") return false;
  std::cerr << about.name << ": cannot read " << titscr::Visible(path)
            << ": a device, not a data file\n";
  return true;
}

// Opens the data file `path` as `in`; false, with one line that names it and says why, when it
// is a device or cannot be read.
bool OpenDataFile(const titscr::About& about, const std::string& path, titscr::TextFile& in) {
  if (RefusedAsADevice(about, path)) return false;
  in.Assign(path);
  if (in.Reset()) return true;
  std::cerr << about.name << ": cannot read " << titscr::Visible(path) << ": " << in.Reason()
            << '\n';
  return false;
}

// Prints `count` sentences from the data file `name`; the exit code.
int PrintSentences(const titscr::About& about, std::string_view count, std::string_view name) {
  uint64_t n = 0;
  if (!ParseCount(count, n))
    return titscr::BadUsage(about, "invalid number of sentences: '" + std::string(count) + "'");
  if (const titscr::Outcome seed = titscr::CheckSeed(); !seed) {
    std::cerr << about.name << ": " << titscr::Visible(seed.why()) << '\n';
    return titscr::kBadSeedExit;
  }
  const std::string path = DataFileNamed(name);
  titscr::TextFile in;
  if (!OpenDataFile(about, path, in)) return 1;
  std::string bytes;
  if (!ReadBounded(in, bytes)) {
    std::cerr << about.name << ": cannot read " << titscr::Visible(path) << ": " << TooLongForData()
              << '\n';
    return 1;
  }
  if (!in.Ok()) {
    std::cerr << about.name << ": cannot read " << titscr::Visible(path) << ": " << in.Reason()
              << '\n';
    return 1;
  }
  in.Close();
  State g;
  ParseData(bytes, g.is, g.sc);
  g.Recount();
  titscr::Randomize();
  for (uint64_t i = 0; i < n; ++i)
    if (!titscr::PrintLine(Sentence(g))) break;
  if (const titscr::Outcome flushed = titscr::FlushOutput(); !flushed) {
    std::cerr << about.name << ": cannot write the sentences: " << flushed.why() << '\n';
    return 1;
  }
  return 0;
}

}  // namespace

int CommandLine(const std::vector<std::string_view>& args) {
  const titscr::About about = Blathermill();
  if (titscr::AsksAbout(args)) return titscr::AnswerCommandLine(about, args);
  const titscr::Result<titscr::GivenOptions> parsed = titscr::ParseOptions(
      args,
      {{"--window"}, {"--sentences", titscr::Option::kValue, "needs a number and a data file"}});
  if (!parsed) return titscr::BadUsage(about, parsed.why());
  const titscr::GivenOptions& given = *parsed;
  if (given.operands.size() > 1)
    return titscr::BadUsage(about, titscr::NotUnderstood(given.operands[1]));
  const std::optional<std::string_view> file =
      given.operands.empty() ? std::nullopt : std::optional(given.operands[0]);
  if (file && file->empty()) return titscr::BadUsage(about, "invalid data file name: ''");
  if (const auto count = given.Value("--sentences")) {
    if (!file)
      return titscr::BadUsage(about, "option '--sentences' needs a number and a data file");
    if (given.Has("--window"))
      return titscr::BadUsage(about, "option '--window' does not go with '--sentences'");
    return PrintSentences(about, *count, *file);
  }
  std::string path;
  if (file) {
    path = DataFileNamed(*file);
    // Refused before the screen is taken, so that the line stays in sight.
    titscr::TextFile in;
    if (!OpenDataFile(about, path, in)) return 1;
    in.Close();
  }
  return titscr::Run([&path] { MainWith(path); },
                     given.Has("--window") ? titscr::Display::Window : titscr::Display::Automatic);
}

}  // namespace blathermill
