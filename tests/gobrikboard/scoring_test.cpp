// Awards and extra lives, and the point and power tables.
#include "scoring.h"

#include "fixture.h"

namespace gobrik::testing {
namespace {

// ExtraGuy writes the new score to the screen as well as adding it, so each test starts a fresh
// headless screen. Four players are seated because the tests award points to players 2, 3 and 4.
class ScoringTest : public ::testing::Test {
 protected:
  void SetUp() override { hl::Start(); }
  State g = Position({}, 4);
};

// A life is due when the award carries the score onto or past a multiple of 20000: 39500 + 1000
// passes 40000 and gains one, 45000 + 50 passes none. A score already on the multiple gains
// nothing more, as 20000 + 300 shows.
TEST_F(ScoringTest, ExtraLifeExactlyWhenAMultipleOf20000IsReached) {
  struct Case {
    int32_t score, award;
    int lives_gained;
  };
  const Case cases[] = {
      {19990, 10, 1},    {20000, 300, 0}, {39500, 1000, 1}, {45000, 50, 0}, {0, 10000, 0},
      {10000, 10000, 1}, {19999, 0, 0},   {20000, 0, 0},    {59999, 1, 1},  {0, 19999, 0},
  };
  for (const Case& c : cases) {
    g.sco[3] = c.score;
    g.nl[3] = 2;
    ExtraGuy(g, c.award, 3);
    EXPECT_EQ(g.sco[3], c.score + c.award) << c.score << " + " << c.award;
    EXPECT_EQ(g.nl[3], 2 + c.lives_gained) << c.score << " + " << c.award;
    // Another player's five starting lives must stay as they were.
    EXPECT_EQ(g.nl[2], 5);
  }
}

TEST_F(ScoringTest, ExtraGuyWritesTheScoreInTheRowOfThePlayer) {
  titscr::TextColor(titscr::White);
  g.sco[2] = 100;
  ExtraGuy(g, 25, 2);
  EXPECT_EQ(hl::Text(70, 4, 8), "     125");
  EXPECT_EQ(hl::CursorX(), 78);
  EXPECT_EQ(hl::CursorY(), 4);
  g.sco[4] = 99999999;
  ExtraGuy(g, 0, 4);  // nothing added, written again; a wider number widens the field
  EXPECT_EQ(hl::Text(70, 10, 8), "99999999");
  ExtraGuy(g, 1, 4);
  EXPECT_EQ(hl::Text(70, 10, 9), "100000000");
}

// Up to ten dots the award is 5 * a * (a + 3) / 2, so 4 dots give 70. Eleven and twelve each
// double the one before, 650 and 1300, and 13 is outside the table and gives 0.
TEST(ScoringTables, Dots) {
  const int want[] = {0, 10, 25, 45, 70, 100, 135, 175, 220, 270, 325, 650, 1300, 0};
  for (int a = 0; a <= 13; ++a) EXPECT_EQ(Dots(a), want[a]) << a;
}

// Pellet power is 16 less the screen number, but at least 2: screen 13 gives 3, and 14 and 40 both
// give 2.
TEST(ScoringTables, PelletAndFruitByScreen) {
  struct Case {
    int srn, pellet, fruit;
    const char* name;  // nullptr: one of the seven at random
  };
  const Case cases[] = {
      {1, 15, 100, "Cherry"},  {2, 14, 300, "Strawberry"}, {3, 13, 500, "Orange"},
      {4, 12, 700, "Pretzel"}, {5, 11, 1000, "Apple"},     {6, 10, 2000, "Pear"},
      {7, 9, 5000, "Banana"},  {8, 8, 7000, nullptr},      {13, 3, 7000, nullptr},
      {14, 2, 7000, nullptr},  {40, 2, 7000, nullptr},
  };
  hl::Start();
  for (const Case& c : cases) {
    State g;
    g.srn = c.srn;
    EXPECT_EQ(Pellet(g), c.pellet) << c.srn;
    EXPECT_EQ(Fruit(g), c.fruit) << c.srn;
    if (!c.name) continue;
    EXPECT_STREQ(FruitName(g), c.name) << c.srn;
  }
}

TEST(ScoringTables, FruitPastScreen7IsNamedAtRandomEveryCall) {
  hl::Start();
  // The seed must be set before Randomize reads it; it makes the 200 draws the same on every run.
  setenv("TITSCR_SEED", "7", 1);
  titscr::Randomize();
  const std::set<std::string> names = {"Cherry", "Strawberry", "Orange", "Pretzel",
                                       "Apple",  "Pear",       "Banana"};
  std::set<std::string> seen;
  State g;
  g.srn = 8;
  for (int k = 0; k < 200; ++k) {
    const std::string shown = FruitName(g);
    EXPECT_TRUE(names.count(shown)) << shown;
    seen.insert(shown);
  }
  // Equal sets mean that all seven names came up and no other did.
  EXPECT_EQ(seen, names);
}

}  // namespace
}  // namespace gobrik::testing
