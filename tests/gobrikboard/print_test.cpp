// The full redraw of the game screen: board, side panel, pieces and fruit.
#include "fixture.h"
#include "players.h"

namespace gobrik::testing {
namespace {

// A panel line from column 55: each text at its column, blanks elsewhere.
std::string Line(std::initializer_list<std::pair<int, std::string>> items) {
  std::string s(26, ' ');
  for (const auto& [x, t] : items) s.replace(static_cast<std::size_t>(x - 55), t.size(), t);
  return s;
}

class PrintBoardTest : public ::testing::Test {
 protected:
  void SetUp() override { hl::Start(); }
};

TEST_F(PrintBoardTest, DrawsEveryCellInItsColourAndNeverScrolls) {
  State g = Position({"@ .O18\xDB\xB3\xC0\xDA\xC4\xBF\xD9\x1A",
                      ".",
                      "",
                      "",
                      "",
                      "",
                      "",
                      "",
                      "",
                      "",
                      "",
                      "",
                      "",
                      "",
                      "",
                      "",
                      "",
                      "",
                      "",
                      "",
                      "",
                      "",
                      "",
                      "",
                      "."});
  g.np = 0;  // no pieces in the way
  PrintBoard(g);
  const std::vector<std::pair<unsigned char, int>> want = {
      {'@', 15}, {' ', 15}, {'.', 15}, {'O', 142}, {'1', 6},  {'8', 6},  {219, 3},
      {179, 2},  {192, 2},  {218, 2},  {196, 2},   {191, 15}, {217, 15}, {26, 15},
  };
  for (int x = 1; x <= static_cast<int>(want.size()); ++x) {
    EXPECT_EQ(hl::At(x, 1).ch, want[x - 1].first) << x;
    EXPECT_EQ(hl::At(x, 1).attr, want[x - 1].second) << x;
  }
  EXPECT_EQ(hl::At(50, 1).ch, 219);
  EXPECT_EQ(hl::At(1, 2).ch, '.');  // row 2 on line 2: nothing scrolled
  EXPECT_EQ(hl::At(1, 25).ch, '.');
  EXPECT_EQ(hl::At(51, 1).ch, ' ');
}

TEST_F(PrintBoardTest, ControlBytesFromABadFileAreWallsShownAsTheirGlyphs) {
  // A line end inside a short board line is two wall cells that must not look like floor.
  State g = Position({"\a\b\r\n."}, 1);
  g.gh[1] = At(1, 1);
  PrintBoard(g);
  const unsigned char want[] = {'1', 8, 13, 10, '.', 219};
  for (int x = 1; x <= 6; ++x) EXPECT_EQ(hl::At(x, 1).ch, want[x - 1]) << x;
  EXPECT_EQ(hl::Bells(), 0);
  EXPECT_EQ(hl::At(1, 2).ch, 219) << "nothing moved the rows below";

  // A piece leaving such a cell draws the wall again, not a blank.
  DrawCell(g, 1, 1, titscr::White);
  EXPECT_EQ(hl::At(1, 1).ch, 7);
  EXPECT_EQ(hl::At(1, 1).attr, titscr::White);
  EXPECT_EQ(hl::Bells(), 0);
}

TEST_F(PrintBoardTest, PanelItemsInTheirPlacesAndWidths) {
  State g = Position({}, 4);
  g.p[3] = "Tenletters";
  g.sco[1] = 125;
  g.sco[4] = 123456789;
  g.nl[2] = 12;
  g.nde[3] = 7;
  g.mvs[4] = 3;
  g.srn = 12;
  g.ndl = 5;
  g.nf = 9;
  g.npp = 16;
  for (int i = 1; i <= 4; ++i) Place(g, i, 30, 60);  // off the board: not drawn
  PrintBoard(g);
  EXPECT_EQ(hl::Text(55, 1, 26), Line({{55, "P1"}, {70, "     125"}}));
  EXPECT_EQ(hl::Text(55, 2, 26), Line({{55, "L 5"}, {60, "ND   0"}}));
  EXPECT_EQ(hl::Text(55, 3, 26), Line({}));
  EXPECT_EQ(hl::Text(55, 5, 26), Line({{55, "L 12"}, {60, "ND   0"}}));
  EXPECT_EQ(hl::Text(55, 7, 26), Line({{55, "Tenletters"}, {70, "       0"}}));
  EXPECT_EQ(hl::Text(55, 8, 26), Line({{55, "L 5"}, {60, "ND   7"}}));
  EXPECT_EQ(hl::Text(55, 10, 26), Line({{55, "P4"}, {70, "123456789"}}));
  EXPECT_EQ(hl::Text(55, 11, 26), Line({{55, "L 5"}, {60, "ND   0"}, {75, "3"}}));
  EXPECT_EQ(hl::Text(55, 24, 26), Line({{55, "Screen:  12"}}));
  EXPECT_EQ(hl::Text(55, 25, 26), Line({{55, "NDL   5"}, {65, "FM  9"}, {73, "PPM 16"}}));
  EXPECT_EQ(hl::At(55, 1).attr, 15);
  EXPECT_EQ(hl::At(75, 11).attr, 15);
}

// The computer's players carry a mark right after the name's ten columns; the fields stay where
// they are.
TEST_F(PrintBoardTest, AComputerIsMarkedAfterItsName) {
  State g = Position({}, 3);
  Seat(g, 1, "*HAL");
  Seat(g, 2, "*");
  Seat(g, 3, "Ann");
  g.sco[2] = 125;
  for (int i = 1; i <= 3; ++i) Place(g, i, 30, 60);
  PrintBoard(g);
  EXPECT_EQ(hl::Text(55, 1, 26), Line({{55, "HAL"}, {65, "*"}, {70, "       0"}}));
  EXPECT_EQ(hl::Text(55, 4, 26), Line({{55, "Computer 2"}, {65, "*"}, {70, "     125"}}));
  EXPECT_EQ(hl::Text(55, 7, 26), Line({{55, "Ann"}, {70, "       0"}}));
}

TEST_F(PrintBoardTest, ShorterValuesWipeLongerOnes) {
  State g = Position({});
  g.nl[1] = 10;
  g.mvs[1] = 11;
  g.mvs[2] = 4;
  PrintBoard(g);
  EXPECT_EQ(hl::Text(55, 2, 26), Line({{55, "L 10"}, {60, "ND   0"}, {75, "11"}}));
  EXPECT_EQ(hl::Text(75, 5, 3), "4  ");
  g.nl[1] = 9;
  g.mvs[1] = 9;
  g.mvs[2] = 0;  // a counter of 0 is three blanks
  PrintBoard(g);
  EXPECT_EQ(hl::Text(55, 2, 26), Line({{55, "L 9"}, {60, "ND   0"}, {75, "9"}}));
  EXPECT_EQ(hl::Text(75, 5, 3), "   ");
}

TEST_F(PrintBoardTest, PiecesByRoleAndEdibilityAndTheFruitOverThem) {
  State g = Position({"#         #"}, 4);
  for (int i = 1; i <= 4; ++i) Place(g, i, 1, 1 + i);
  g.gbrk = 2;
  struct Case {
    int npp, mvs3, mvs4;
    int c3, c4;  // the colours of ghosts 3 and 4
  };
  const Case cases[] = {
      {0, 0, 0, 12, 12},  // no pellet: not edible
      {0, 4, 0, 9, 12},   // a reversal counter outside pellet time: edible
      {5, 0, 0, 9, 9},    // pellet time: edible
      {5, 2, 0, 12, 9},   // a reversal counter in pellet time: not edible
  };
  for (const Case& c : cases) {
    g.npp = c.npp;
    g.mvs[3] = c.mvs3;
    g.mvs[4] = c.mvs4;
    PrintBoard(g);
    EXPECT_EQ(hl::Text(2, 1, 4), "1234");
    EXPECT_EQ(hl::At(3, 1).attr, titscr::Yellow);
    EXPECT_EQ(hl::At(4, 1).attr, c.c3) << c.npp << " " << c.mvs3;
    EXPECT_EQ(hl::At(5, 1).attr, c.c4) << c.npp << " " << c.mvs3;
  }

  // Two pieces on one cell: the higher number shows. The fruit is drawn over any piece, in
  // the colour of the last player's piece.
  Place(g, 1, 1, 8);
  Place(g, 3, 1, 8);
  g.fy = 1;
  g.fx = 5;
  g.nf = 0;
  PrintBoard(g);
  EXPECT_EQ(hl::At(8, 1).ch, '3');
  EXPECT_EQ(hl::At(5, 1).ch, '4');
  g.nf = 3;
  const std::tuple<int, int, int> fruit_cases[] = {{0, 0, 12}, {0, 1, 9}};
  for (auto [npp, mvs4, color] : fruit_cases) {
    g.npp = npp;
    g.mvs[4] = mvs4;
    PrintBoard(g);
    EXPECT_EQ(hl::At(5, 1).ch, 'F');
    EXPECT_EQ(hl::At(5, 1).attr, color);
  }
  g.gbrk = 4;
  PrintBoard(g);
  EXPECT_EQ(hl::At(5, 1).attr, titscr::Yellow);
}

TEST_F(PrintBoardTest, PiecesAndFruitOffTheBoardAreNotDrawn) {
  State g = Position({"#   #"});
  Place(g, 1, 0, 3);
  Place(g, 2, 12, 51);
  g.fy = 26;
  g.fx = 3;
  g.nf = 5;
  PrintBoard(g);
  PrintBoard(g);  // a stray write would have landed after the panel's last item
  EXPECT_EQ(hl::Text(73, 25, 8), "PPM  0  ");
  EXPECT_EQ(hl::Text(51, 12, 4), "    ");
  EXPECT_EQ(hl::Text(1, 1, 5), "\xDB   \xDB");
  for (int y = 1; y <= 25; ++y)
    EXPECT_EQ(hl::Text(1, y, 54).find_first_of("12F"), std::string::npos) << hl::Dump();
}

}  // namespace
}  // namespace gobrik::testing
