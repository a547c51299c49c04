// The command line: --help, --version, --window, and --sentences N FILE, which loads a data file as
// the menu's load does and prints N sentences as the sentence stream builds them, one to a line.
#include "command_line.h"

#include <charconv>
#include <cstdint>
#include <iostream>
#include <string>

#include "lists.h"
#include "menu.h"
#include "sentence.h"
#include "titscr.h"
#include "version.h"

namespace blathermill {

using namespace titscr;

namespace {

// Where the sample data file is installed, or copied in the build tree, beside the program.
std::string SamplePath() {
  const std::string home = ProgramFolder();
  if (home.empty()) return "SAMPLE.BMD";
  return FExpand(home + "/" BLATHERMILL_DATA_FROM_BIN "/SAMPLE.BMD");
}

About Blathermill() {
  return {"blathermill", release::kVersion, "[--help | --version | --window | --sentences N FILE]",
          "An endless stream of sentences from five lists and a set of side comments that you "
          "keep,\n"
          "edit and save as .BMD data files, in an 80x25 text screen.\n"
          "\n"
          "Usage:\n"
          "  blathermill                      the full-screen program\n"
          "  blathermill --sentences N FILE   print N sentences from the data file FILE (the\n"
          "                                   name with or without .BMD) and end; no terminal\n"
          "                                   needed\n"
          "  blathermill --window             the program in a window of its own (the\n"
          "                                   PC text screen, exactly); started with no\n"
          "                                   terminal while a display is there (from the\n"
          "                                   desktop's menu) it opens one by itself.\n"
          "                                   Alt+Enter: full screen; Ctrl+Shift+C copies\n"
          "                                   the screen's text; closing it is a hang-up\n"
          "  blathermill --help | --version\n"
          "\n"
          "Keys: type a menu number and Enter. A question takes a typed line: Backspace\n"
          "removes a character, Escape the whole line, Enter ends it. In the list editor Home,\n"
          "End, Left, Right, Del and Backspace edit the entry. Any key stops the sentences\n"
          "and the screen saver. Ctrl-C ends the program.\n"
          "\n"
          "Environment:\n"
          "  TITSCR_SEED=N            seed the random choices from the whole number N, so\n"
          "                           that a run (and --sentences) can be repeated\n"
          "  TITSCR_DRIVE_<letter>=DIR  the folder a drive letter stands for in the backup;\n"
          "                           set it before the program starts\n"
          "  NO_COLOR                 set and not empty: no colours; the bright ones show\n"
          "                           bold and the blue ones underlined\n"
          "  ESCDELAY=MS              how long a lone Escape waits to be told from a key's\n"
          "                           sequence (default 25, at most 1000 milliseconds)\n"
          "  TERM                     the terminal type\n"
          "\n"
          "Files:\n"
          "  NAME.BMD                 a data file: 550 CR LF lines in code page 437\n"
          "  NAME-RECOVERED.BMD       the lists, written when the program is ended with\n"
          "                           unsaved changes\n"
          "  " +
              SamplePath() +
              "\n"
              "                           a sample data file\n"
              "\n"
              "Exit status: 0 at a normal end; 1 when the program cannot start or FILE cannot\n"
              "be read; 2 for a command line not understood or a window asked of a build\n"
              "without one; 128 + the signal after Ctrl-C\n"
              "(130), a hang-up (129) or a termination request (143).\n"
              "See blathermill(1).\n"};
}

// A count of sentences: decimal digits only.
bool ParseCount(std::string_view text, uint64_t& n) {
  if (text.empty() || text.size() > 18) return false;
  const auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), n);
  return err == std::errc() && end == text.data() + text.size() && text.front() != '-' &&
         text.front() != '+';
}

// Prints `count` sentences from the data file `name`; the exit code.
int PrintSentences(const About& about, std::string_view count, std::string_view name) {
  uint64_t n = 0;
  if (!ParseCount(count, n)) return BadUsage(about);
  // The name as the menu's load takes it, without its extension, or the file's whole name.
  std::string path(name);
  if (FSearch(path).empty() && !FSearch(path + ".BMD").empty()) path += ".BMD";
  TextFile in;
  in.Assign(path);
  if (!in.Reset()) {
    std::cerr << about.name << ": cannot read " << path << ": " << in.Reason() << '\n';
    return 1;
  }
  State g;
  ParseData(in, g.is, g.sc);
  if (!in.Ok()) {
    std::cerr << about.name << ": cannot read " << path << ": " << in.Reason() << '\n';
    return 1;
  }
  in.Close();
  g.Recount();
  Randomize();
  for (uint64_t i = 0; i < n; ++i)
    if (!PrintLine(Sentence(g))) break;
  std::string why;
  if (!FlushOutput(why)) {
    std::cerr << about.name << ": cannot write the sentences: " << why << '\n';
    return 1;
  }
  return 0;
}

}  // namespace

int CommandLine(const std::vector<std::string_view>& args) {
  const About about = Blathermill();
  if (!args.empty() && args[0] == "--sentences") {
    if (args.size() != 3) return BadUsage(about);
    return PrintSentences(about, args[1], args[2]);
  }
  if (args.size() == 1 && args[0] == "--window") return Run(Main, Display::Window);
  return AnswerCommandLine(about, args);
}

}  // namespace blathermill
