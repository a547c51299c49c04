// The game's command line: --help and --version; the computer players' strength and pace for a
// new game; --resume and --replay of a journal; --window for any of the three; the best scores;
// anything else is a usage error, said in one line that names it.
#include "command_line.h"

#include <charconv>
#include <optional>
#include <string>

#include "board.h"
#include "game.h"
#include "players.h"
#include "resume.h"
#include "scores.h"
#include "titscr.h"
#include "version.h"

namespace gobrik {

namespace {

// Takes the strength "1" to "3" into `seats`; false for anything else.
bool StrengthOf(std::string_view value, Seats& seats) {
  // The length is tested first, so an empty value never reaches `value[0]`, and longer spellings
  // such as "03" or "+2" are refused even though they hold a valid digit. `seats` is written only
  // after the whole test has passed.
  if (value.size() != 1 || value[0] < '0' + kWeakest || value[0] > '0' + kStrongest) return false;
  // Digits are consecutive character codes, so '2' - '0' gives the number 2.
  seats.strength = value[0] - '0';
  return true;
}

// Takes the pace named `value` into `seats`; false for a name not known.
bool PaceOf(std::string_view value, Seats& seats) {
  // The match is exact, including case: "fast" finds its row in `kPaces`, while "Fast" or "fas"
  // does not.
  for (const Pace& p : kPaces)
    if (value == p.name) {
      // A pace sets two times, and both come from the same row so that dice and steps stay
      // matched. On an unknown name neither is touched.
      seats.spin_ms = p.spin_ms;
      seats.step_ms = p.step_ms;
      return true;
    }
  return false;
}

// The journal named after --resume or --replay: a name, never an empty one.
bool JournalNamed(std::optional<std::string_view> value) {
  // An absent value passes, because --resume may stand without a file name; only a value that is
  // present and empty is refused.
  return !value || !value->empty();
}

// Carries out the options `given`, each checked: a new game, a journal taken up or played back,
// or the best scores; the exit code.
int Act(const titscr::About& about, const titscr::GivenOptions& given) {
  // Gives back the exit code of the usage error, so that each check below can complain and leave
  // in one statement. It holds `about` by reference and is used only inside this call.
  const auto bad = [&about](std::string complaint) { return titscr::BadUsage(about, complaint); };
  // Holds the default strength and pace until an option replaces them, so a plain start goes
  // through the same path as one with options.
  Seats seats;
  // The `&&` keeps StrengthOf from running, and `*v` from being read, when the option was not
  // given.
  if (const auto v = given.Value("--strength"); v && !StrengthOf(*v, seats))
    return bad("invalid strength: '" + std::string(*v) + "'");
  if (const auto v = given.Value("--pace"); v && !PaceOf(*v, seats))
    return bad("invalid pace: '" + std::string(*v) + "'");
  // Stays 1, the ordinary replay pace, when --speed is absent.
  int speed = 1;
  if (const auto v = given.Value("--speed")) {
    // Parsing stops at the first byte that is not part of the number, so `end` must also reach the
    // end of the value: "10x" parses as 10 but stops at the x and is refused. "-5" and "1001"
    // parse whole and fail the range, an empty value or " 5" gives an error code, and so does a
    // number too large for an int.
    const auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), speed);
    if (ec != std::errc() || end != v->data() + v->size() || speed < 1 || speed > 1000)
      return bad("invalid speed: '" + std::string(*v) + "'");
  }
  // Both names are checked before anything is started, so an empty one is a usage error and not a
  // failed attempt to open a file.
  for (const char* journal : {"--resume", "--replay"})
    if (!JournalNamed(given.Value(journal))) return bad("invalid journal name: ''");
  // --resume, --replay and --scores each go without the others; the second one given is named.
  std::string_view alone;
  // `alone` stays empty when none of the three is given, which below means a new game. With
  // --resume followed by --replay, the first pass sets `alone` and the second complains about
  // --replay.
  for (const auto& [name, value] : given.options) {
    if (name != "--resume" && name != "--replay" && name != "--scores") continue;
    if (!alone.empty()) return bad("option '" + std::string(name) + "' goes alone");
    alone = name;
  }
  // This also refuses --speed beside --resume or --scores, since the loop above lets neither of
  // them stand together with --replay.
  if (given.Has("--speed") && !given.Has("--replay"))
    return bad("option '--speed' goes with '--replay'");
  // A journal's game goes on at the strength and pace it began with.
  for (const auto& [name, value] : given.options)
    if ((name == "--strength" || name == "--pace") && !alone.empty())
      return bad("option '" + std::string(name) + "' is for a new game");
  const titscr::Display display =
      given.Has("--window") ? titscr::Display::Window : titscr::Display::Automatic;
  // The checks above have already refused --strength, --pace and --speed here, so --window is the
  // last option left to rule out.
  if (alone == "--scores") {
    if (given.Has("--window")) return bad("option '--scores' goes alone");
    return PrintScores();
  }
  if (alone == "--resume") {
    // Without a value, Resume gets nullopt in place of a name, which stands for the latest
    // unfinished game.
    const std::optional<std::string_view> journal = given.Value("--resume");
    return Resume(journal ? std::optional<std::string>(*journal) : std::nullopt, display);
  }
  // Reading the value without a test relies on --replay being declared with `kValue` in
  // CommandLine; were it made `kMaybeValue`, this would need a check like the one for --resume.
  if (alone == "--replay") return Replay(std::string(*given.Value("--replay")), speed, display);
  // PlayGame returns nothing, so the exit code is the one Run gives. The lambda refers to the
  // local `seats`, which lives until Run has returned.
  return titscr::Run([&] { PlayGame(seats); }, display);
}

