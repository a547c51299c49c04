// The computer's choice of a step, on small boards: this position, these steps, that key.
#include "strategy.h"

#include <algorithm>

#include "fixture.h"
#include "move.h"

namespace gobrik::testing {
namespace {

// One position and the key expected from Decide. Build turns the rows into a State, and Mirrored
// makes the left-right twin. Keys follow the number pad: 8 up, 2 down, 4 left, 6 right. In mvs the
// index is the player number, so entry 0 is unused.
struct Case {
  const char* what;
  std::vector<std::string> rows;  // from row 1; 'G' the Gobrik, 'a'..'c' ghosts 2..4
  int steps;
  char key;
  int mover = 1;  // who moves: 1 the Gobrik, 2..4 a ghost
  int npp = 0;
  int nf = 0;
  std::array<int, 5> mvs{};
  int ng = 0;
  // False where the rule belongs to a fixed cell of the board, such as the pen's exit: a mirrored
  // drawing would put the ghost on another column, where the rule does not hold.
  bool mirrors = true;  // the board mirrored left to right asks for the mirrored key
};

// The case mirrored left to right.
Case Mirrored(Case c) {
  for (std::string& row : c.rows) std::reverse(row.begin(), row.end());
  // Only left and right change places; 8, 2 and Q stay as they are.
  c.key = c.key == '4' ? '6' : c.key == '6' ? '4' : c.key;
  return c;
}

// The position drawn by the rows: every letter is a piece standing on floor; the fruit is "F".
State Build(const Case& c) {
  std::vector<std::string> rows = c.rows;
  State g = Position({}, 4);
  // Counted up again below from the letters found, so that rows with only G and a give 2.
  g.np = 1;
  for (int r = 0; r < static_cast<int>(rows.size()); ++r)
    for (int col = 0; col < static_cast<int>(rows[r].size()); ++col) {
      char& ch = rows[r][col];
      int who = 0;
      if (ch == 'G') who = 1;
      if (ch >= 'a' && ch <= 'c') who = ch - 'a' + 2;
      if (ch == 'F') {
        g.fy = r + 1;
        g.fx = col + 1;
      }
      if (who || ch == 'F') ch = ' ';
      if (who) {
        Place(g, who, r + 1, col + 1);
        g.np = std::max(g.np, who);
      }
      // Only '#' is translated. Other characters go in as they are, so rows can hold dots, pads,
      // pellets or box-drawing bytes directly.
      g.brd[r + 1][col + 1] = ch == '#' ? kBlock : static_cast<unsigned char>(ch);
    }
  for (int i = 1; i <= kPlayers; ++i) g.s[i] = i > g.np;
  g.gbrk = 1;
  g.pr = c.mover;
  g.npp = c.npp;
  g.nf = c.nf;
  g.ng = c.ng;
  for (int i = 1; i <= kPlayers; ++i) g.mvs[i] = c.mvs[i];
  return g;
}

// Each position is decided as drawn and again mirrored, so a fixed preference for one direction
// cannot pass for a good choice.
TEST(Strategy, PicksTheKeyThatScoresOrSurvives) {
  // Distances are chosen against the steps left. The nearer dot is 5 steps away to the left and 15
  // to the right, both beyond the 3 steps left, so the key shows the planned direction. The ghost
  // with 8 steps reaches the Gobrik in exactly 8 by going up and in 10 by going left, so only '8'
  // catches it.
  const Case cases[] = {
      {"dots to the right, none to the left", {"#######", "# G...#", "#######"}, 3, '6'},
      {"the nearer dots by the shortest way",
       {"###########", "#   G     #", "# ####### #", "#.        #", "###########"},
       3,
       '4'},
      {"a pad to where the dots are",
       {"##########", "#   1G   #", "##########", "#1......##", "##########"},
       6,
       '4'},
      {"the fruit while it stands",
       {"#########", "#   F   #", "#       #", "#   G.  #", "#########"},
       2,
       '8',
       1,
       0,
       5},
      {"an edible ghost within reach", {"##########", "#a  G.  .#", "##########"}, 3, '4', 1, 5},
      {"away from a dangerous ghost that stands before the dots",
       {"################", "#.    G   a....#", "################"},
       2,
       '4'},
      {"the pellet when a ghost is near",
       {"###############", "#O G ... a    #", "###############"},
       2,
       '4'},
      {"a dangerous ghost takes the Gobrik by the shortest way",
       {"##########", "# G      #", "# ###### #", "#       a#", "##########"},
       8,
       '8',
       2},
      {"a dangerous ghost comes nearer when the Gobrik is out of reach",
       {"#############################", "#G                         a #",
        "#############################"},
       3,
       '4',
       2},
      {"an edible ghost keeps away",
       {"###############", "#    Ga       #", "###############"},
       4,
       '6',
       2,
       6},
      {"a ghost whose counter runs out stays edible outside pellet time and keeps away",
       {"###############", "#     aG      #", "###############"},
       4,
       '4',
       2,
       0,
       0,
       {0, 0, 3, 0, 0}},
      {"a ghost at the pen's exit does not step left",
       {"#################", "#################", "#################", "#################",
        "#################", "#################", "#################", "#################",
        "#################", "#######         #", "#######         #", "#######G      a #",
        "#######         #", "#######         #", "#################"},
       3,
       '8',
       2,
       0,
       0,
       {},
       0,
       false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Decide(Build(c), c.steps), c.key) << c.what;
    if (!c.mirrors) continue;
    const Case m = Mirrored(c);
    EXPECT_EQ(Decide(Build(m), m.steps), m.key) << c.what << ", mirrored";
  }
}

// A ghost on a pad that pushes another (here into a wall) enters its own cell again and jumps, as
// in a real move: that jump is the only way to reach the Gobrik within the roll.
TEST(Strategy, AGhostPlansTheJumpOfAPushFromAPad) {
  // The ghost steps right against its neighbour, which has a wall behind it. It enters its own pad
  // again, comes out at the partner pad in row 4, and the second step down lands on the Gobrik.
  for (const bool mirrored : {false, true}) {
    Case c{"a push from a pad",
           {"##########", "#  ab#####", "##########", "#        #", "#      G #", "##########"},
           2,
           '6',
           2};
    if (mirrored) c = Mirrored(c);
    State g = Build(c);
    const int pad = mirrored ? 7 : 4, partner = mirrored ? 3 : 8;
    // The pads are set after Build because Build lays plain floor under a letter. Mirroring
    // changes only the rows, so the columns are given for both: on a board 10 wide, column 4
    // becomes 7 and 8 becomes 3.
    g.brd[2][pad] = g.brd[4][partner] = '1';
    EXPECT_EQ(Decide(g, c.steps), c.key) << (mirrored ? "mirrored" : "");
  }
}

// Whole moves of a computer Gobrik where a walk clear of the dangerous ghosts exists but what it
// could eat lies by one of them: it eats what it safely can and is never caught.
TEST(Strategy, TheGobrikNeverWalksIntoAGhostWhileItCanWalkClear) {
  // Here the whole move is played by MoveGuy instead of asking Decide for one key. In the second
  // walk the fruit is 4 steps away with 6 to take, which leaves 2 to step back from the ghost
  // beside it.
  struct Walk {
    const char* what;
    std::vector<std::string> rows;
    int r, r2;
    int nf = 0, srn = 1;
    bool eats_fruit = false;
  };
  const Walk cases[] = {
      {"between two ghosts, dots past the far one",
       {"##################", "#....a..Gb.......#"},
       3,
       3},
      {"the fruit beside a ghost",
       {"############", "# aF   G   #", "############"},
       3,
       3,
       5,
       7,
       true},
      {"a dead end with the fruit and a ghost at its mouth",
       {"##########", "#F  a   G#", "##########"},
       6,
       6,
       5,
       7},
  };
  for (const Walk& w : cases) {
    for (const bool mirrored : {false, true}) {
      // The key is only a filler; nothing compares it, since the outcome of the move is what is
      // checked.
      Case c{w.what, w.rows, w.r + w.r2, '4'};
      if (mirrored) c = Mirrored(c);
      hl::Start();
      State g = Build(c);
      g.nf = w.nf;
      g.srn = w.srn;
      for (int i = 1; i <= g.np; ++i) g.nl[i] = 5;
      // With the seat marked as a computer's, MoveGuy takes its steps from the strategy and no
      // keys need to be queued.
      g.seats.cpu[1] = true;
      g.r = w.r;
      g.r2 = w.r2;
      // Checked before the move: without a clear walk, being caught would say nothing about the
      // choice of steps.
      ASSERT_TRUE(CanWalkSafely(g, w.r + w.r2)) << w.what;
      MoveGuy(g);
      EXPECT_EQ(g.gbrk, 1) << w.what << (mirrored ? ", mirrored" : "");
      EXPECT_EQ(g.nl[1], 5) << w.what << (mirrored ? ", mirrored" : "");
      // The step counter ends one past the roll, 7 for 3 and 3, which shows that the move was not
      // cut short.
      EXPECT_EQ(g.cnt, w.r + w.r2 + 1) << w.what << (mirrored ? ", mirrored" : "");
      if (w.eats_fruit) {
        EXPECT_EQ(g.nf, 0) << w.what << (mirrored ? ", mirrored" : "");
      }
    }
  }
}

TEST(Strategy, OnlyKeysThatMoveThePieceAreLegal) {
  struct Legal {
    const char* what;
    std::vector<std::string> rows;
    int mover;
    std::string keys;
  };
  std::vector<std::string> pen(15, std::string(17, '#'));
  // Row 12 is the only open row, with the ghost at column 15. The Gobrik is on its left, yet 4 is
  // missing from the expected keys because of the exit rule, not because of a wall.
  pen[11] = "#######      Ga #";
  const Legal cases[] = {
      {"open on every side", {"#####", "#   #", "# G #", "#   #", "#####"}, 1, "2468"},
      {"walls and a box-drawing wall", {"#####", "##\xC4.#", "# G #", "#####"}, 1, "46"},
      {"the pen's exit bars a step to the left", pen, 2, "6"},
      {"walled in", {"###", "#G#", "###"}, 1, ""},
  };
  for (const Legal& c : cases) {
    // The steps and the key are fillers, as LegalKeys looks only at the state and its mover. The
    // keys are compared as one string, so their ascending order matters too.
    Case k{c.what, c.rows, 1, '2', c.mover};
    const State g = Build(k);
    EXPECT_EQ(LegalKeys(g), c.keys) << c.what;
  }
}

// With no legal key there is no step to return, so Decide answers with the quit key instead.
TEST(Strategy, APieceThatCannotStepAsksToQuit) {
  const State g = Build({"walled in", {"###", "#G#", "###"}, 5, 'Q'});
  EXPECT_EQ(Decide(g, 5), 'Q');
}

TEST(Strategy, TheSameStateGivesTheSameKey) {
  State g = Open(4);
  Place(g, 1, 12, 25);
  Place(g, 2, 5, 5);
  Place(g, 3, 20, 40);
  Place(g, 4, 12, 12);
  // Dots on every second column of row 8 give the four spread-out pieces something to weigh.
  for (int c = 2; c < kCols; c += 2) g.brd[8][c] = kDot;
  // Covers each number of steps that two dice can leave, from 1 to 12.
  for (int left = 1; left <= 12; ++left) {
    const char k = Decide(g, left);
    EXPECT_NE(LegalKeys(g).find(k), std::string::npos) << left;
    // A second call on the unchanged state must agree, so the choice may not depend on chance or
    // on anything kept from the call before.
    EXPECT_EQ(Decide(g, left), k) << left;
  }
}

}  // namespace
}  // namespace gobrik::testing
