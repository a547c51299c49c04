// The game's setup, its turn loop and its end, and a whole game from the title to the scores.
#include "game.h"

#include <iostream>
#include <sstream>
#include <string>

#include "fixture.h"
#include "players.h"

namespace gobrik::testing {
namespace {

const std::string R = "6";

class TurnTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hl::Start();
    g = Open(2);
    g.brd[24][49] = kDot;  // out of everyone's way, so the board is not cleared
    Place(g, 1, 2, 2);
    Place(g, 2, 12, 10);
  }

  // Plays one turn with the dice showing a and b and these keys after the one that stops them.
  TurnEnd Play(int a, int b, const std::string& keys) {
    DiceWillShow({{a, b}});
    hl::Keys(" " + keys);
    return Turn(g);
  }

  State g = Open(2);
};

TEST_F(TurnTest, TheGobrikMovesOnASevenAndTheTurnPasses) {
  EXPECT_EQ(Play(3, 4, std::string(7, '6')), TurnEnd::Next);
  EXPECT_EQ(g.gh[1], At(2, 9));
  EXPECT_EQ(g.pr, 2);
  EXPECT_EQ(g.ndl, 1);
  for (int y = 15; y <= 23; ++y) EXPECT_EQ(Panel(y), "") << y;
}

TEST_F(TurnTest, AGhostRollingSevenStandsStillAndGetsItsCounterRaised) {
  struct Case {
    int npp;
    Spot from, to;
    int mvs;  // after the turn took its one off
  };
  const Case cases[] = {
      {0, At(12, 10), At(12, 15), 3},  // in the pen: put on the exit column
      {6, At(5, 20), At(5, 20), 1},
  };
  for (const Case& c : cases) {
    SetUp();
    g.pr = 2;
    g.npp = c.npp;
    g.mvs[2] = 0;
    g.gh[2] = c.from;
    const uint64_t start = hl::Now();
    EXPECT_EQ(Play(5, 2, ""), TurnEnd::Next);
    EXPECT_GE(hl::Now() - start, 1500u);
    EXPECT_EQ(g.gh[2], c.to);
    EXPECT_EQ(g.mvs[2], c.mvs);
    EXPECT_EQ(g.pr, 1);
    EXPECT_EQ(g.npp, c.npp);  // only the Gobrik's turns run pellet time down
  }
}

// A game of computers alone at a fast pace pauses a third as long after an event; one with a
// person keeps the whole pause to read it by, whatever the pace.
TEST_F(TurnTest, ComputersAloneAtAFastPaceShortenThePauseAfterAnEvent) {
  const struct {
    bool person;  // player 1, the Gobrik, is a person (who has no turn here)
    Pace pace;
    uint64_t at_least, below;
  } cases[] = {
      {false, kPaces[2], 500 + 250, 1500},
      {false, kPaces[1], 1500 + 700, 3000},
      {false, kPaces[0], 1500 + 1200, 3000},
      {true, kPaces[2], 1500 + 250, 3000},
  };
  for (const auto& c : cases) {
    SetUp();
    g.seats.cpu[1] = !c.person;
    g.seats.cpu[2] = true;
    g.seats.spin_ms = c.pace.spin_ms;
    g.seats.step_ms = c.pace.step_ms;
    g.pr = 2;
    g.gh[2] = At(5, 20);
    const uint64_t start = hl::Now();
    // No key for the computers' dice: one would be the watcher's wish to quit.
    DiceWillShow({{5, 2}});
    EXPECT_EQ(Turn(g), TurnEnd::Next);
    const uint64_t took = hl::Now() - start;
    EXPECT_GE(took, c.at_least) << c.pace.name << " " << c.person;
    EXPECT_LT(took, c.below) << c.pace.name << " " << c.person;
  }
}

TEST_F(TurnTest, TwoOrTwelveBringsTheFruitOutForTheGobrikOnly) {
  EXPECT_EQ(Play(1, 1, R + R), TurnEnd::Next);
  EXPECT_EQ(g.nf, 10);  // 11, and one off at the end of the Gobrik's turn
  EXPECT_EQ(g.sco[1], 10);

  SetUp();
  g.pr = 2;
  Place(g, 2, 5, 5);
  EXPECT_EQ(Play(6, 6, std::string(12, '6')), TurnEnd::Next);
  EXPECT_EQ(g.nf, 0);
  EXPECT_EQ(g.sco[2], 20);
  EXPECT_EQ(g.gh[2], At(5, 17));
}

