// The game's command line: --help and --version; the computer players' strength and pace for a
// new game; --resume and --replay of a journal; --window for any of the three; anything else is
// a usage error.
#include "command_line.h"

#include <charconv>
#include <string>

#include "board.h"
#include "game.h"
#include "players.h"
#include "resume.h"
#include "titscr.h"
#include "version.h"

namespace gobrik {

namespace {

// Takes the strength "1" to "3" into `seats`; false for anything else.
bool StrengthOf(std::string_view value, Seats& seats) {
  if (value.size() != 1 || value[0] < '0' + kWeakest || value[0] > '0' + kStrongest) return false;
  seats.strength = value[0] - '0';
  return true;
}

// Takes the pace named `value` into `seats`; false for a name not known.
bool PaceOf(std::string_view value, Seats& seats) {
  for (const Pace& p : kPaces)
    if (value == p.name) {
      seats.spin_ms = p.spin_ms;
      seats.step_ms = p.step_ms;
      return true;
    }
  return false;
}

}  // namespace

int CommandLine(const std::vector<std::string_view>& args) {
  const std::vector<std::string> places = BoardPlaces();
  const std::string found = places.size() > 1 ? titscr::FSearch(places.back() + "/board.dat") : "";
  const std::string shipped = found.empty() ? "(none found: the game's board was not installed)"
                                            : titscr::Visible(titscr::FExpand(found));
  const titscr::About about{
      "gobrikboard", release::kVersion,
      "[--window] [--strength N] [--pace PACE]\n"
      "   or: gobrikboard [--window] --resume [FILE] | --replay FILE [--speed N]\n"
      "   or: gobrikboard --help | --version",
      "A dice board game of chasing and being chased, for two to four players at one\n"
      "keyboard, in an 80x25 text screen. One player is the Gobrik, who eats dots,\n"
      "pellets, fruit and (in pellet time) ghosts; the others play ghosts, and a ghost\n"
      "that catches the Gobrik becomes the Gobrik.\n"
      "\n"
      "Usage: gobrikboard [--window] [--strength N] [--pace PACE]\n"
      "       gobrikboard [--window] --resume [FILE] | --replay FILE [--speed N]\n"
      "       gobrikboard --help | --version\n"
      "\n"
      "  --window        play in a window of its own, the PC text screen exactly;\n"
      "                  from a desktop's menu (no terminal, a display) the game opens\n"
      "                  its window by itself. In the window Alt+Enter switches to full\n"
      "                  screen and back, Ctrl+Shift+C copies the screen's text, and\n"
      "                  closing the window ends the game as a hang-up (--resume goes\n"
      "                  on with it)\n"
      "\n"
      "Every game is kept in a journal as it is played, so that none is lost:\n"
      "  --resume [FILE]  go on with the latest unfinished game (or the journal FILE)\n"
      "                   from the start of the turn it was left in\n"
      "  --replay FILE    play a journal back at the computer players' pace: a key\n"
      "                   pauses and the next goes on, Escape ends\n"
      "  --speed N        with --replay: N times faster\n"
      "A resumed or replayed game keeps the strength and pace the game began with.\n"
      "\n"
      "Keys: any key stops the spinning dice; the arrow keys or 2, 4, 6, 8 (as on a\n"
      "numeric keypad) move the piece one cell a step; after the first step any other\n"
      "key repeats the step before; Q asks everyone whether to quit (type Y and Enter\n"
      "to end). Ctrl-C and Ctrl-\\ end the game.\n"
      "\n"
      "Computer players: a name that begins with * is played by the computer (* alone:\n"
      "\"Computer N\"); the panel marks it with a * after the name. A Q typed while a\n"
      "computer moves is asked at the next move of a person.\n"
      "  --strength N    how well the computers play: 1 weakest, 2, 3 strongest (the\n"
      "                  default)\n"
      "  --pace PACE     how fast the computers' dice stop and their pieces step:\n"
      "                  slow (1.2 s and 0.3 s), normal (0.7 s and 0.15 s, the\n"
      "                  default) or fast (0.25 s and 0.05 s), for watching a game\n"
      "                  of computers\n"
      "\n"
      "Environment:\n"
      "  TITSCR_SEED=N   seed the dice from the whole number N instead of the clock;\n"
      "                  the same keys give the same game however long the dice spun\n"
      "  NO_COLOR        set and not empty: no colours; the bright ones show bold, and\n"
      "                  an edible ghost (light blue) underlined, as on a terminal\n"
      "                  without colours\n"
      "  TITSCR_PALETTE=terminal\n"
      "                  the theme's own sixteen colours, not the PC's (which a\n"
      "                  terminal with 256 or direct colour shows exactly)\n"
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
          "window, no readable board, a journal that cannot be taken up); 2 for a command\n"
          "line not understood, a TITSCR_SEED that is no whole number or --window in a\n"
          "build without the window; 128 + the signal after Ctrl-C (130), Ctrl-\\ (131), a\n"
          "hang-up (129, closing the window too) or a termination request (143).\n"
          "See gobrikboard(6).\n"};
  std::string resume, replay;
  bool resuming = false;
  int speed = 0;  // 0: not given
  Seats seats;
  std::string_view for_new_game;  // the first option that only a new game takes
  bool strength = false, pace = false;
  titscr::Display display = titscr::Display::Automatic;
  for (std::size_t k = 0; k < args.size(); ++k) {
    const std::string_view a = args[k];
    const bool has_value = k + 1 < args.size() && !args[k + 1].starts_with("--");
    const bool taken = resuming || !replay.empty();
    if ((a == "--resume" || a == "--replay") && taken) {
      return titscr::BadUsage(about, "option '" + std::string(a) + "' goes alone");
    } else if (a == "--resume") {
      resuming = true;
      if (has_value) resume = args[++k];
    } else if (a == "--replay") {
      if (!has_value) return titscr::BadUsage(about, "option '--replay' needs a journal");
      replay = args[++k];
    } else if (a == "--speed") {
      if (!has_value) return titscr::BadUsage(about, "option '--speed' needs a number");
      const std::string_view n = args[++k];
      const auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), speed);
      if (ec != std::errc() || end != n.data() + n.size() || speed < 1 || speed > 1000)
        return titscr::BadUsage(about, "invalid speed: '" + std::string(n) + "'");
    } else if (a == "--strength" || a == "--pace") {
      const bool is_strength = a == "--strength";
      bool& given = is_strength ? strength : pace;
      if (given) return titscr::BadUsage(about, "option '" + std::string(a) + "' given twice");
      given = true;
      if (for_new_game.empty()) for_new_game = a;
      if (!has_value)
        return titscr::BadUsage(about, is_strength ? "option '--strength' needs 1, 2 or 3"
                                                   : "option '--pace' needs slow, normal or fast");
      const std::string_view value = args[++k];
      if (is_strength ? !StrengthOf(value, seats) : !PaceOf(value, seats))
        return titscr::BadUsage(
            about, "invalid " + std::string(a.substr(2)) + ": '" + std::string(value) + "'");
    } else if (a == "--window") {
      if (display == titscr::Display::Window)
        return titscr::BadUsage(about, "option '--window' given twice");
      display = titscr::Display::Window;
    } else if (k == 0 && (a == "--help" || a == "--version")) {
      return titscr::AnswerCommandLine(about, args);
    } else {
      return titscr::BadUsage(about, titscr::NotUnderstood(a));
    }
  }
  if (speed != 0 && replay.empty())
    return titscr::BadUsage(about, "option '--speed' goes with '--replay'");
  // A journal's game goes on at the strength and pace it began with.
  if (!for_new_game.empty() && (resuming || !replay.empty()))
    return titscr::BadUsage(about, "option '" + std::string(for_new_game) + "' is for a new game");
  if (resuming) return Resume(resume, display);
  if (!replay.empty()) return Replay(replay, speed == 0 ? 1 : speed, display);
  if (strength || pace || display == titscr::Display::Window)
    return titscr::Run([&] { PlayGame(seats); }, display);
  return titscr::BadUsage(about);
}

}  // namespace gobrik
