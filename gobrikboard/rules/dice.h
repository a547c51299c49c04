// The two dice that a key stops, and the roll-off that chooses the Gobrik.
// Nothing here fails.
#pragma once

#include "state.h"

namespace gobrik {

// Spins the dice until player `who` (0: the player whose turn it is) stops them with a key; the
// dice are drawn then. In play (db true) a double pays its bonus to the player whose turn it is
// and the lines go to the message area; in the roll-off they are plain lines.
void DiceRoll(State& g, bool db, int who = 0);
// Everybody not out in `a` rolls; the highest total (the later player on a tie) becomes the
// Gobrik and has the next turn, and every piece goes to its start.
void DetGobrik(State& g, Out a);

}  // namespace gobrik
