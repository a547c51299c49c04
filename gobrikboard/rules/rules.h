// The rules of play as plain functions over the game state: where a piece may step, where a pad
// takes it, what a meeting of two pieces does, what the Gobrik eats on a cell, and when a ghost
// can be eaten. The move (move.cpp) applies them with their screen effects and the computer
// players (strategy.cpp) simulate moves with them, so that both play the same game; the points
// each thing is worth are in scoring.h.
//
// Nothing here fails or has an effect.
#pragma once

#include <optional>

#include "cells.h"
#include "state.h"

namespace gobrik {

// A step's direction, as the digit that presses it on a numeric keypad.
enum class Dir { Down = 2, Left = 4, Right = 6, Up = 8 };
// The four directions in key order.
inline constexpr Dir kDirs[4] = {Dir::Down, Dir::Left, Dir::Right, Dir::Up};

// The place of d in kDirs, for tables kept by direction.
constexpr int Index(Dir d) {
  return static_cast<int>(d) / 2 - 1;
}
// The key that presses d.
constexpr char Key(Dir d) {
  return static_cast<char>('0' + static_cast<int>(d));
}
// The direction that undoes a step toward d.
constexpr Dir Opposite(Dir d) {
  return kDirs[3 - Index(d)];
}
// The direction that key `k` presses ("2", "4", "6" or "8"); none for any other key.
std::optional<Dir> DirOfKey(unsigned char k);
// The direction of a cursor key's scan code; none for any other extended key.
std::optional<Dir> DirOfArrow(unsigned char scan);
// The cell one step from `at` toward d.
Spot Toward(const Spot& at, Dir d);

// The ghost pen and the column of its exit.
constexpr int kPenTop = 11, kPenBottom = 14, kPenLeft = 8, kPenRight = 14, kPenExit = 15;

// Whether (row, col) lies in the ghost pen.
bool InPen(int row, int col);
// Whether a step from `at` toward d is refused before it is tried: a step to the left off the
// pen's exit column, for every piece. The move beeps and asks again; no step is used.
bool ExitBars(const Spot& at, Dir d);
// Whether a piece may enter `target`; a step into a wall uses no step, but the meetings on the
// target are settled all the same.
bool MayEnter(const Board& b, const Spot& target);
// Where a piece that entered `at` stands: on a pad, the first other cell with the same digit in
// row order (nothing there is looked at); on a lone pad or any other cell, `at` itself.
Spot Landing(const Board& b, const Spot& at);
// Where a ghost that ends its move (or stands still on a 7) on `at` is put: out of the pen onto
// its exit column; elsewhere where it is.
Spot OutOfPen(const Spot& at);

// Whether a ghost with reversal counter `mvs` can be eaten while `npp` pellet turns are left:
// pellet power is on and the counter is 0, or the reverse.
bool Edible(int npp, int mvs);
// Whether ghost x can be eaten now.
bool Edible(const State& g, int x);
// A counter after the end of a turn that runs it down: one less, never below 0. Reversal
// counters run down at the end of their own player's turn, pellet and fruit turns at the end of
// the Gobrik's.
int RunDown(int counter);

// What happens when the mover enters a cell where piece `met` stands.
enum class Meeting {
  GhostEaten,   // the Gobrik and an edible ghost: the ghost goes back to its start
  GobrikEaten,  // the Gobrik and a ghost that is not edible: the ghost takes the role
  Collision,    // two ghosts: the mover pushes the other one cell on, stays on its own cell
                // and enters it again (a ghost on a pad jumps)
};
// The ghost in a meeting of the Gobrik and a ghost: the piece met when the Gobrik moves, the
// mover when a ghost moves.
int GhostIn(int mover, int met, int gbrk);
// What the meeting of `mover` with `met` does; `edible` is whether GhostIn can be eaten.
Meeting Meet(int mover, int met, int gbrk, bool edible);
// Whether the meeting ends the move at once: the mover or the Gobrik was eaten. A move that
// ends so pays nothing for its dots.
bool EndsMove(Meeting m, bool gobrik_moves);
// The count of ghosts eaten since the last reset after one more: it stops at 3.
int OneMoreGhost(int ng);
// Where a ghost pushed from `at` toward d stands; none when the push is into a wall, which kills
// it (it goes back to its start).
std::optional<Spot> Pushed(const Board& b, const Spot& at, Dir d);

// What the Gobrik eats on a cell; ghosts eat nothing.
enum class Food { None, Dot, Pellet };
// What the Gobrik eats on a cell holding `c`; the cell becomes floor.
Food FoodOf(unsigned char c);
// Whether the Gobrik entering `at` eats the fruit: fruit turns are left and it stands there.
bool FruitAt(const State& g, const Spot& at);
// The pellet turns that one pellet adds on the current screen; it also sets every reversal
// counter to 0, so that every ghost can be eaten.
int PelletPower(const State& g);

}  // namespace gobrik
