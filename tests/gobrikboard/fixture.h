// Helpers for the game's tests: a game position built from a few text rows, dice that come up as
// the test needs, and a scratch folder to hold board files.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "board.h"
#include "headless.h"
#include "state.h"
#include "support/scratch_folder.h"
#include "titscr.h"

namespace gobrik::testing {

namespace hl = titscr::headless;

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

// The seed after which the next draws of two dice per roll give rolls with these totals (or, with
// exact pairs, these very pairs); seeds the toolkit's generator with it.
inline void DiceWillShow(const std::vector<std::pair<int, int>>& rolls, bool totals_only = false) {
  for (long seed = 0; seed < 5'000'000; ++seed) {
    setenv("TITSCR_SEED", std::to_string(seed).c_str(), 1);
    titscr::Randomize();
    bool fits = true;
    for (auto [a, b] : rolls) {
      const int x = titscr::Random(6) + 1, y = titscr::Random(6) + 1;
      fits = fits && (totals_only ? x + y == a + b : x == a && y == b);
    }
    if (!fits) continue;
    titscr::Randomize();
    return;
  }
  FAIL() << "no seed gives these dice";
}

// The rolls whose totals are these (the faces do not matter).
inline void TotalsWillShow(const std::vector<int>& totals) {
  std::vector<std::pair<int, int>> rolls;
  for (int t : totals) rolls.emplace_back(t / 2, t - t / 2);
  DiceWillShow(rolls, true);
}

// Scripts each batch of keys to arrive long after the one before, and makes input end at the
// first (or, with `pause` 2, the second) pause of the game after the last batch has been read;
// `during` then stops there (it throws Halted), leaving the screen as the players saw it during
// that pause. False when it did not stop.
inline bool StopsAtPause(const std::vector<std::string>& batches,
                         const std::function<void()>& during, int pause = 1) {
  // Every pause of a move is 1500 ms: a shorter idle limit lets exactly one pass.
  hl::SetIdleLimit(pause == 1 ? 0 : 1000);
  for (std::size_t k = 0; k < batches.size(); ++k)
    hl::KeysAt(hl::Now() + k * 1'000'000'000ULL, batches[k]);
  try {
    during();
  } catch (const titscr::Halted& h) {
    return h.abandoned;
  }
  return false;
}

// A scratch folder that becomes the current folder while the test runs.
using ScratchFolder = support::CurrentScratchFolder;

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

// The text of a message line from column 55, trailing blanks cut.
inline std::string Panel(int y) {
  std::string s = hl::Text(55, y, 26);
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

}  // namespace gobrik::testing
