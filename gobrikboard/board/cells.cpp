// The cell classes of the board and the dot count.
#include "cells.h"

namespace gobrik {

bool Passable(unsigned char c) {
  return c == kFloor || c == kDot || c == kPellet || Pad(c);
}

bool Pad(unsigned char c) {
  return c >= '1' && c <= '8';
}

bool OnBoard(int row, int col) {
  return row >= 1 && row <= kRows && col >= 1 && col <= kCols;
}

unsigned char CellAt(const Board& b, int row, int col) {
  return OnBoard(row, col) ? b[row][col] : 0;
}

int CountDots(const Board& b) {
  int n = 0;
  for (int row = 1; row <= kRows; ++row)
    for (int col = 1; col <= kCols; ++col) n += b[row][col] == kDot;
  return n;
}

}  // namespace gobrik
