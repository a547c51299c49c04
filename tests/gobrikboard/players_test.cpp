// Seating players from their name replies, and a computer player's keys: its pace, the same move
// code as a person, and the person watching a game of computers alone.
#include "players.h"

#include "dice.h"
#include "fixture.h"
#include "game.h"
#include "move.h"
#include "strategy.h"

namespace gobrik::testing {
namespace {

TEST(Seating, AStarMakesAComputerNamedByTheRestOfTheReply) {
  struct Case {
    int i;
    std::string reply, name;
    bool cpu;
  };
  const Case cases[] = {
      {2, "*", "Computer 2", true}, {3, "*HAL 9000 and friends", "HAL 9000 a", true},
      {1, "**", "*", true},         {4, "Ann", "Ann", false},
      {1, "", "Player 1", false},   {2, "Bartholomew the Great", "Bartholome", false},
      {3, "Ann*", "Ann*", false},
  };
  for (const Case& c : cases) {
    State g = Position({}, 4);
    Seat(g, c.i, c.reply);
    EXPECT_EQ(g.p[c.i], c.name) << c.reply;
    EXPECT_EQ(IsComputer(g, c.i), c.cpu) << c.reply;
  }
}

class ComputerTurn : public ::testing::Test {
 protected:
  void SetUp() override {
    hl::Start();
    g.brd[24][49] = kDot;  // out of everyone's way, so the board is not cleared
    Place(g, 1, 5, 5);
    Place(g, 2, 20, 40);
    g.seats.cpu[1] = true;
  }
  State g = Open(2);
};

TEST_F(ComputerTurn, StopsTheDiceAfterItsSpinAndTakesEveryStepAtItsPace) {
  g.seats.spin_ms = 700;
  g.seats.step_ms = 150;
  DiceWillShow({{2, 3}});
  EXPECT_EQ(Turn(g), TurnEnd::Next);
  // 700 ms of spin, then five steps of 150 ms; no event on the way.
  EXPECT_EQ(hl::Now(), 700u + 5 * 150u);
  const int moved = std::abs(g.gh[1][1] - 5) + std::abs(g.gh[1][2] - 5);
  EXPECT_TRUE(moved == 5 || moved == 3 || moved == 1) << moved;
  EXPECT_EQ(g.pr, 2);
  EXPECT_EQ(hl::KeysLeft(), 0u);
}

TEST_F(ComputerTurn, AKeyOfAPersonDuringAComputersMoveIsNotTakenForIt) {
  DiceWillShow({{2, 3}});
  hl::KeysAt(800, "q");
  EXPECT_EQ(Turn(g), TurnEnd::Next);
  EXPECT_FALSE(g.yeast);
  EXPECT_EQ(hl::Now(), 700u + 5 * 150u);
}

// While the window is too small to show the screen, a computer's turn stands still: no dice
// stopped and no step taken until the screen can be seen again, and then the turn goes on at its
// pace. Hidden before the dice, and again in the middle of the move.
TEST_F(ComputerTurn, NoComputerStepGoesOnWhileTheScreenCannotBeSeen) {
  struct Case {
    uint64_t from, until;  // the window too small
    uint64_t dice_at;      // when the dice stop
  };
  for (const Case c : {Case{0, 4000, 4000}, Case{900, 3000, 700}}) {
    g = Open(2);
    SetUp();
    g.seats.spin_ms = 700;
    g.seats.step_ms = 150;
    std::vector<uint64_t> steps;  // when each step was decided
    g.seats.pick = [&](const State& s, int left) {
      steps.push_back(hl::Now());
      return Decide(s, left);
    };
    DiceWillShow({{2, 3}});
    hl::HiddenBetween(c.from, c.until);
    EXPECT_EQ(Turn(g), TurnEnd::Next);
    ASSERT_EQ(steps.size(), 5u) << c.from;
    EXPECT_GE(steps[0], c.dice_at + 150) << c.from;
    for (const uint64_t at : steps) EXPECT_FALSE(at >= c.from && at < c.until) << at;
    // The screen seen again, the rest of the turn takes its usual time (and a look's delay).
    const uint64_t seen = std::max(c.until, steps[0]);
    const auto after =
        std::count_if(steps.begin(), steps.end(), [&](uint64_t t) { return t > seen; });
    EXPECT_LE(hl::Now(), seen + 100 + after * 150) << c.from;
  }
}

TEST_F(ComputerTurn, AGameOfComputersAloneAsksTheWatcherOnAnyKey) {
  for (const bool quits : {false, true}) {
    SetUp();
    g.seats.cpu[2] = true;
    DiceWillShow({{6, 6}});
    hl::KeysAt(800, "x");
    hl::KeysAt(1'000'000, quits ? "y\r" : "n\r");
    EXPECT_EQ(Turn(g), quits ? TurnEnd::Quit : TurnEnd::Next);
    EXPECT_EQ(hl::Row(1).substr(0, 38), "It appears that someone wants to quit!");
    EXPECT_EQ(hl::KeysLeft(), 0u);
    // The key came during the first step, which the computer then did not take.
    EXPECT_EQ(g.gh[1], At(5, 5));
  }
}

// In a game with people, a Q typed while a computer moves is said at once and asked at the next
// person's move, after its dice; a game of only that computer's turns asks nothing.
TEST_F(ComputerTurn, AQuitTypedWhileTheComputerMovesIsAskedAtAPersonsNextMove) {
  for (const bool quits : {false, true}) {
    SetUp();
    std::vector<std::string> notices;
    g.seats.pick = [&](const State& s, int left) {
      notices.push_back(hl::Text(55, 23, 26));
      return Decide(s, left);
    };
    DiceWillShow({{2, 3}, {1, 2}});
    hl::KeysAt(800, "Q");
    EXPECT_EQ(Turn(g), TurnEnd::Next);
    EXPECT_FALSE(g.yeast);
    ASSERT_EQ(notices.size(), 5u);
    EXPECT_EQ(notices[0].substr(0, 23), std::string(23, ' '));
    EXPECT_EQ(notices[1].substr(0, 23), "Quit asked at next move");
    EXPECT_EQ(notices[4].substr(0, 23), "Quit asked at next move");
    // Player 2, a person, stops the dice; the quit question comes without a key for the move.
    hl::KeysAt(hl::Now() + 10, " ");
    hl::KeysAt(hl::Now() + 1'000'000, quits ? "y\r" : "n\r");
    EXPECT_EQ(Turn(g), quits ? TurnEnd::Quit : TurnEnd::Next);
    EXPECT_EQ(hl::Row(1).substr(0, 38), "It appears that someone wants to quit!");
    EXPECT_FALSE(g.quit_waiting);
    EXPECT_EQ(hl::KeysLeft(), 0u);
  }
}

// With a seed the same keys give the same game whatever their timing: the title's colours are
// drawn from a stream of their own and the dice when their spin stops.
TEST(SeededGame, TheDiceDoNotDependOnWhenTheKeysCame) {
  std::vector<std::pair<int, int>> first;
  for (const uint64_t wait : {0u, 37u, 1000u, 60'000u}) {
    hl::Start();
    setenv("TITSCR_SEED", "99", 1);
    hl::KeysAt(wait, "k");
    bool evm = false;
    titscr::PrintScreen("Title", "", 1.1, false, evm);
    State g = Position({}, 2);
    std::vector<std::pair<int, int>> rolls;
    for (int k = 1; k <= 5; ++k) {
      hl::KeysAfter(wait * k, " ");
      DiceRoll(g, true);
      rolls.emplace_back(g.r, g.r2);
    }
    if (first.empty()) first = rolls;
    EXPECT_EQ(rolls, first) << wait;
  }
  unsetenv("TITSCR_SEED");
}

}  // namespace
}  // namespace gobrik::testing
