// The cells of the board: which bytes mean something to the rules, which cells a piece may stand
// on, and what lies off the board. Nothing here fails: a cell off the board reads as a wall.
#pragma once

#include "state.h"

namespace gobrik {

// Cell characters with a meaning of their own; every other byte is a wall.
constexpr unsigned char kFloor = ' ', kDot = '.', kPellet = 'O', kBlock = 219;

// Whether a piece may stand on a cell holding `c`.
bool Passable(unsigned char c);
// Whether `c` is a teleport pad ("1".."8").
bool Pad(unsigned char c);
// Whether (row, col) lies on the board.
bool OnBoard(int row, int col);
// The cell at (row, col); a cell off the board reads as byte 0, a wall.
unsigned char CellAt(const Board& b, int row, int col);
// The number of dots on the board.
int CountDots(const Board& b);

}  // namespace gobrik
