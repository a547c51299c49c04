// The game screen drawn from the state: the board's cells in their colours, the side panel, the
// pieces and the fruit. Drawing cannot fail.
#pragma once

#include "state.h"

namespace gobrik {

// The colour a cell character is drawn in.
int CellColor(unsigned char c);

// Redraws the game screen from the state, without clearing it first.
void PrintBoard(const State& g);

// Draws the cell (row, col) as the board holds it, in `color`; nothing for a cell off the board.
void DrawCell(const State& g, int row, int col, int color);
// Draws the piece of player i in its colour by role and edibility; nothing when it stands off the
// board.
void DrawPiece(const State& g, int i);

}  // namespace gobrik
