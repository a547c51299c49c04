// The quit heard during a computer's turn: heard, said, kept, given back and taken.
#include "heard_quit.h"

#include <utility>

#include "panel.h"
#include "players.h"
#include "tape.h"
#include "titscr.h"

namespace gobrik {

namespace {

// The key that stands in the journal for a Q heard during a computer's turn, where it was heard;
// the person's next move then begins with it.
constexpr char kHeardQuitKey = 'H';

}  // namespace

bool ListensForQuit(const State& g) {
  return !OnlyComputers(g) && IsComputer(g, g.pr);
}

void NoteQuit(State& g, bool typed) {
  if (typed) g.quit_waiting = true;
  if (g.quit_waiting) Say(PanelLine::Notice, "Quit asked at next move");
}

void HearQuit(State& g) {
  if (!ListensForQuit(g)) return;
  bool typed = false;
  // The other keys mean nothing now; an extended key's scan code goes with it, so it is never
  // read as a letter.
  while (titscr::KeyPressed()) {
    const char k = titscr::ReadKey();
    if (k == 0) titscr::ReadKey();
    if (k == 'Q' || k == 'q') typed = true;
  }
  NoteQuit(g, typed);
}

bool TakeWaitingQuit(State& g) {
  return std::exchange(g.quit_waiting, false);
}

void KeepHeardQuit(const State& g, bool waiting) {
  if (!waiting && g.quit_waiting && g.tape) g.tape->Keep(kHeardQuitKey);
}

void GiveHeardQuit(State& g) {
  if (ListensForQuit(g)) NoteQuit(g, g.tape->NextIs(kHeardQuitKey));
}

}  // namespace gobrik
