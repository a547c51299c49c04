// The points where the game takes its keys: as the players give them in play (and kept in the
// journal), or given back from the journal in a replay, so that both go through the same code.
//
// Failure: a journal that runs out of keys where the game wants one stops the program with a Halt
// that says so (see tape.h).
#pragma once

#include <string>

#include "state.h"

namespace gobrik {

// The key that stops the dice; in a replay none is needed, as the dice are drawn when they stop.
char TakeDiceKey(State& g, int who);
// The key for the next step of pr's move (see MoveKey). A quit asked for while the computer
// plays is kept where it was heard, so that a game resumed between it and the person's next move
// still asks it.
char TakeMoveKey(State& g, int steps_left);
// The scan code after an extended key.
char TakeScanKey(const State& g);
// Whether the person watching a game of computers alone asked to quit (see WatcherWantsOut).
bool TakeWatcherWish(State& g);
// A line typed in answer to a question, shown as it was typed, its Enter included.
std::string TakeAnswer(const State& g);

}  // namespace gobrik