TEST_F(TurnTest, TheFruitRolledForCanBeEatenInThatVeryMove) {
  g.fy = 2;
  g.fx = 4;
  g.srn = 2;
  EXPECT_EQ(Play(6, 6, std::string(12, '6')), TurnEnd::Next);
  EXPECT_EQ(g.nf, 0);
  EXPECT_EQ(g.sco[1], 20 + 300);
}

TEST_F(TurnTest, TheGobrikTurnRunsDownItsTimers) {
  g.npp = 3;
  g.nf = 2;
  g.ng = 2;
  EXPECT_EQ(Play(1, 2, R + R + R), TurnEnd::Next);
  EXPECT_EQ(g.npp, 2);
  EXPECT_EQ(g.nf, 1);
  EXPECT_EQ(g.ng, 2);  // still pellet time

  SetUp();
  g.npp = 1;
  g.ng = 2;
  EXPECT_EQ(Play(1, 2, R + R + R), TurnEnd::Next);
  EXPECT_EQ(g.npp, 0);
  EXPECT_EQ(g.ng, 0);
}

TEST_F(TurnTest, QuitDeclinedEndsTheTurnAndQuitAgreedEndsTheGame) {
  g.brd[2][3] = kDot;
  g.brd[2][4] = kDot;
  EXPECT_EQ(Play(2, 3, R + "Q" + "n\r"), TurnEnd::Next);
  EXPECT_FALSE(g.yeast);
  EXPECT_EQ(g.pr, 2);
  EXPECT_EQ(g.brd[2][3], kFloor);
  EXPECT_EQ(g.sco[1], 0);
  EXPECT_EQ(g.nde[1], 0);
  EXPECT_EQ(g.ndl, 2);
  EXPECT_EQ(hl::Text(1, 1, 38), "It appears that someone wants to quit!");
  EXPECT_EQ(hl::Text(1, 2, 30), "Does everyone want to quit?  n");

  SetUp();
  EXPECT_EQ(Play(2, 3, "Q" + std::string("x\r") + "Y\r"), TurnEnd::Quit);
  EXPECT_EQ(hl::Text(1, 3, 23), "Answer a Y or N please!");
  EXPECT_EQ(g.ch, 'Y');
  EXPECT_EQ(g.pr, 1);  // the rest of the turn is skipped
}

TEST_F(TurnTest, AfterTheGobrikIsEatenTheSamePlayerNumberHasTheNextTurn) {
  g.npp = 4;
  g.mvs[2] = 3;  // not edible in pellet time
  Place(g, 2, 2, 3);
  EXPECT_EQ(Play(1, 2, R + R + R), TurnEnd::Next);
  EXPECT_EQ(g.gbrk, 2);
  EXPECT_EQ(g.pr, 1);
  EXPECT_EQ(g.npp, 2);  // halved, and no Gobrik turn ended to take one off
  EXPECT_EQ(g.mvs[2], 0);
}

TEST_F(TurnTest, NobodyWithLivesEndsTheGame) {
  g.nl[1] = 0;
  g.nl[2] = 1;
  EXPECT_EQ(Play(1, 2, R + R + R), TurnEnd::Next);

  SetUp();
  g.nl[1] = g.nl[2] = 0;
  g.pr = 2;
  EXPECT_EQ(Play(1, 2, R + R + R), TurnEnd::NoLives);
  EXPECT_EQ(hl::Text(1, 1, 28), "Everyone's run out of lives!");
  EXPECT_EQ(hl::CursorY(), 2);
}

class BoardClearTest : public TurnTest {
 protected:
  ScratchFolder folder;
};

