// Going on with a game from its journal, and playing a journal back on the screen.
//
// Failures: a journal that cannot be taken up (missing, not understood, of a newer format, its
// board missing or changed, finished, in play elsewhere) is refused before the screen is taken,
// with one line on standard error that names it and says why, and exit code 1; the journal is
// left as it was.
#pragma once

#include <optional>
#include <string>

#include "journal.h"
#include "state.h"
#include "tape.h"
#include "titscr.h"

namespace gobrik {

// Reads the journal `path` and plays its whole turns again unseen into `g`, the tape giving their
// keys; `over` when the game ended in them. The journal read, or the reason it cannot be.
titscr::Result<Journal> Rebuild(const std::string& path, State& g, Tape& tape, bool& over);

// Reads the journal `path`, plays its whole turns again unseen into `g` and opens the journal
// through `tape` to go on writing it; `over` when the game ended in them. The reason the
// journal cannot be taken up.
titscr::Outcome TakeUp(const std::string& path, State& g, Tape& tape, bool& over);

// Takes up the game of the journal `path` (not given: the latest unfinished game) where its last
// whole turn left it, and plays on, keeping every later turn in the same journal, shown where
// `display` says. The exit code.
int Resume(const std::optional<std::string>& path,
           titscr::Display display = titscr::Display::Automatic);

// Plays the journal `path` back on the screen at the computer players' pace, `speed` times
// faster; a key pauses and the next goes on, Escape ends. Nothing is written. The exit code.
int Replay(const std::string& path, int speed,
           titscr::Display display = titscr::Display::Automatic);

}  // namespace gobrik
