// Helpers for the game's tests: dice that come up as the test needs, stopping at a pause, a
// scratch folder to hold board files, and the board fixture.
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
#include "board_file.h"
#include "board_view.h"
#include "cells.h"
#include "headless.h"
#include "rules.h"
#include "state.h"
#include "support/board_fixture.h"
#include "support/scratch_folder.h"
#include "titscr.h"

namespace gobrik::testing {

namespace hl = titscr::headless;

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

// The text of a message line from column 55, trailing blanks cut.
inline std::string Panel(int y) {
  std::string s = hl::Text(55, y, 26);
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

}  // namespace gobrik::testing
