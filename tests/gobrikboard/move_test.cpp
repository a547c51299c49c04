// One move: steering, walls, the pen, teleport pads, eating, and every meeting of pieces.
#include "move.h"

#include "fixture.h"

namespace gobrik::testing {
namespace {

// The digits steer as on a number pad, so a key string such as L + R + R reads as a path.
const std::string R = "6", L = "4", U = "8", D = "2";

// Pieces are put on the board from Open(), then MoveGuy runs on scripted keys. Player 1 is the
// Gobrik and moves unless a test changes g.pr. Spots are row, column, but the screen calls hl::At,
// hl::Text and titscr::GotoXY take the column first.
class MoveTest : public ::testing::Test {
 protected:
  // This renews the keys and the screen but not g. A test that calls hl::Start() again halfway
  // keeps its pieces, scores and counters, and must reset those it checks.
  void SetUp() override { hl::Start(); }

  // Player pr moves with a roll of a + b and these keys; every key must be used.
  void Move(int a, int b, const std::string& keys) {
    // The two dice add up to the number of steps: 2 and 3 give five.
    g.r = a;
    g.r2 = b;
    hl::Keys(keys);
    titscr::TextColor(titscr::White);
    MoveGuy(g);
  }

  State g = Open(4);
};

TEST_F(MoveTest, ABumpIntoAWallUsesNoStep) {
  Place(g, 1, 2, 2);
  // Six keys serve a roll of five. The L from column 2 meets the wall and costs nothing, then five
  // R steps lead from column 2 to 7.
  Move(2, 3, L + R + R + R + R + R);
  EXPECT_EQ(g.gh[1], At(2, 7));
  EXPECT_EQ(hl::KeysLeft(), 0u);
  // The panel shows the steps left before each step is made, so after the last one it still reads
  // 1, not 0.
  EXPECT_EQ(hl::Text(55, 20, 17), "Move Guy        1");
}

TEST_F(MoveTest, OnlyDirectionKeysStartAMoveAndLaterAnyKeyRepeatsTheStepBefore) {
  Place(g, 1, 10, 10);
  // The six keys before R are dropped. R makes the first step, and the space, F1 and Enter each
  // repeat it: 10 + 4 = column 14.
  Move(2, 2, std::string(" \rx\x1b") + hl::key::F1 + hl::key::Home + R + " " + hl::key::F1 + "\r");
  EXPECT_EQ(g.gh[1], At(10, 14));
  EXPECT_EQ(hl::KeysLeft(), 0u);
}

TEST_F(MoveTest, ArrowsAndDigitsSteer) {
  struct Case {
    std::string keys;
    Spot to;
  };
  const Case cases[] = {
      {hl::key::Up, At(9, 10)},
      {hl::key::Down, At(11, 10)},
      {hl::key::Left, At(10, 9)},
      {hl::key::Right, At(10, 11)},
      {U, At(9, 10)},
      {D, At(11, 10)},
      {L, At(10, 9)},
      {R, At(10, 11)},
  };
  for (const Case& c : cases) {
    Place(g, 1, 10, 10);
    hl::Start();
    g.r = 1;
    g.r2 = 0;  // a one-step move keeps the table short
    hl::Keys(c.keys);
    MoveGuy(g);
    EXPECT_EQ(g.gh[1], c.to) << c.keys;
  }
}

TEST_F(MoveTest, QuitEndsTheMoveAndTheDotsEatenAreNotPaid) {
  for (const char* q : {"Q", "q"}) {
    hl::Start();
    g = Open(2);
    Place(g, 1, 2, 2);
    for (int c = 3; c <= 8; ++c) g.brd[2][c] = kDot;
    // Two of the five steps are made before the quit, so the panel shows 3 left and the last R
    // stays unread. The dots at columns 3 and 4 have gone from the board although nothing was
    // scored or counted for them.
    Move(2, 3, R + R + q + R);
    EXPECT_TRUE(g.yeast);
    EXPECT_EQ(g.gh[1], At(2, 4));
    EXPECT_EQ(g.brd[2][3], kFloor);
    EXPECT_EQ(g.brd[2][4], kFloor);
    EXPECT_EQ(g.brd[2][5], kDot);
    EXPECT_EQ(g.sco[1], 0);
    EXPECT_EQ(g.nde[1], 0);
    EXPECT_EQ(hl::KeysLeft(), 1u);
    EXPECT_EQ(hl::Text(70, 20, 2), " 3");
  }
}

TEST_F(MoveTest, NoPieceStepsLeftFromThePenExit) {
  for (int mover : {1, 2}) {  // the Gobrik and a ghost alike
    hl::Start();
    g = Open(2);
    g.pr = mover;
    Place(g, mover, 12, 15);
    // 3 - mover is the other player: 2 for 1, and 1 for 2.
    Place(g, 3 - mover, 20, 20);
    // Both first L keys are refused with a bell and cost no step. R and the last L are the two
    // steps of the roll, to column 16 and back to 15.
    Move(1, 1, L + L + R + L);
    EXPECT_EQ(hl::Bells(), 2);
    EXPECT_EQ(g.gh[mover], At(12, 15)) << "right, then left back onto the exit column";
  }
}

TEST_F(MoveTest, AGhostLeftInThePenGoesToItsExitColumnButTheGobrikStays) {
  g.pr = 2;
  Place(g, 2, 12, 11);
  Move(1, 1, L + L);
  EXPECT_EQ(g.gh[2], At(12, 15));

  g.pr = 1;
  Place(g, 1, 13, 11);
  // The same two keys take the Gobrik plainly from column 11 to 9, where the ghost above ended at
  // column 15.
  Move(1, 1, L + L);
  EXPECT_EQ(g.gh[1], At(13, 9));
}

// A pad leads to another pad with the same digit. Of three, the first leads to the second and the
// last back to the first; a lone pad leaves the piece on it.
TEST_F(MoveTest, TeleportPads) {
  struct Case {
    std::vector<Spot> pads;  // cells holding "3"
    Spot enter;              // the pad the piece steps onto (from its left)
    Spot lands;
  };
  const Case cases[] = {
      {{At(5, 5), At(20, 30)}, At(5, 5), At(20, 30)},
      {{At(5, 5), At(20, 30)}, At(20, 30), At(5, 5)},
      {{At(5, 5), At(8, 40), At(20, 30)}, At(20, 30), At(5, 5)},
      {{At(5, 5), At(8, 40), At(20, 30)}, At(5, 5), At(8, 40)},
      {{At(5, 5)}, At(5, 5), At(5, 5)},
  };
  for (const Case& c : cases) {
    hl::Start();
    g = Open(2);
    for (const Spot& p : c.pads) g.brd[p[1]][p[2]] = '3';
    g.brd[9][9] = '4';  // another digit is no partner
    g.brd[9][10] = '4';
    Place(g, 2, 20, 2);
    // The piece starts one column left of the pad, so the single R steps onto it.
    Place(g, 1, c.enter[1], c.enter[2] - 1);
    Move(1, 0, R);
    EXPECT_EQ(g.gh[1], c.lands) << c.enter[1] << "," << c.enter[2];
    EXPECT_EQ(hl::At(c.lands[2], c.lands[1]).ch, '1');
    for (const Spot& p : c.pads) EXPECT_EQ(g.brd[p[1]][p[2]], '3');
  }

  // The move goes on from the pad it arrived on.
  hl::Start();
  g = Open(2);
  g.brd[5][5] = g.brd[20][30] = '3';
  Place(g, 1, 5, 4);
  // The jump costs no step of its own: R enters the pad and lands at 20,30, and D is the second
  // step, to 21,30.
  Move(1, 1, R + D);
  EXPECT_EQ(g.gh[1], At(21, 30));
}

// g.ng counts the ghosts eaten and stops at 3, and a ghost pays 300 times the new count. From 0
// that is 300 + 600 + 900 = 1800; from 2 it is 900 three times, 2700.
TEST_F(MoveTest, TheGobrikEatsEdibleGhostsForMoreEachTime) {
  struct Case {
    int ng;
    std::vector<std::string> texts;
    int points;
  };
  const Case cases[] = {
      {0, {"Ghost #1 = 300", "Ghost #2 = 600", "Ghost #3 = 900"}, 1800},
      {2, {"Ghost #3 = 900", "Ghost #3 = 900", "Ghost #3 = 900"}, 2700},
  };
  for (const Case& c : cases) {
    auto setup = [&] {
      hl::Start();
      g = Open(4);
      g.npp = 5;
      g.ng = c.ng;
      Place(g, 1, 2, 2);
      for (int i = 2; i <= 4; ++i) {
        Place(g, i, 2, 1 + i);
        g.strt[i] = At(12, 7 + i);
      }
    };
    for (int k = 1; k <= 3; ++k) {
      // A run cut at a pause leaves g partly changed, so each k starts from a new board. The cut
      // is needed to read the message, which is blank again once the move is over.
      setup();
      g.r = 2;
      g.r2 = 2;
      EXPECT_TRUE(StopsAtPause(std::vector<std::string>(static_cast<std::size_t>(k), R),
                               [&] { MoveGuy(g); }));
      EXPECT_EQ(Panel(22), c.texts[k - 1]) << k;
    }
    setup();
    Move(2, 2, R + R + R + R);
    EXPECT_EQ(g.sco[1], c.points);
    EXPECT_EQ(g.ng, 3);
    EXPECT_EQ(g.gh[1], At(2, 6));
    for (int i = 2; i <= 4; ++i) EXPECT_EQ(g.gh[i], At(12, 7 + i));
    EXPECT_EQ(Panel(22), "");
    EXPECT_EQ(hl::At(6, 2).ch, '1');
    EXPECT_EQ(hl::At(9, 12).ch, '2');
  }
}

// A ghost is edible when just one of two things holds: pellet time (g.npp above 0) or its own
// counter (g.mvs above 0). With both or neither, it eats the Gobrik.
TEST_F(MoveTest, AGhostWithAReversalCounterIsWorth500OutsidePelletTime) {
  Place(g, 1, 2, 2);
  Place(g, 2, 2, 3);
  g.strt[2] = At(12, 9);
  g.mvs[2] = 3;
  g.r = 1;
  g.r2 = 1;
  EXPECT_TRUE(StopsAtPause({R}, [&] { MoveGuy(g); }));
  EXPECT_EQ(Panel(22), "Ghost, No Pellet = 500");

  hl::Start();
  Place(g, 1, 2, 2);
  Place(g, 2, 2, 3);
  g.strt[2] = At(12, 9);
  // The cut run above may have counted and paid already, so both are set back. The counter
  // g.mvs[2] is not, so this run relies on it still standing at the pause.
  g.ng = 0;
  g.sco[1] = 0;
  Move(1, 1, R + R);
  EXPECT_EQ(g.sco[1], 500);
  EXPECT_EQ(g.ng, 1);
  EXPECT_EQ(g.mvs[2], 0);
  EXPECT_EQ(g.gh[2], At(12, 9));
  EXPECT_EQ(g.gh[1], At(2, 4));
}

// The ghost meets the Gobrik on its second step and the move ends there. Its counter stays at 2,
// whereas a ghost the Gobrik walks into has its counter cleared.
TEST_F(MoveTest, AnEdibleGhostMovingOntoTheGobrikIsEatenAndKeepsItsCounter) {
  g.pr = 2;
  Place(g, 1, 2, 4);
  Place(g, 2, 2, 2);
  g.strt[2] = At(12, 9);
  g.mvs[2] = 2;
  for (int c = 3; c <= 5; ++c) g.brd[2][c] = kDot;
  Move(2, 2, R + R + R + R);
  EXPECT_EQ(hl::KeysLeft(), 2u);  // the move ended at the meeting
  EXPECT_EQ(g.gh[2], At(12, 9));
  EXPECT_EQ(g.gh[1], At(2, 4));
  EXPECT_EQ(g.sco[1], 500);
  EXPECT_EQ(g.sco[2], 0);
  EXPECT_EQ(g.mvs[2], 2);
  EXPECT_EQ(g.brd[2][3], kDot);  // ghosts eat nothing
  EXPECT_EQ(g.pr, 2);
}

TEST_F(MoveTest, TheGobrikWalkingIntoAGhostWithLivesHandsItTheRole) {
  g = Open(3);
  g.sy = 20;
  g.sx = 27;
  Place(g, 1, 2, 2);
  Place(g, 2, 2, 4);
  Place(g, 3, 5, 5);
  g.strt[3] = At(12, 9);
  g.brd[2][3] = kDot;
  g.npp = 5;
  g.mvs[2] = 2;  // pellet time, but its counter protects it
  // The ghost is met on the second step, leaving three keys. The new Gobrik keeps its place at
  // 2,4, while the old one goes to the start square g.sy, g.sx and the other ghost to its own
  // g.strt.
  Move(2, 3, R + R + R + R + R);
  EXPECT_EQ(Panel(22), "Gobrik got eaten");
  EXPECT_EQ(g.sco[2], 500);
  EXPECT_EQ(g.nl[1], 4);
  EXPECT_EQ(g.gbrk, 2);
  EXPECT_EQ(g.gh[2], At(2, 4));
  EXPECT_EQ(g.gh[1], At(20, 27));
  EXPECT_EQ(g.gh[3], At(12, 9));
  EXPECT_EQ(g.npp, 2);
  EXPECT_EQ(g.pr, 0);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(g.mvs[i], 0);
  EXPECT_EQ(g.nde[1], 0);  // the dot of the cut move is gone and not paid
  EXPECT_EQ(g.brd[2][3], kFloor);
  EXPECT_EQ(g.sco[1], 0);
  EXPECT_EQ(hl::KeysLeft(), 3u);
}

TEST_F(MoveTest, AGhostThatEatsTheGobrikStartsAsGobrikOnTheStartSquare) {
  g.sy = 20;
  g.sx = 27;
  g.pr = 3;
  Place(g, 1, 2, 3);
  Place(g, 2, 5, 5);
  Place(g, 3, 2, 2);
  Place(g, 4, 6, 6);
  for (int i : {1, 2, 4}) g.strt[i] = At(12, 8 + i);
  g.npp = 1;
  g.mvs[3] = 1;  // pellet time and a counter: not edible
  // Here the ghost is the one moving, so it goes to the start square itself and the eaten Gobrik
  // goes to its g.strt place. g.pr ends at 2, one below the new Gobrik.
  Move(1, 1, R + R);
  EXPECT_EQ(g.gbrk, 3);
  EXPECT_EQ(g.sco[3], 500);
  EXPECT_EQ(g.nl[1], 4);
  EXPECT_EQ(g.gh[3], At(20, 27));
  for (int i : {1, 2, 4}) EXPECT_EQ(g.gh[i], At(12, 8 + i));
  EXPECT_EQ(g.npp, 0);
  EXPECT_EQ(g.pr, 2);
  EXPECT_EQ(g.mvs[3], 0);
}

TEST_F(MoveTest, AGhostWithoutLivesLeadsToARollOffAmongThoseNotOut) {
  g.sy = 20;
  g.sx = 27;
  Place(g, 1, 2, 2);
  Place(g, 2, 2, 3);
  for (int i = 2; i <= 4; ++i) g.strt[i] = At(12, 7 + i);
  g.nl[2] = 0;
  g.nl[3] = 0;
  TotalsWillShow({5, 9});  // players 1 and 4 roll
  // R makes the meeting, and the two spaces are used up by the roll-off. Player 4's 9 beats player
  // 1's 5, so 4 becomes the Gobrik; player 2 still gets 500 points but is now out.
  Move(1, 1, R + "  ");
  EXPECT_TRUE(g.s[2] && g.s[3]);
  EXPECT_FALSE(g.s[1] || g.s[4]);
  EXPECT_EQ(g.sco[2], 500);
  EXPECT_EQ(g.nl[1], 4);
  EXPECT_EQ(g.gbrk, 4);
  EXPECT_EQ(g.pr, 3);
  EXPECT_EQ(g.gh[4], At(20, 27));
  EXPECT_EQ(g.gh[1], g.strt[1]);
  EXPECT_EQ(hl::KeysLeft(), 0u);
  // The roll-off ran down the game screen; the next turn redraws on a blank screen.
  EXPECT_EQ(hl::Dump(), std::string(25, '\n'));
}

TEST_F(MoveTest, AGobrikWithNoLivesLeftStaysAtNone) {
  g.pr = 2;
  g.nl[1] = 0;
  Place(g, 1, 2, 3);
  Place(g, 2, 2, 2);
  // One key is enough for a roll of two, because the meeting ends the move.
  Move(1, 1, R);
  EXPECT_EQ(g.nl[1], 0);
  EXPECT_EQ(g.gbrk, 2);
}

TEST_F(MoveTest, PelletTimeIsHalvedRoundingDownWhenTheGobrikIsEaten) {
  const std::pair<int, int> cases[] = {{5, 2}, {1, 0}, {0, 0}, {16, 8}};
  for (auto [before, after] : cases) {
    hl::Start();
    g = Open(2);
    g.npp = before;
    // During pellet time the ghost needs a counter to be safe from the Gobrik; without it, a
    // counter would make it edible.
    g.mvs[2] = before > 0 ? 1 : 0;  // not edible either way
    Place(g, 1, 2, 2);
    Place(g, 2, 2, 3);
    Move(1, 1, R);
    EXPECT_EQ(g.npp, after) << before;
  }
}

TEST_F(MoveTest, AGhostPushesAnotherAndAPushIntoAWallKills) {
  g.pr = 2;
  Place(g, 2, 2, 47);
  Place(g, 3, 2, 48);
  Place(g, 1, 20, 20);
  g.strt[3] = At(12, 9);
  g.mvs[3] = 4;
  g.r = 1;
  g.r2 = 1;
  EXPECT_TRUE(StopsAtPause({R}, [&] { MoveGuy(g); }));
  EXPECT_EQ(Panel(22), "Collision");

  hl::Start();
  Place(g, 2, 2, 48);
  Place(g, 3, 2, 49);
  g.r = 1;
  g.r2 = 1;
  // The push shows "Collision" at its first pause, so the run is let on to the second to read the
  // kill.
  EXPECT_TRUE(StopsAtPause(
      {R}, [&] { MoveGuy(g); }, 2));
  EXPECT_EQ(Panel(22), "Ghost killed");

  hl::Start();
  Place(g, 2, 2, 48);
  Place(g, 3, 2, 49);
  g.strt[3] = At(12, 9);
  Move(1, 1, R + R);
  EXPECT_EQ(g.sco[2], 500);
  EXPECT_EQ(g.gh[3], At(12, 9));
  EXPECT_EQ(g.mvs[3], 0);
  EXPECT_EQ(g.gh[2], At(2, 49));  // stayed for the push, then took the freed cell
  EXPECT_EQ(Panel(22), "");

  // A push onto open floor: the met ghost just stands there and the step is used up.
  hl::Start();
  Place(g, 2, 5, 5);
  Place(g, 3, 5, 6);
  g.brd[5][7] = kPellet;
  // The kill above paid ghost 2 its 500, so the score is cleared to show that a plain push pays
  // nothing.
  g.sco[2] = 0;
  Move(1, 0, R);
  EXPECT_EQ(g.gh[2], At(5, 5));
  EXPECT_EQ(g.gh[3], At(5, 7));
  EXPECT_EQ(g.brd[5][7], kPellet);
  EXPECT_EQ(g.sco[2], 0);
  EXPECT_EQ(hl::At(7, 5).ch, '3');
}

TEST_F(MoveTest, AGhostStandingOnAPadJumpsWhenItPushes) {
  g.pr = 2;
  g.brd[5][5] = g.brd[15][20] = '5';
  Place(g, 2, 5, 5);
  Place(g, 3, 5, 6);
  g.brd[5][7] = g.brd[20][20] = '6';  // the pushed ghost lands on a pad and does not jump
  // Ghost 2 does not leave 5,5, but its step still ends on a pad, so it jumps to the other 5 at
  // 15,20.
  Move(1, 0, R);
  EXPECT_EQ(g.gh[2], At(15, 20));
  EXPECT_EQ(g.gh[3], At(5, 7));
}

TEST_F(MoveTest, OnlyTheGobrikEatsTheFruitAndOnlyWhileItIsOut) {
  g.fy = 2;
  g.fx = 3;
  g.srn = 3;
  g.nf = 7;
  Place(g, 1, 2, 2);
  g.r = 1;
  g.r2 = 0;
  EXPECT_TRUE(StopsAtPause({R}, [&] { MoveGuy(g); }));
  EXPECT_EQ(Panel(22), "Orange");

  hl::Start();
  Place(g, 1, 2, 2);
  g.sco[1] = 0;
  // A g.nf above 0 means that the fruit is out; eating it sets 0. It is set again here because the
  // cut run may have used it up.
  g.nf = 7;
  g.brd[2][3] = kDot;
  Move(1, 0, R);
  EXPECT_EQ(g.nf, 0);
  EXPECT_EQ(g.sco[1], 500 + 10);  // the fruit, then the dot under it
  EXPECT_EQ(Panel(22), "");

  hl::Start();
  Place(g, 1, 2, 2);
  g.sco[1] = 0;
  Move(1, 0, R);  // the fruit is gone
  EXPECT_EQ(g.sco[1], 0);

  hl::Start();
  g.nf = 7;
  g.pr = 2;
  Place(g, 2, 2, 2);
  Place(g, 1, 20, 20);
  // The F is drawn by hand, as this test only runs a move. The ghost wipes it from the screen, but
  // the fruit itself stays out.
  titscr::GotoXY(3, 2);
  titscr::Write('F');
  Move(1, 1, R + R);
  EXPECT_EQ(g.nf, 7);
  EXPECT_EQ(g.sco[2], 0);
  EXPECT_EQ(hl::At(3, 2).ch, ' ');  // the ghost wiped the "F" as it passed
}

TEST_F(MoveTest, DotsArePaidAtTheEndOfAFinishedMove) {
  g = Open(2);
  Place(g, 1, 2, 2);
  for (int c = 3; c <= 14; ++c) g.brd[2][c] = kDot;
  g.r = 6;
  g.r2 = 6;
  // Twelve dots pay 1300, far more than the 10 for a single one. The score already holds the
  // points when the message pauses.
  EXPECT_TRUE(StopsAtPause({std::string(12, '6')}, [&] { MoveGuy(g); }));
  EXPECT_EQ(Panel(22), "Points for Dots:  1300");
  EXPECT_EQ(g.sco[1], 1300);

  hl::Start();
  g = Open(2);
  Place(g, 1, 2, 2);
  for (int c = 3; c <= 14; ++c) g.brd[2][c] = kDot;
  // Dots counted in earlier moves do not change the pay: the move still earns 1300, and the count
  // goes from 5 to 17.
  g.nde[1] = 5;
  Move(6, 6, std::string(12, '6'));
  EXPECT_EQ(g.sco[1], 1300);
  EXPECT_EQ(g.nde[1], 17);
  EXPECT_EQ(Panel(22), "");
  for (int c = 3; c <= 14; ++c) EXPECT_EQ(g.brd[2][c], kFloor);

  // A ghost crossing dots leaves them.
  hl::Start();
  g.pr = 2;
  g.brd[3][3] = kDot;
  Place(g, 2, 3, 2);
  Move(1, 1, R + R);
  EXPECT_EQ(g.brd[3][3], kDot);
  EXPECT_EQ(g.nde[2], 0);
}

TEST_F(MoveTest, APelletGivesPowerAndExposesEveryGhost) {
  g.srn = 1;
  g.npp = 3;
  // Every counter starts above 0, from 3 to 6. Had the pellet left them, pellet time and a counter
  // together would make the ghosts not edible.
  for (int i = 1; i <= 4; ++i) g.mvs[i] = 2 + i;
  Place(g, 1, 2, 2);
  g.brd[2][3] = kPellet;
  Move(1, 0, R);
  // In round setting g.srn = 1 a pellet adds 16 to the time still left instead of replacing it.
  EXPECT_EQ(g.npp, 3 + 16);
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(g.mvs[i], 0);
  EXPECT_EQ(g.sco[1], 50);
  EXPECT_EQ(g.brd[2][3], kFloor);
  for (int i = 2; i <= 4; ++i) EXPECT_TRUE(Edible(g, i));
}

TEST_F(MoveTest, APieceStartingOffTheBoardNeverReachesOutsideIt) {
  g = Open(2);
  g.pr = 2;
  g.brd[25][3] = kFloor;  // an open edge, as a careless board file may have
  Place(g, 2, 26, 3);
  Place(g, 1, 0, 0);
  // U enters row 25 from below, D would leave the board again and costs no step, and the last U
  // reaches row 24. That makes two steps from three keys.
  Move(1, 1, U + D + U);
  EXPECT_EQ(g.gh[2], At(24, 3));
  EXPECT_EQ(hl::KeysLeft(), 0u);
  EXPECT_EQ(hl::At(3, 24).ch, '2');
}

}  // namespace
}  // namespace gobrik::testing