TEST_F(BoardClearTest, EatingTheLastDotPaysOutAndBringsTheBoardBack) {
  std::vector<std::string> rows(kRows, std::string(kCols, static_cast<char>(kBlock)));
  rows[1] = "\xDB .....O" + std::string(42, static_cast<char>(kBlock));
  const std::string file = folder.Write("board.dat", BoardText(rows, kCornerPositions)).string();
  // The Gobrik is about to eat the last dot; both players have dots to be paid for.
  auto position = [&] {
    hl::Start();
    g = Open(2);
    g.bfn = file;
    Place(g, 1, 2, 2);
    Place(g, 2, 20, 20);
    g.brd[2][3] = kDot;
    g.nde[1] = 3;
    g.nde[2] = 2;
    g.mvs[2] = 4;
    g.nf = 5;
    g.npp = 7;
    g.ng = 1;
  };
  position();
  DiceWillShow({{1, 2}});
  EXPECT_TRUE(StopsAtPause(
      {" " + R + R + R}, [&] { Turn(g); }, 2));
  EXPECT_EQ(Panel(21), "Board Cleared");
  EXPECT_EQ(Panel(22), "Bonus Points");
  EXPECT_EQ(hl::Text(60, 2, 6), "ND   3");  // the first of four dots paid
  EXPECT_EQ(hl::At(3, 2).ch, ' ');          // the cleared board is what is shown

  position();
  const uint64_t start = hl::Now();
  EXPECT_EQ(Play(1, 2, R + R + R), TurnEnd::Next);
  EXPECT_GE(hl::Now() - start, 1500u + 5 * 100u);
  EXPECT_EQ(g.sco[1], 10 + 10000 + 4 * 20);  // the move's dot, the clear, four dots eaten
  EXPECT_EQ(g.sco[2], 2 * 10);
  EXPECT_EQ(g.nde[1], 0);
  EXPECT_EQ(g.nde[2], 0);
  EXPECT_EQ(g.mvs[2], 0);
  EXPECT_EQ(g.srn, 2);
  EXPECT_EQ(g.nf, 0);
  EXPECT_EQ(g.npp, 6);  // pellet time and the ghost count carry over
  EXPECT_EQ(g.ng, 1);
  EXPECT_EQ(g.pr, 1);   // the Gobrik has the next turn
  EXPECT_EQ(g.ndl, 0);  // counted again only at the end of the next turn
  EXPECT_EQ(CountDots(g.brd), 5);
  EXPECT_EQ(g.brd[2][8], kPellet);
  EXPECT_EQ(g.fx, 4);
  EXPECT_EQ(g.gh[1], At(2, 5));  // the pieces stay where they stand
  EXPECT_EQ(hl::Dump(), std::string(25, '\n'));
}

TEST_F(BoardClearTest, AnUnreadableBoardAtAClearStopsTheGame) {
  g = Open(2);
  g.bfn = (folder.dir() / "gone.dat").string();
  Place(g, 1, 2, 2);
  Place(g, 2, 20, 20);
  DiceWillShow({{1, 2}});
  hl::Keys(" 666");
  try {
    Turn(g);
    FAIL() << "no halt";
  } catch (const titscr::Halted& h) {
    EXPECT_EQ(h.code, 1);
    EXPECT_NE(h.message.find(g.bfn), std::string::npos) << h.message;
  }
}

class SetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hl::Start();
    folder.Write("board.dat", OneRowBoardText());
  }
  ScratchFolder folder;
};

TEST_F(SetupTest, AsksForPlayersAndNamesReadsTheBoardAndRollsForTheGobrik) {
  TotalsWillShow({4, 10, 3});
  hl::Keys("5\r1\r3\rAnn\rBartholomew the Great\r\r   ");
  hl::KeysAfter(1000, " ");
  State g;
  gobrik::Setup(g);
  EXPECT_EQ(g.np, 3);
  EXPECT_EQ(g.p[1], "Ann");
  EXPECT_EQ(g.p[2], "Bartholome");
  EXPECT_EQ(g.p[3], "Player 3");
  EXPECT_EQ(g.p[4], "");
  EXPECT_FALSE(g.s[1] || g.s[2] || g.s[3]);
  EXPECT_TRUE(g.s[4]);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(g.nl[i], 5);
  EXPECT_EQ(g.nl[4], 0);
  EXPECT_EQ(g.srn, 1);
  EXPECT_EQ(g.ndl, 3);
  EXPECT_EQ(g.brd[2][7], kPellet);
  EXPECT_EQ(g.gbrk, 2);
  EXPECT_EQ(g.pr, 2);
  EXPECT_EQ(g.gh[2], At(2, 4));
  EXPECT_EQ(g.gh[1], At(2, 6));
  EXPECT_EQ(g.gh[4], At(2, 9));
  EXPECT_EQ(hl::Dump(), std::string(25, '\n'));  // cleared for the first turn
}

TEST_F(SetupTest, TheSetupScreen) {
  TotalsWillShow({4, 10});
  hl::Keys("7\r2\rAnn\r\r  ");
  State g;
  EXPECT_TRUE(StopsAtPause({}, [&] { gobrik::Setup(g); }));  // stops at "Press any key"
  const std::vector<std::string> want = {
      "How many players?  7",
      "Try 2 to 4 please!",
      "How many players?  2",
      "Please enter your names:",
      "",
      "Player 1?  (10 Characters) Ann",
      "Player 2?  (10 Characters) ",
      "We must now determine who's going to be the starting Gobrik",
      "Everybody rolls the dice, and the highest number is Gobrik",
      "Ann",
      "Press key to stop dice",
  };
  for (std::size_t k = 0; k < want.size(); ++k) {
    std::string row = hl::Row(static_cast<int>(k) + 1);
    row.erase(row.find_last_not_of(' ') + 1);
    std::string w = want[k];
    w.erase(w.find_last_not_of(' ') + 1);
    EXPECT_EQ(row, w) << k + 1;
  }
  EXPECT_EQ(hl::Text(1, 12, 13), "You rolled a ");
  EXPECT_EQ(hl::Row(13).substr(0, 8), "Player 2");
  EXPECT_EQ(hl::Row(16).substr(0, 18), "Gobrik is Player 2");
  EXPECT_EQ(hl::Row(17).substr(0, 13), "Press any key");
}

