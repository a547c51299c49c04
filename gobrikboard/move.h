// One player's move: a cell per step, steered by the direction keys, with every meeting of pieces,
// the Gobrik's eating and the teleport pads.
//
// Nothing here fails: every key is either taken or ignored, and a piece never leaves the board's
// tables (an index outside them would stop the program, see state.h).
#pragma once

#include "state.h"

namespace gobrik {

// The ghost pen and the column of its exit.
constexpr int kPenTop = 11, kPenBottom = 14, kPenLeft = 8, kPenRight = 14, kPenExit = 15;

// Whether (row, col) lies in the ghost pen.
bool InPen(int row, int col);

// Moves player pr by r + r2 steps. Ends early when someone asks to quit (yeast), when a ghost is
// eaten while it moves, or when the Gobrik is eaten (pr is then one lower).
void MoveGuy(State& g);

}  // namespace gobrik
