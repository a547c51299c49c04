// The board game on the real terminal, in a pseudo-terminal: from the title through the setup
// and a move with the arrow keys to a quit and the final scores, the terminal given back.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "program_folder.h"
#include "pty_session.h"
#include "roll_off.h"

namespace e2e {
namespace {

// A small board: a corridor of dots from the Gobrik start, a pellet and a pad, a green wall
// under it and the ghosts' row below.
std::string Board() {
  const std::string block(1, '\xDB');
  std::string rows[25];
  for (auto& r : rows) r = std::string(50, '\xDB');
  rows[1] = block + " " + std::string(30, '.') + "O1" + std::string(15, ' ') + block;
  rows[2] = block + "\xDA" + std::string(46, '\xC4') + "\xB3" + block;
  rows[3] = block + std::string(48, ' ') + block;
  std::string out;
  for (auto& r : rows) out += r + "\r\n";
  return out + "2 2\r\n4 20\r\n4 3\r\n4 5\r\n4 7\r\n4 9\r\n";
}

class GobrikboardTest : public InProgramFolder<> {
 protected:
  void SetUp() override {
    InProgramFolder::SetUp();
    if (HasFatalFailure()) return;
    std::ofstream(dir_ / "board.dat", std::ios::binary) << Board();
  }

  std::unique_ptr<PtySession> Start() {
    Launch l;
    l.program = GOBRIKBOARD_PATH;
    l.env = {{"TITSCR_SEED", "2024"}};
    l.cwd = dir_.string();
    return std::make_unique<PtySession>(l);
  }
};

// Whether the cell shows `glyph` in PC colour `fg` on black (the terminal's default background,
// which it said is black, standing for it).
testing::AssertionResult Shows(const PtySession& s, int x, int y, char32_t glyph, int fg) {
  const EmulatedScreen& e = s.screen();
  const int bg = e.Background(x, y);
  if (e.Glyph(x, y) == glyph && e.Foreground(x, y) == fg &&
      (bg == 0 || (bg == -1 && e.ToldBackground())))
    return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << "(" << x << "," << y << ") shows U+" << std::hex << static_cast<int>(e.Glyph(x, y))
         << std::dec << " in " << e.Foreground(x, y) << " on " << e.Background(x, y) << "\n"
         << s.Dump();
}

TEST_F(GobrikboardTest, AGameFromTheTitleToTheScores) {
  auto s = Start();
  ASSERT_TRUE(s->WaitForText("Gobrik:  the Computerized Board Game"));
  EXPECT_TRUE(s->WaitForText("Written by the Gobrik board game crew"));
  s->Send("k");
  ASSERT_TRUE(s->WaitForText("How many players?"));
  s->Send("2\r");
  ASSERT_TRUE(s->WaitForText("Player 1?  (10 Characters)"));
  s->Send("Ann\r");
  ASSERT_TRUE(s->WaitForText("Player 2?  (10 Characters)"));
  s->Send("Bob\r");
  ASSERT_TRUE(s->WaitForText("Everybody rolls the dice, and the highest number is Gobrik"));
  EXPECT_EQ(s->screen().Row(4), "Player 1?  (10 Characters) Ann");
  for (int roll = 1; roll <= 2; ++roll) {
    ASSERT_TRUE(s->WaitUntil(
        [&] { return s->screen().Row(6 + 3 * roll) == "Press key to stop dice"; }, "a roll"));
    s->Send(" ");
  }
  ASSERT_TRUE(s->WaitForText("Gobrik is "));
  const std::string gobrik_line = s->screen().Row(14);
  ASSERT_TRUE(gobrik_line == "Gobrik is Ann" || gobrik_line == "Gobrik is Bob") << s->Dump();
  const int gobrik = gobrik_line == "Gobrik is Ann" ? 1 : 2;
  const char32_t digit = U'0' + gobrik, ghost_digit = U'0' + (3 - gobrik);
  ASSERT_TRUE(s->WaitForText("Press any key"));
  s->Send(" ");

  // The board and the panel, with their glyphs and colours.
  ASSERT_TRUE(s->WaitForText("NDL  30"));
  EXPECT_TRUE(Shows(*s, 1, 1, U'\u2588', 3));
  EXPECT_TRUE(Shows(*s, 2, 2, digit, 14));
  EXPECT_TRUE(Shows(*s, 3, 2, U'.', 15));
  EXPECT_TRUE(Shows(*s, 33, 2, U'O', 14));
  EXPECT_TRUE(s->screen().Blink(33, 2));
  EXPECT_TRUE(Shows(*s, 34, 2, U'1', 6));
  EXPECT_TRUE(Shows(*s, 2, 3, U'\u250c', 2));
  EXPECT_TRUE(Shows(*s, 3, 3, U'\u2500', 2));
  EXPECT_TRUE(Shows(*s, 49, 3, U'\u2502', 2));
  EXPECT_TRUE(Shows(*s, gobrik == 1 ? 5 : 3, 4, ghost_digit, 12));
  EXPECT_EQ(s->screen().Ascii(55, 1, 26), "Ann" + std::string(19, ' ') + "0   ") << s->Dump();
  EXPECT_EQ(s->screen().Ascii(55, 5, 11), "L 5  ND   0");
  EXPECT_EQ(s->screen().Ascii(55, 24, 10), "Screen:  1");
  EXPECT_EQ(s->screen().Ascii(55, 25, 24), "NDL  30   FM  0   PPM  0");
  EXPECT_TRUE(Shows(*s, 55, 4, U'B', 15));

  // The Gobrik has the first turn: it rolls, then walks two cells with the arrow keys.
  ASSERT_TRUE(s->WaitForText(gobrik == 1 ? "Ann" : "Bob"));
  ASSERT_TRUE(s->WaitForText("Press key to stop dice"));
  s->Send(" ");
  ASSERT_TRUE(s->WaitForText("You rolled a "));
  ASSERT_TRUE(s->WaitForText("Move Guy"));
  s->Send(key::Right);
  ASSERT_TRUE(s->WaitUntil([&] { return s->screen().Glyph(3, 2) == digit; }, "the first step"));
  s->Send(key::Right);
  ASSERT_TRUE(s->WaitUntil([&] { return s->screen().Glyph(4, 2) == digit; }, "the second step"));
  EXPECT_TRUE(Shows(*s, 4, 2, digit, 14));
  EXPECT_EQ(s->screen().Glyph(2, 2), U' ');
  EXPECT_EQ(s->screen().Glyph(3, 2), U' ');  // the dot was eaten

  // Q asks everyone; Y ends the game with the scores.
  s->Send("q");
  ASSERT_TRUE(s->WaitForText("It appears that someone wants to quit!"));
  ASSERT_TRUE(s->WaitForText("Does everyone want to quit?"));
  s->Send("y\r");
  ASSERT_TRUE(s->WaitForText("I hope you enjoyed the game, play again!"));
  EXPECT_EQ(s->screen().Row(3), "GAME OVER");
  EXPECT_EQ(s->screen().Row(5), "Here's the scores:");
  const std::regex score_row(" {12}(Ann|Bob) *[0-9]+");
  EXPECT_TRUE(std::regex_match(s->screen().Row(7), score_row)) << s->Dump();
  EXPECT_TRUE(std::regex_match(s->screen().Row(8), score_row)) << s->Dump();
  EXPECT_EQ(s->screen().Row(7).substr(12, 3), "Ann");
  EXPECT_EQ(s->screen().Row(8).substr(12, 3), "Bob");
  EXPECT_EQ(s->screen().Row(7).size(), 30u);
  ASSERT_TRUE(s->WaitForText("Press any key"));
  std::vector<std::string> last;
  for (int y = 1; y <= 12; ++y) last.push_back(s->screen().Row(y));
  s->Send(" ");

  const auto end = s->WaitExit(Ms(3000));
  ASSERT_TRUE(end) << "the game did not end; the screen:\n" << s->Dump();
  EXPECT_TRUE(end->exited) << Describe(*end);
  EXPECT_EQ(end->code, 0);
  EXPECT_TRUE(GaveTheTerminalBack(*s));
  // The scores stay readable on the normal screen once the game has ended, the best scores so
  // far below them, and where the game's journal is.
  for (int y = 1; y <= 12; ++y) EXPECT_EQ(s->screen().Row(y), last[y - 1]) << s->Dump();
  EXPECT_EQ(s->screen().Row(13), "Best scores (\"gobrikboard --scores\" shows all 2):");
  EXPECT_EQ(s->screen().Row(14), "Rank     Score  Name        Date        Played by");
  const std::regex best_row(
      "   [12] +[0-9]+  (Ann|Bob)         [0-9]{4}-[0-9]{2}-[0-9]{2}  a person");
  EXPECT_TRUE(std::regex_match(s->screen().Row(15), best_row)) << s->Dump();
  EXPECT_TRUE(std::regex_match(s->screen().Row(16), best_row)) << s->Dump();
  EXPECT_EQ(s->screen().Row(17).rfind("gobrikboard: the game's journal is /", 0), 0u) << s->Dump();
  EXPECT_GT(s->screen().CursorY(), 17);
}

// A terminal type and the variables the game runs with.
struct Monochrome {
  const char* name;
  const char* term;
  std::vector<std::pair<std::string, std::string>> env;
};
void PrintTo(const Monochrome& m, std::ostream* os) {
  *os << m.name;
}

class GobrikboardMonochromeTest : public GobrikboardTest,
                                  public testing::WithParamInterface<Monochrome> {
 protected:
  void SetUp() override {
    GobrikboardTest::SetUp();
    if (HasFatalFailure()) return;
    // The pellet next to the Gobrik start: its first step makes the ghosts edible.
    std::string board = Board();
    board[52 + 2] = 'O';  // row 2, column 3: each line is 50 cells and CR LF
    std::ofstream(dir_ / "board.dat", std::ios::binary) << board;
  }
};

TEST_P(GobrikboardMonochromeTest, WithoutColoursAnEdibleGhostIsUnderlined) {
  Launch l;
  l.program = GOBRIKBOARD_PATH;
  l.env = GetParam().env;
  l.env.emplace_back("TITSCR_SEED", "2024");
  l.term = GetParam().term;
  l.cwd = dir_.string();
  PtySession s(l);
  ASSERT_TRUE(s.WaitForText("Gobrik:  the Computerized Board Game"));
  s.Send("k");
  ASSERT_TRUE(s.WaitForText("How many players?"));
  s.Send("2\rAnn\rBob\r");
  const int gobrik = RollOffOfAnnAndBob(s);
  ASSERT_NE(gobrik, 0) << s.Dump();
  ASSERT_TRUE(s.WaitForText("Press key to stop dice"));
  s.Send(" ");
  ASSERT_TRUE(s.WaitForText("Move Guy"));

  // The ghost stands on its start in row 4, the Gobrik on (2, 2); both bright, so both bold.
  const int ghost_x = gobrik == 1 ? 5 : 3;
  const EmulatedScreen& e = s.screen();
  ASSERT_EQ(e.Glyph(ghost_x, 4), U'0' + (3 - gobrik)) << s.Dump();
  EXPECT_TRUE(e.Bold(ghost_x, 4) && e.Bold(2, 2));
  EXPECT_FALSE(e.Underline(ghost_x, 4)) << "a dangerous ghost";
  EXPECT_FALSE(e.Underline(2, 2)) << "the Gobrik";
  EXPECT_EQ(e.Foreground(ghost_x, 4), -1) << "no colour";

  s.Send(key::Right);  // onto the pellet
  EXPECT_TRUE(s.WaitUntil([&] { return e.Underline(ghost_x, 4); }, "the ghost underlined"));
  EXPECT_TRUE(e.Bold(ghost_x, 4));
  EXPECT_FALSE(e.Underline(3, 2)) << "the Gobrik on the pellet's cell";
  EXPECT_FALSE(e.Underline(2, 2)) << "the floor it left";
  EXPECT_EQ(e.Foreground(ghost_x, 4), -1);
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, GobrikboardMonochromeTest,
    testing::Values(Monochrome{"NoColor", "xterm-256color", {{"NO_COLOR", "1"}}},
                    Monochrome{"Vt100", "vt100", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A copy of the program away from the board it ships with, in a folder without one: it stops
// before the title, without a key pressed.
TEST_F(GobrikboardTest, NoBoardStopsBeforeTheTitle) {
  std::filesystem::remove(dir_ / "board.dat");
  std::filesystem::create_directory(dir_ / "bin");
  std::filesystem::copy_file(GOBRIKBOARD_PATH, dir_ / "bin" / "gobrikboard");
  Launch l;
  l.program = (dir_ / "bin" / "gobrikboard").string();
  l.cwd = dir_.string();
  PtySession s(l);
  const auto end = s.WaitExit(Ms(3000));
  ASSERT_TRUE(end) << s.Dump();
  EXPECT_TRUE(end->exited) << Describe(*end);
  EXPECT_EQ(end->code, 1);
  EXPECT_TRUE(
      s.screen().Contains("gobrikboard: no readable board.dat; looked in " + dir_.string() + ", "))
      << s.Dump();
  EXPECT_TRUE(SameModes(s.Modes(), s.InitialModes()));
}

TEST_F(GobrikboardTest, AMalformedBoardStopsWithOneLineAndTheTerminalBack) {
  std::string rows;
  for (int r = 1; r <= 25; ++r) rows += std::string(50, '\xDB') + "\r\n";
  std::ofstream(dir_ / "board.dat", std::ios::binary) << rows + "x 1\r\n";
  auto s = Start();
  ASSERT_TRUE(s->WaitForText("Gobrik:  the Computerized Board Game"));
  s->Send("k");
  ASSERT_TRUE(s->WaitForText("How many players?"));
  s->Send("2\rA\rB\r");
  const auto end = s->WaitExit(Ms(3000));
  ASSERT_TRUE(end) << s->Dump();
  EXPECT_TRUE(end->exited) << Describe(*end);
  EXPECT_EQ(end->code, 1);
  EXPECT_TRUE(
      s->screen().Contains("gobrikboard: " + (dir_ / "board.dat").string() + ": the Gobrik start"))
      << s->Dump();
  EXPECT_TRUE(SameModes(s->Modes(), s->InitialModes()));
  EXPECT_FALSE(s->screen().AltScreen());
}

}  // namespace
}  // namespace e2e
