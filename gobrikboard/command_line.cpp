// The game's command line: --help and --version, or the computer players' strength and pace for
// a game; anything else is a usage error.
#include "command_line.h"

#include <string>

#include "board.h"
#include "game.h"
#include "players.h"
#include "titscr.h"
#include "version.h"

namespace gobrik {

namespace {

// Reads "--strength N" and "--pace NAME" (each at most once, in any order) into `seats`; false
// when the arguments are anything else.
bool ComputerOptions(const std::vector<std::string_view>& args, Seats& seats) {
  bool strength = false, pace = false;
  for (std::size_t k = 0; k < args.size(); k += 2) {
    if (k + 1 == args.size()) return false;
    const std::string_view value = args[k + 1];
    if (args[k] == "--strength" && !strength && value.size() == 1 && value[0] >= '0' + kWeakest &&
        value[0] <= '0' + kStrongest) {
      seats.strength = value[0] - '0';
      strength = true;
    } else if (args[k] == "--pace" && !pace) {
      for (const Pace& p : kPaces)
        if (value == p.name) {
          seats.spin_ms = p.spin_ms;
          seats.step_ms = p.step_ms;
          pace = true;
        }
      if (!pace) return false;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

int CommandLine(const std::vector<std::string_view>& args) {
  const std::vector<std::string> places = BoardPlaces();
  const std::string shipped =
      places.size() > 1 ? titscr::FExpand(places.back() + "/board.dat") : "(none found)";
  const titscr::About about{
      "gobrikboard", release::kVersion, "[--help | --version | [--strength N] [--pace PACE]]",
      "A dice board game of chasing and being chased, for two to four players at one\n"
      "keyboard, in an 80x25 text screen. One player is the Gobrik, who eats dots, pellets,\n"
      "fruit and (in pellet time) ghosts; the others play ghosts, and a ghost that catches\n"
      "the Gobrik becomes the Gobrik.\n"
      "\n"
      "Usage: gobrikboard [--help | --version | [--strength N] [--pace PACE]]\n"
      "\n"
      "Keys: any key stops the spinning dice; the arrow keys or 2, 4, 6, 8 (as on a\n"
      "numeric keypad) move the piece one cell a step; after the first step any other key\n"
      "repeats the step before; Q asks everyone whether to quit. Ctrl-C ends the game.\n"
      "\n"
      "Computer players: a name that begins with * is played by the computer (* alone:\n"
      "\"Computer N\"); the panel marks it with a * after the name. A Q typed while a\n"
      "computer moves is asked at the next move of a person.\n"
      "  --strength N    how well the computers play: 1 weakest, 2, 3 strongest (the\n"
      "                  default)\n"
      "  --pace NAME     how fast the computers' dice stop and their pieces step: slow\n"
      "                  (1.2 s and 0.3 s), normal (0.7 s and 0.15 s, the default) or fast\n"
      "                  (0.25 s and 0.05 s), for watching a game of computers\n"
      "\n"
      "Environment:\n"
      "  TITSCR_SEED=N   seed the dice from the whole number N instead of the clock; the\n"
      "                  same keys give the same game however long the dice spun\n"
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
          "Exit status: 0 after a game; 1 when the game cannot start (no terminal, no\n"
          "readable board); 2 for a command line not understood; 128 + the signal after\n"
          "Ctrl-C (130), a hang-up (129) or a termination request (143).\n"
          "See gobrikboard(6).\n"};
  Seats seats;
  if (ComputerOptions(args, seats)) return titscr::Run([&] { PlayGame(seats); });
  return titscr::AnswerCommandLine(about, args);
}

}  // namespace gobrik