// The state folder as --help names it: where this user's journals and scores are.
std::string StateFolderShown() {
  // An empty name means there is no definite folder to show, so the help then prints the general
  // rule for finding it.
  const std::string folder = titscr::StateFolderName();
  return folder.empty() ? "$XDG_STATE_HOME/titscr/ (else ~/.local/state/titscr/)"
                        : titscr::Visible(folder) + "/";
}

}  // namespace

// Builds the help text first, because both the answer to --help and every usage error need
// `about`, then parses the arguments and hands them to Act. The parser settles the form of the
// options; Act checks their values and which of them go together.
int CommandLine(const std::vector<std::string_view>& args) {
  const std::vector<std::string> places = BoardPlaces();
  // BoardPlaces gives only "." when the program's folder is unknown, so the last entry is the
  // shipped board's folder only if there are at least two. Without the size test the help could
  // present a board in the current folder as the shipped one.
  const std::string found = places.size() > 1 ? titscr::FSearch(places.back() + "/board.dat") : "";
  const std::string shipped = found.empty() ? "(none found: the game's board was not installed)"
                                            : titscr::Visible(titscr::FExpand(found));
  // The two paths are known only at run time, so the help text is joined with + around them, while
  // the rest is adjacent literals. Defaults, ranges and exit codes are spelled out here by hand
  // and must be changed together with the code they describe.
  const titscr::About about{
      "gobrikboard", release::kVersion,
      "[--window] [--strength N] [--pace PACE]\n"
      "   or: gobrikboard [--window] --resume [FILE] | --replay FILE [--speed N]\n"
      "   or: gobrikboard --scores | --help | --version",
      "A dice board game of chasing and being chased, for two to four players at one\n"
      "keyboard, in an 80x25 text screen. One player is the Gobrik, who eats dots,\n"
      "pellets, fruit and (in pellet time) ghosts; the others play ghosts, and a ghost\n"
      "that catches the Gobrik becomes the Gobrik.\n"
      "\n"
      "Usage: gobrikboard [--window] [--strength N] [--pace PACE]\n"
      "       gobrikboard [--window] --resume [FILE] | --replay FILE [--speed N]\n"
      "       gobrikboard --scores | --help (-h) | --version (-V)\n"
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
      "  --scores         print the best scores of finished games\n"
      "An option's value may also follow it after \"=\": --pace=fast.\n"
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
      "  XDG_STATE_HOME  the folder whose titscr/ holds the journals and scores\n"
      "                  (~/.local/state when unset or not an absolute path)\n"
      "  TERM            the terminal type\n"
      "\n"
      "Files:\n"
      "  board.dat       the board, from the current folder (its name matched ignoring\n"
      "                  case), else the one shipped with the game:\n"
      "  " +
          shipped +
          "\n"
          "  " +
          StateFolderShown() +
          "\n"
          "                  the journals (gobrikboard-N.journal; the newest 100\n"
          "                  finished ones are kept, and every unfinished one) and the\n"
          "                  best scores (gobrikboard.scores)\n"
          "\n"
          "Exit status: 0 after a game; 1 when the game cannot start (no terminal or\n"
          "window, no readable board, a journal that cannot be taken up); 2 for a command\n"
          "line not understood, a TITSCR_SEED that is no whole number or --window in a\n"
          "build without the window; 128 + the signal after Ctrl-C (130), Ctrl-\\ (131), a\n"
          "hang-up (129, closing the window too) or a termination request (143).\n"
          "See gobrikboard(6).\n"};
  // The third field is the complaint for an option that lacks its value. --resume takes
  // `kMaybeValue`, so it may stand alone, and the entries with a name only are plain switches.
  const titscr::Result<titscr::GivenOptions> given =
      titscr::ParseOptions(args, {{"--window"},
                                  {"--strength", titscr::Option::kValue, "needs 1, 2 or 3"},
                                  {"--pace", titscr::Option::kValue, "needs slow, normal or fast"},
                                  {"--resume", titscr::Option::kMaybeValue},
                                  {"--replay", titscr::Option::kValue, "needs a journal"},
                                  {"--speed", titscr::Option::kValue, "needs a number"},
                                  {"--scores"}});
  // Asked before `given` is examined, so a request for help or the version is answered even if the
  // parsing failed.
  if (titscr::AsksAbout(args)) return titscr::AnswerCommandLine(about, args);
  // Must come before the uses of `given->` below, which need a successful result.
  if (!given) return titscr::BadUsage(about, given.why());
  // No argument may stand on its own: a journal's name counts only as the value of --resume or
  // --replay. The first stray one is named.
  if (!given->operands.empty())
    return titscr::BadUsage(about, titscr::NotUnderstood(given->operands[0]));
  return Act(about, *given);
}

}  // namespace gobrik
