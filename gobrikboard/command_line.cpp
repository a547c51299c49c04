// The game's command line: --help, --version and --window; anything else is a usage error.
#include "command_line.h"

#include <string>

#include "board.h"
#include "game.h"
#include "titscr.h"
#include "version.h"

namespace gobrik {

int CommandLine(const std::vector<std::string_view>& args) {
  const std::vector<std::string> places = BoardPlaces();
  const std::string found = places.size() > 1 ? titscr::FSearch(places.back() + "/board.dat") : "";
  const std::string shipped =
      found.empty() ? "(none found: the game's board was not installed)" : titscr::FExpand(found);
  const titscr::About about{
      "gobrikboard", release::kVersion, "[--help | --version | --window]",
      "A dice board game of chasing and being chased, for two to four players at one\n"
      "keyboard, in an 80x25 text screen. One player is the Gobrik, who eats dots,\n"
      "pellets, fruit and (in pellet time) ghosts; the others play ghosts, and a ghost\n"
      "that catches the Gobrik becomes the Gobrik.\n"
      "\n"
      "Usage: gobrikboard [--help | --version | --window]\n"
      "  --window        play in a window of its own, the PC text screen exactly;\n"
      "                  from a desktop's menu (no terminal, a display) the game opens\n"
      "                  its window by itself. In the window Alt+Enter switches to full\n"
      "                  screen and back, Ctrl+Shift+C copies the screen's text, and\n"
      "                  closing the window ends the game as a hang-up\n"
      "\n"
      "Keys: any key stops the spinning dice; the arrow keys or 2, 4, 6, 8 (as on a\n"
      "numeric keypad) move the piece one cell a step; after the first step any other\n"
      "key repeats the step before; Q asks everyone whether to quit (type Y and Enter\n"
      "to end). Ctrl-C and Ctrl-\\ end the game.\n"
      "\n"
      "Computer players: a name that begins with * is played by the computer (* alone:\n"
      "\"Computer N\").\n"
      "\n"
      "Environment:\n"
      "  TITSCR_SEED=N   seed the dice from the whole number N instead of the clock;\n"
      "                  the same keys give the same game however long the dice spun\n"
      "  NO_COLOR        set and not empty: no colours; the bright ones show bold, and\n"
      "                  an edible ghost (light blue) underlined, as on a terminal\n"
      "                  without colours\n"
      "  ESCDELAY=MS     how long a lone Escape waits to be told from a key's sequence\n"
      "                  (default 25, at most 1000 milliseconds)\n"
      "  TERM            the terminal type\n"
      "\n"
      "Files:\n"
      "  board.dat       the board, from the current folder (its name matched ignoring\n"
      "                  case), else the one shipped with the game:\n"
      "  " +
          shipped +
          "\n"
          "\n"
          "Exit status: 0 after a game; 1 when the game cannot start (no terminal or\n"
          "window, no readable board); 2 for a command line not understood, a TITSCR_SEED\n"
          "that is no whole number or --window in a build without the window; 128 + the\n"
          "signal after Ctrl-C (130), Ctrl-\\ (131), a hang-up (129, closing the window\n"
          "too) or a termination request (143).\n"
          "See gobrikboard(6).\n"};
  if (!args.empty() && args[0] == "--window") {
    if (args.size() > 1) return titscr::BadUsage(about, titscr::NotUnderstood(args[1]));
    return titscr::Run(Game, titscr::Display::Window);
  }
  return titscr::AnswerCommandLine(about, args);
}

}  // namespace gobrik
