// The dice, their bonus for doubles, and the roll-off for the Gobrik.
#include "dice.h"

#include "fixture.h"

namespace gobrik::testing {
namespace {

// The state is built before SetUp runs and lasts for a whole test, while hl::Start may be called
// again to begin a case anew. A test that does so must also reset the fields it checks.
class DiceTest : public ::testing::Test {
 protected:
  void SetUp() override { hl::Start(); }
  State g = Position({}, 3);
};

TEST_F(DiceTest, InPlayADoublePaysItsBonusToThePlayerWhoseTurnItIs) {
  const std::pair<int, int> rolls[] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {6, 5}};
  // Ones pay 10 and sixes 20, the other doubles their face value; 6 5 is the row that must pay
  // nothing.
  const int bonus[] = {10, 2, 3, 4, 5, 20, 0};
  for (int k = 0; k < 7; ++k) {
    auto [a, b] = rolls[k];
    hl::Start();
    g.pr = 2;  // a ghost: the bonus goes to whoever rolled
    g.sco[2] = 0;
    DiceWillShow({{a, b}});
    hl::Keys("x");
    // The roll writes from the cursor on, so this puts its three lines in the panel at column 55,
    // rows 16 to 18.
    titscr::GotoXY(55, 16);
    DiceRoll(g, true);
    EXPECT_EQ(std::make_pair(g.r, g.r2), rolls[k]);
    EXPECT_EQ(g.ch, 'x');
    EXPECT_EQ(Panel(16), "Press key to stop dice");
    EXPECT_EQ(Panel(17), bonus[k] ? "Bonus " + std::to_string(bonus[k]) + " pts. for double " +
                                        std::to_string(a)
                                  : "");
    EXPECT_EQ(Panel(18), "You rolled a " + std::to_string(a) + " " + std::to_string(b));
    EXPECT_EQ(g.sco[2], bonus[k]) << a;
    EXPECT_EQ(g.sco[1], 0);
    const std::string shown = bonus[k] ? std::to_string(bonus[k]) : "";
    // The score is right-aligned in eight columns, so 10 follows six blanks; a zero score leaves
    // all eight blank.
    EXPECT_EQ(hl::Text(70, 4, 8), std::string(8 - shown.size(), ' ') + shown);
  }
}

TEST_F(DiceTest, RollOffDoubleHasNoBonusAndPlainLines) {
  DiceWillShow({{6, 6}});
  hl::Keys("x");
  DiceRoll(g, false);
  EXPECT_EQ(hl::Text(1, 1, 22), "Press key to stop dice");
  EXPECT_EQ(hl::Text(1, 2, 17), "You rolled a 6 6 ");
  EXPECT_EQ(hl::CursorY(), 2);
  EXPECT_EQ(g.sco[g.pr], 0);
}

TEST_F(DiceTest, TheDiceSpinUntilAKeyAndOnlyItsFirstCodeIsTaken) {
  // An arrow key arrives as two codes, 0 and then 72. The roll takes the 0 into ch and leaves the
  // 72 for the next read. No seed is chosen here, so the dice are checked by range only.
  hl::KeysAt(500, hl::key::Up);
  DiceRoll(g, false);
  EXPECT_GE(hl::Now(), 500u);
  EXPECT_EQ(g.ch, 0);
  EXPECT_EQ(titscr::ReadKey(), 72);
  EXPECT_GE(g.r, 1);
  EXPECT_LE(g.r, 6);
  EXPECT_GE(g.r2, 1);
  EXPECT_LE(g.r2, 6);
}

// Runs the roll-off with a key for every roll; returns the screen's lines.
std::vector<std::string> RollOff(State& g, const std::vector<int>& totals) {
  // Seeding comes right before the roll-off, since any draw in between would shift the dice. Each
  // total gets one key.
  TotalsWillShow(totals);
  hl::Keys(std::string(totals.size(), ' '));
  DetGobrik(g, g.s);
  std::vector<std::string> lines;
  for (int y = 1; y <= 25; ++y) {
    std::string r = hl::Row(y);
    // On a blank row the search gives npos, and adding one wraps to 0, so the whole row is erased
    // and then skipped. Indexes into the result therefore count non-blank rows, not screen rows.
    r.erase(r.find_last_not_of(' ') + 1);
    if (!r.empty()) lines.push_back(r);
  }
  return lines;
}

TEST_F(DiceTest, HighestTotalWinsAndTheLaterPlayerOnATie) {
  struct Case {
    int np;
    std::vector<int> totals;
    int winner;
  };
  const Case cases[] = {
      {3, {9, 9, 5}, 2},    {4, {12, 7, 12, 12}, 4}, {2, {11, 6}, 1},
      {4, {2, 3, 4, 5}, 4}, {4, {8, 12, 3, 11}, 2},
  };
  for (const Case& c : cases) {
    hl::Start();
    State g = Position({}, c.np);
    const auto lines = RollOff(g, c.totals);
    EXPECT_EQ(g.gbrk, c.winner) << c.totals[0];
    EXPECT_EQ(g.pr, c.winner);
    // Each player takes three lines, a name, the prompt and the roll, and the result adds one:
    // three players give 10.
    ASSERT_EQ(lines.size(), 3 * c.totals.size() + 1);
    EXPECT_EQ(lines.back(), "Gobrik is P" + std::to_string(c.winner));
  }
}

TEST_F(DiceTest, TheRollOffAsTheSetupScreenShowsIt) {
  State g = Position({}, 2);
  const auto lines = RollOff(g, {11, 6});
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "P1");
  EXPECT_EQ(lines[1], "Press key to stop dice");
  // Only the total of 11 is fixed, so the faces may be 5 6 or 6 5.
  EXPECT_EQ(lines[2].substr(0, 13), "You rolled a ");
  EXPECT_EQ(lines[3], "P2");
  EXPECT_EQ(lines[6], "Gobrik is P1");
  EXPECT_EQ(hl::CursorX(), 1);
  EXPECT_EQ(hl::CursorY(), 8);
}

