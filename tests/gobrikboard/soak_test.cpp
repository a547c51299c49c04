// Whole games of computer players alone, with the game's invariants checked before every step
// and after every turn: on a small board where games end within a few hundred turns, through
// board clears, pellets, the fruit, pads and meetings of every kind.
#include "computer_game.h"
#include "fixture.h"
#include "small_board.h"

namespace gobrik::testing {
namespace {

struct Watch {
  int steps = 0, clears = 0, lives_lost = 0, lives_given = 0, pellets = 0, fruits = 0;
};

// Checks what must hold before any step of a move.
void CheckStep(const State& g, const State& last, Watch& w) {
  ++w.steps;
  ASSERT_GE(g.pr, 1);
  ASSERT_LE(g.pr, g.np);
  ASSERT_GE(g.gbrk, 1);
  ASSERT_LE(g.gbrk, g.np);
  ASSERT_GE(g.r, 1);
  ASSERT_LE(g.r, 6);
  ASSERT_GE(g.r2, 1);
  ASSERT_LE(g.r2, 6);
  ASSERT_GE(g.cnt, 1);
  ASSERT_LE(g.cnt, g.r + g.r2);
  ASSERT_GE(g.npp, 0);
  ASSERT_GE(g.nf, 0);
  ASSERT_GE(g.ng, 0);
  ASSERT_LE(g.ng, 3);
  if (g.npp > last.npp) ++w.pellets;
  if (last.nf > 0 && g.nf == 0) ++w.fruits;
  for (int i = 1; i <= kPlayers; ++i) {
    ASSERT_GE(g.sco[i], last.sco[i]) << "player " << i;
    ASSERT_GE(g.nl[i], 0) << "player " << i;
    ASSERT_GE(g.mvs[i], 0) << "player " << i;
    ASSERT_GE(g.nde[i], 0) << "player " << i;
    if (i > g.np) continue;
    ASSERT_TRUE(OnBoard(g.gh[i][1], g.gh[i][2])) << "player " << i;
    ASSERT_TRUE(Passable(g.brd[g.gh[i][1]][g.gh[i][2]])) << "player " << i;
  }
  // Dots are only eaten during a move and counted again at the end of the turn; in the first
  // turn after a clear the count is still 0.
  if (g.ndl > 0) {
    ASSERT_LE(CountDots(g.brd), g.ndl);
  }
}

TEST(Soak, FiftyWholeGamesOfComputersKeepEveryInvariant) {
  ScratchFolder folder;
  const auto board = folder.Write("board.dat", SmallBoard());
  Watch w;
  int ended = 0;
  for (long seed = 1; seed <= 50 && !HasFatalFailure(); ++seed) {
    State last;
    ComputerGame c;
    c.board = board.string();
    c.seed = seed;
    c.max_turns = 3000;
    c.before_step = [&](const State& g) {
      CheckStep(g, last, w);
      last = g;
    };
    c.after_turn = [&](const State& before, const State& after) {
      last = after;
      for (int i = 1; i <= kPlayers; ++i) {
        ASSERT_GE(after.sco[i], before.sco[i]);
        ASSERT_GE(after.nl[i], 0);
        w.lives_lost += std::max(0, before.nl[i] - after.nl[i]);
      }
      if (after.srn != before.srn) {
        ++w.clears;
        EXPECT_EQ(after.ndl, 0);  // counted again at the end of the next turn
        EXPECT_EQ(after.pr, after.gbrk);
      } else {
        EXPECT_EQ(after.ndl, CountDots(after.brd));
      }
    };
    State g;
    last = g;
    const int turns = PlayComputers(c, g);
    if (turns < c.max_turns) ++ended;
    w.lives_given += 5 * g.np;
    for (int i = 1; i <= g.np; ++i) EXPECT_EQ(g.nl[i], 0) << "seed " << seed;
  }
  // Every game ran to its end, and the games went through what they are meant to exercise.
  EXPECT_EQ(ended, 50);
  EXPECT_GT(w.clears, 0);
  EXPECT_GE(w.lives_lost, w.lives_given);
  EXPECT_GT(w.pellets, 0);
  EXPECT_GT(w.fruits, 0);
  EXPECT_GT(w.steps, 10000);
}

}  // namespace
}  // namespace gobrik::testing
