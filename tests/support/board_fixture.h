// Game positions and board files for the tests: a board drawn by a few text rows, the players set
// up on it, and the bytes of a board file built the same way.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "cells.h"
#include "state.h"

namespace gobrik::testing {

// A position: the board is drawn by `rows` from row 1, column 1 ('#' stands for the full block),
// every cell they leave out is a wall. Players 1..np have names P1.., five lives and stand on
// their ghost starts; player 1 is the Gobrik and has the turn. Screen 1, no timers running.
inline State Position(std::initializer_list<std::string_view> rows, int np = 2) {
  State g;
  for (int r = 1; r <= kRows; ++r)
    for (int c = 1; c <= kCols; ++c) g.brd[r][c] = kBlock;
  int r = 1;
  for (std::string_view row : rows) {
    for (int c = 1; c <= kCols && c <= static_cast<int>(row.size()); ++c)
      g.brd[r][c] = row[c - 1] == '#' ? kBlock : static_cast<unsigned char>(row[c - 1]);
    ++r;
  }
  g.np = np;
  for (int i = 1; i <= kPlayers; ++i) {
    g.s[i] = i > np;
    if (i > np) continue;
    g.p[i] = "P" + std::to_string(i);
    g.nl[i] = 5;
  }
  g.gbrk = g.pr = 1;
  g.srn = 1;
  return g;
}

// A board closed by walls on its edges and open floor inside.
inline State Open(int np = 2) {
  State g = Position({}, np);
  for (int r = 2; r < kRows; ++r)
    for (int c = 2; c < kCols; ++c) g.brd[r][c] = kFloor;
  return g;
}

// Puts player i on (row, col) and makes that its ghost start too.
inline void Place(State& g, int i, int row, int col) {
  g.gh[i] = g.strt[i] = At(row, col);
}

// A board file in CR LF lines: the rows (padded to 50 with walls), then the position lines.
inline std::string BoardText(const std::vector<std::string>& rows, const std::string& positions) {
  std::string out;
  for (int r = 0; r < kRows; ++r) {
    std::string row = r < static_cast<int>(rows.size()) ? rows[r] : "";
    row.resize(kCols, static_cast<char>(kBlock));
    out += row + "\r\n";
  }
  return out + positions;
}

// The position lines of a small board in the top left corner: the Gobrik start (2, 2), the fruit
// (2, 4) and the four ghost starts down the diagonal from (3, 3).
inline const std::string kCornerPositions = "2 2\r\n2 4\r\n3 3\r\n4 4\r\n5 5\r\n6 6\r\n";

// A board file with one stretch of row 2 open (dots, floor, a pellet and a pad), the Gobrik start
// and the fruit at its left end and the ghost starts along it: enough for a game to start.
inline std::string OneRowBoardText() {
  std::vector<std::string> rows(kRows, std::string(kCols, static_cast<char>(kBlock)));
  rows[1] = "\xDB..  .O 1" + std::string(41, static_cast<char>(kBlock));
  return BoardText(rows, "2 4\r\n2 5\r\n2 6\r\n2 7\r\n2 8\r\n2 9\r\n");
}

}  // namespace gobrik::testing
