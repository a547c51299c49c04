// The soak test's small board, where games of computers alone end within a few hundred turns.
#pragma once

#include <string>
#include <vector>

#include "support/board_fixture.h"

namespace gobrik::testing {

// A small board: a ring of floor around the pen, dots on every other cell, a pellet in one corner
// and a pair of pads in two others, the Gobrik below the pen and the ghosts inside it. Three
// ghosts corner the Gobrik often, so that a game comes to its end within a few hundred turns.
inline std::string SmallBoard() {
  std::vector<std::string> rows(kRows, std::string(kCols, static_cast<char>(kBlock)));
  auto put = [&](int r, int c, char ch) { rows[r - 1][c - 1] = ch; };
  for (int c = 6; c <= 16; ++c) {
    put(9, c, c % 2 ? '.' : ' ');
    put(16, c, c % 2 ? ' ' : '.');
  }
  for (int r = 10; r <= 15; ++r) {
    put(r, 6, r % 2 ? '.' : ' ');
    put(r, 16, r % 2 ? ' ' : '.');
  }
  for (int r = 11; r <= 14; ++r)
    for (int c = 8; c <= 15; ++c) put(r, c, ' ');
  put(9, 6, 'O');
  put(9, 16, '1');
  put(16, 6, '1');
  return BoardText(rows, "16 11\r\n9 11\r\n11 8\r\n11 10\r\n12 8\r\n12 10\r\n");
}

}  // namespace gobrik::testing