// The title says, before the names are asked, how to seat the computer and which keys play.
TEST(WholeGame, TheTitleSaysHowToPlay) {
  hl::Start();
  hl::SetIdleLimit(1000);
  EXPECT_EQ(hl::RunProgram(Game), 129);
  EXPECT_EQ(hl::Text(15, 13, 58), "Names: one that begins with * is a computer player (*HAL).");
  EXPECT_EQ(hl::Text(15, 15, 62), "Keys: any key stops the dice, arrows or 2 4 6 8 step, Q quits.");
  EXPECT_EQ(hl::Text(15, 16, 6), "Panel:");
}

TEST(WholeGame, FromTheTitleToTheScores) {
  hl::Start();
  ScratchFolder folder;
  std::vector<std::string> rows(kRows, std::string(kCols, static_cast<char>(kBlock)));
  rows[1] = "\xDB" + std::string(20, '.') + std::string(29, static_cast<char>(kBlock));
  folder.Write("board.dat", BoardText(rows, "2 2\r\n2 21\r\n2 3\r\n2 4\r\n2 5\r\n2 6\r\n"));
  setenv("TITSCR_SEED", "42", 1);
  // The game's journal goes to the scratch folder, not the user's own state folder.
  setenv("XDG_STATE_HOME", (folder / ".state").c_str(), 1);
  hl::KeysAt(100, "k");  // the title screen
  hl::KeysAt(5000, "2\rAnn\rBob\r  " + std::string(" ") + " Q" + "y\r" + " ");
  std::ostringstream said;
  std::streambuf* was = std::cerr.rdbuf(said.rdbuf());
  const int code = hl::RunProgram(Game);
  std::cerr.rdbuf(was);
  EXPECT_EQ(code, 0);
  // After the final screen: the best scores so far, and the journal to play the game back from.
  const std::string journal = folder / ".state/titscr/gobrikboard-0001.journal";
  const std::string words = said.str();
  EXPECT_EQ(words.rfind("Best scores (\"gobrikboard --scores\" shows all 2):\n"
                        "Rank     Score  Name        Date        Played by\n   1  ",
                        0),
            0u)
      << words;
  EXPECT_NE(words.find("  Ann         20"), std::string::npos) << words;
  EXPECT_NE(words.find("\n   2  "), std::string::npos) << words;
  EXPECT_NE(words.find("a person\ngobrikboard: the game's journal is " + journal +
                       " (\"gobrikboard --replay " + journal + "\" plays it back)\n"),
            std::string::npos)
      << words;
  EXPECT_EQ(hl::KeysLeft(), 0u);
  const std::vector<std::string> want = {
      "It appears that someone wants to quit!",
      "Does everyone want to quit?  y",
      "GAME OVER",
      "",
      "Here's the scores:",
      "",
  };
  for (std::size_t k = 0; k < want.size(); ++k)
    EXPECT_EQ(hl::Row(static_cast<int>(k) + 1).substr(0, want[k].size()), want[k]) << k;
  // Each name and score right-aligned in 15 columns.
  for (auto [y, name] : {std::pair<int, std::string>{7, "Ann"}, {8, "Bob"}}) {
    EXPECT_EQ(hl::Text(1, y, 15), std::string(12, ' ') + name);
    std::string score = hl::Text(16, y, 15);
    score.erase(0, score.find_first_not_of(' '));
    EXPECT_FALSE(score.empty());
    EXPECT_EQ(score.find_first_not_of("0123456789"), std::string::npos) << score;
    EXPECT_EQ(hl::At(31, y).ch, ' ');
  }
  EXPECT_EQ(hl::Text(1, 10, 40), "I hope you enjoyed the game, play again!");
  EXPECT_EQ(hl::Text(1, 12, 13), "Press any key");
  unsetenv("XDG_STATE_HOME");
}

}  // namespace
}  // namespace gobrik::testing