TEST_F(DiceTest, OutPlayersDoNotRollAndWithEveryoneOutTheLastPlayerIsChosen) {
  State g = Position({}, 4);
  g.s[1] = g.s[3] = true;
  // Two totals are enough for four players, because P1 and P3 are out.
  const auto lines = RollOff(g, {5, 9});
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "P2");
  EXPECT_EQ(lines[3], "P4");
  EXPECT_EQ(g.gbrk, 4);

  hl::Start();
  for (int i = 1; i <= 4; ++i) g.s[i] = true;
  hl::Keys("unused");
  DetGobrik(g, g.s);
  EXPECT_EQ(g.gbrk, 4);
  EXPECT_EQ(g.pr, 4);
  EXPECT_EQ(hl::Row(1).substr(0, 12), "Gobrik is P4");
  EXPECT_EQ(hl::KeysLeft(), 6u);  // no dice were rolled
}

TEST_F(DiceTest, EveryPieceGoesToItsStartThoseAboveNpToo) {
  State g = Position({}, 2);
  g.sy = 20;
  g.sx = 27;
  for (int i = 1; i <= 4; ++i) {
    g.strt[i] = At(12, 8 + i);
    // All pieces begin away from their starts, so one left unmoved would show. The winner, piece
    // 2, goes to sy, sx and not to its own strt.
    g.gh[i] = At(1, 1);
  }
  RollOff(g, {3, 10});
  EXPECT_EQ(g.gbrk, 2);
  EXPECT_EQ(g.gh[1], At(12, 9));
  EXPECT_EQ(g.gh[2], At(20, 27));
  EXPECT_EQ(g.gh[3], At(12, 11));
  EXPECT_EQ(g.gh[4], At(12, 12));
}

}  // namespace
}  // namespace gobrik::testing
