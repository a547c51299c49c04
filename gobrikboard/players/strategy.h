// How the computer plays a piece: a pure function of the game state and the steps left of the
// move, planned breadth-first over the board with its walls, the pen's exit and the pads.
//
// The Gobrik goes for what scores (dots by the shortest way, the fruit while it stands, edible
// ghosts within reach, a pellet when ghosts are near) and keeps away from the cells that a
// dangerous ghost can reach on its next roll; a ghost chases the Gobrik by the shortest way while
// it is dangerous and keeps out of the Gobrik's reach while it is edible.
//
// Both calls keep the graph of steps of the last board they were given, one for each thread, and
// build it again when the board differs: a game asks about the same board step after step. Nothing
// here fails.
#pragma once

#include <string>

#include "state.h"

namespace gobrik {

// The direction keys ("2" down, "4" left, "6" right, "8" up) with which the mover pr takes a step
// now: the cell ahead can be entered and it is not a step to the left off the pen's exit.
std::string LegalKeys(const State& g);

// The key the computer presses for the next step of pr's move, `steps_left` steps before its
// end, at the strength of g.seats (a weaker computer looks fewer steps ahead): a direction key, or
// "Q" when the piece cannot step anywhere at all. The Gobrik never takes
// a step that gets it caught, or after which it must be, while another step keeps it free.
char Decide(const State& g, int steps_left);
// The same at a given strength, kWeakest to kStrongest.
char Decide(const State& g, int steps_left, int strength);

// Whether the Gobrik, the mover pr, can take `steps` more steps without entering a cell where a
// ghost stands that it cannot eat.
bool CanWalkSafely(const State& g, int steps);

}  // namespace gobrik
