// Resume and replay: a journal read and checked against its board, its turns played again
// unseen (to go on with the game) or on the screen (to watch it).
#include "resume.h"

#include <iostream>

#include "board_view.h"
#include "game.h"
#include "journal.h"
#include "panel.h"
#include "tape.h"
#include "titscr.h"

namespace gobrik {

namespace {

// A journal or a board bigger than this is no journal or board of ours.
constexpr std::size_t kMaxBytes = 16 << 20;

// Writes the one line that refuses the journal `path`; gives the exit code 1.
int Refuse(const std::string& verb, const std::string& path, const std::string& why) {
  // The path and the reason (a board's path read from the journal) may hold anything.
  std::cerr << "gobrikboard: cannot " << verb << " " << titscr::Visible(path) << ": "
            << titscr::Visible(why) << '\n';
  return 1;
}

// A Halt's message without the program's name, to follow another line's.
std::string Reason(std::string message) {
  constexpr std::string_view kName = "gobrikboard: ";
  if (message.starts_with(kName)) message.erase(0, kName.size());
  return message;
}

// Reads the journal `path` and checks that its board is the one the game began with.
titscr::Result<Journal> Load(const std::string& path) {
  const titscr::Result<std::string> bytes = titscr::ReadBytes(path, kMaxBytes);
  if (!bytes) return titscr::Failure{bytes.why()};
  titscr::Result<Journal> j = ParseJournal(*bytes);
  if (!j) return j;
  const JournalHeader& h = j->header;
  const titscr::Result<std::string> board = titscr::ReadBytes(h.board, kMaxBytes);
  if (!board) return titscr::Failure{"its board " + h.board + " cannot be read: " + board.why()};
  if (board->size() != h.board_size || Digest(*board) != h.board_digest)
    return titscr::Failure{"its board " + h.board + " has changed since the game began"};
  return j;
}

// A game as its journal's header begins it: the players seated, the computers at the strength
// and pace the game began with, the board named, the dice seeded; the tape gives the journal's
// turns.
void Begin(const Journal& j, State& g, Tape& tape) {
  const JournalHeader& h = j.header;
  g = State{};
  g.np = h.np;
  for (int i = 1; i <= h.np; ++i) {
    g.p[i] = h.names[i];
    g.seats.cpu[i] = h.cpu[i];
  }
  g.seats.strength = h.strength;
  g.seats.spin_ms = h.spin_ms;
  g.seats.step_ms = h.step_ms;
  g.bfn = h.board;
  tape.Give(j.turns);
  g.tape = &tape;
  titscr::RandomizeFrom(h.seed);
}

// Prepares the game and plays the turns the tape gives; true when the game ended in them.
bool GiveTurns(State& g, Tape& tape) {
  Prepare(g);
  while (tape.TurnsLeft()) {
    const TurnEnd end = Turn(g);
    tape.TurnDone();
    if (end == TurnEnd::Next) continue;
    if (tape.TurnsLeft()) titscr::Halt(1, "the game ends before its journal does");
    return true;
  }
  return false;
}

}  // namespace

titscr::Result<Journal> Rebuild(const std::string& path, State& g, Tape& tape, bool& over) {
  titscr::Result<Journal> j = Load(path);
  if (!j) return j;
  Begin(*j, g, tape);
  const auto halted = titscr::RunUnseen([&] { over = GiveTurns(g, tape); });
  if (halted && halted->code != 0) return titscr::Failure{Reason(halted->message)};
  return j;
}

titscr::Outcome TakeUp(const std::string& path, State& g, Tape& tape, bool& over) {
  const titscr::Result<Journal> read = Load(path);
  if (!read) return titscr::Failure{read.why()};
  if (read->finished)
    return titscr::Failure{"the game is finished (\"gobrikboard --replay " + path + "\" shows it)"};
  if (titscr::InUse(path)) return titscr::Failure{"it is in play elsewhere"};
  const titscr::Result<Journal> j = Rebuild(path, g, tape, over);
  if (!j) return titscr::Failure{j.why()};
  return tape.KeepOn(path, j->sound_bytes);
}

int Resume(const std::optional<std::string>& given, titscr::Display display) {
  std::string path = given ? titscr::FExpand(*given) : std::string();
  if (!given) {
    const titscr::Result<std::string> folder = JournalFolder();
    if (!folder) return Refuse("resume", "a game", folder.why());
    path = LatestUnfinished(*folder);
    if (path.empty()) {
      std::cerr << "gobrikboard: no unfinished game to resume in " << titscr::Visible(*folder)
                << '\n';
      return 1;
    }
  }
  State g;
  Tape tape;
  bool over = false;
  if (const titscr::Outcome taken = TakeUp(path, g, tape, over); !taken)
    return Refuse("resume", path, taken.why());
  return titscr::Run([&] { PlayOn(g, tape, over); }, display);
}

int Replay(const std::string& given, int speed, titscr::Display display) {
  const std::string path = titscr::FExpand(given);
  const titscr::Result<Journal> j = Load(path);
  if (!j) return Refuse("replay", path, j.why());
  State g;
  Tape tape;
  Begin(*j, g, tape);
  return titscr::Run(
      [&] {
        try {
          titscr::AtSpeed(speed, [&] {
            if (GiveTurns(g, tape)) return FinalScreen(g);
            if (j->finished) titscr::Halt(1, "the game goes on where its journal says it ended");
            PrintBoard(g);
            Say(PanelLine::Message, "The journal ends here.");
            titscr::ReadKey();
          });
        } catch (titscr::Halted& h) {
          if (h.code == 1 && !h.abandoned)
            h.message = "gobrikboard: cannot replay " + path + ": " + Reason(h.message);
          throw;
        }
      },
      display);
}

}  // namespace gobrik
