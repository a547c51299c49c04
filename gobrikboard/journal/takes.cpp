// The points where the game takes its keys, from the players or from the journal.
#include "takes.h"

#include "heard_quit.h"
#include "players.h"
#include "tape.h"
#include "titscr.h"

namespace gobrik {

namespace {

// The key that stands for the watcher's wish to quit at the end of a turn.
constexpr char kWatcherKey = 'W';

bool Giving(const State& g) {
  return g.tape && g.tape->Giving();
}

char Kept(const State& g, char k) {
  if (g.tape) g.tape->Keep(k);
  return k;
}

}  // namespace

char TakeDiceKey(State& g, int who) {
  if (!Giving(g)) {
    const bool waiting = g.quit_waiting;
    const char k = DiceKey(g, who);
    KeepHeardQuit(g, waiting);
    return k;
  }
  if (IsComputer(g, who)) GiveHeardQuit(g);
  g.tape->Pause(g.seats.spin_ms);
  return ' ';
}

char TakeMoveKey(State& g, int steps_left) {
  // A person's move that begins with the quit asked in a computer's turn: that Q was kept when
  // it was heard, and neither reads nor keeps a key here.
  if (!IsComputer(g, g.pr) && g.quit_waiting) return MoveKey(g, steps_left);
  if (!Giving(g)) {
    const bool waiting = g.quit_waiting;
    const char k = MoveKey(g, steps_left);
    KeepHeardQuit(g, waiting);
    return Kept(g, k);
  }
  GiveHeardQuit(g);
  g.tape->Pause(g.seats.step_ms);
  return g.tape->Next();
}

char TakeScanKey(const State& g) {
  if (!Giving(g)) return Kept(g, titscr::ReadKey());
  return g.tape->Next();
}

std::string TakeAnswer(const State& g) {
  constexpr char kEnter = 13;
  std::string line;
  if (!Giving(g)) {
    line = titscr::ReadLine();
    for (const char k : line) Kept(g, k);
    Kept(g, kEnter);
    return line;
  }
  g.tape->Pause(g.seats.spin_ms);
  for (char k = g.tape->Next(); k != kEnter; k = g.tape->Next()) line.push_back(k);
  // A typed line holds no control byte; one from a journal would ring or move the cursor.
  titscr::WriteLn(titscr::Visible(line, titscr::EchoedOn::Screen));
  return line;
}

bool TakeWatcherWish(State& g) {
  if (Giving(g)) {
    GiveHeardQuit(g);
    return g.tape->NextIs(kWatcherKey);
  }
  const bool waiting = g.quit_waiting;
  const bool wish = WatcherWantsOut(g);
  KeepHeardQuit(g, waiting);
  if (wish) Kept(g, kWatcherKey);
  return wish;
}

}  // namespace gobrik
