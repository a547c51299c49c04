// One player's move: a cell per step, steered by the direction keys, with every meeting of pieces,
// the Gobrik's eating and the teleport pads, as the rules (rules.h) have them.
//
// Nothing here fails: every key is either taken or ignored, and a piece never leaves the board's
// tables (an index outside them would stop the program, see state.h).
#pragma once

#include "state.h"

namespace gobrik {

// Moves player pr by r + r2 steps. Ends early when someone asks to quit (yeast), when a ghost is
// eaten while it moves, or when the Gobrik is eaten (pr is then one lower).
void MoveGuy(State& g);

}  // namespace gobrik
