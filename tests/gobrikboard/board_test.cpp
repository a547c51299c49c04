// The board file reader, finding the board, and the board that ships with the game.
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <tuple>

#include "fixture.h"

namespace gobrik::testing {
namespace {

const std::string kPositions = "20 27\r\n11 22\r\n12 9\r\n12 12\r\n13 9\r\n13 12\r\n";

std::string Row(char c) {
  return std::string(kCols, c);
}

TEST(ParseBoard, ReadsRowsAndPositions) {
  std::vector<std::string> rows(kRows, Row('#'));
  rows[4] = "#.O 1" + std::string(45, '#');
  const titscr::Result<Layout> file = ParseBoard(BoardText(rows, kPositions));
  ASSERT_TRUE(file) << file.why();
  const Layout& b = *file;
  EXPECT_EQ(b.brd[5][2], '.');
  EXPECT_EQ(b.brd[5][3], 'O');
  EXPECT_EQ(b.brd[5][4], ' ');
  EXPECT_EQ(b.brd[5][5], '1');
  EXPECT_EQ(b.brd[25][50], '#');
  EXPECT_EQ(std::make_pair(b.sy, b.sx), std::make_pair(20, 27));
  EXPECT_EQ(std::make_pair(b.fy, b.fx), std::make_pair(11, 22));
  EXPECT_EQ(b.strt[1], At(12, 9));
  EXPECT_EQ(b.strt[4], At(13, 12));
}

TEST(ParseBoard, LongLineIsCutAtFiftyAndShortLineBorrowsTheNext) {
  std::vector<std::string> rows(kRows, Row('a'));
  rows[0] = Row('x') + "ignored";
  rows[1] = std::string(40, 's');     // 40 cells, then CR, LF and 8 bytes of the next line
  rows[2] = "0123456789" + Row('t');  // the rest of this line is skipped
  rows[3] = Row('u');
  std::string text;
  for (auto& r : rows) text += r + "\r\n";
  const titscr::Result<Layout> file = ParseBoard(text + kPositions);
  ASSERT_TRUE(file) << file.why();
  const Layout& b = *file;
  EXPECT_EQ(b.brd[1][50], 'x');
  EXPECT_EQ(b.brd[2][1], 's');
  EXPECT_EQ(b.brd[2][40], 's');
  EXPECT_EQ(b.brd[2][41], '\r');
  EXPECT_EQ(b.brd[2][42], '\n');
  EXPECT_EQ(b.brd[2][43], '0');
  EXPECT_EQ(b.brd[2][50], '7');
  EXPECT_EQ(b.brd[3][1], 'u');  // row 3 comes from the line after its own
  EXPECT_EQ(b.brd[4][1], 'a');
  // Every later row comes one line late: the last board row takes in the position lines, line
  // ends and all, and the file ends before the positions are read.
  EXPECT_EQ(b.brd[25][1], '2');
  EXPECT_EQ(b.brd[25][6], '\r');
  EXPECT_EQ(b.brd[25][8], '1');
  EXPECT_EQ(b.brd[25][41], 26);
  EXPECT_EQ(b.sy, 0);
}

TEST(ParseBoard, FileThatEndsEarly) {
  std::string text = Row('.') + "\r\n" + Row('.') + "\r\n" + std::string(10, '#');
  const titscr::Result<Layout> file = ParseBoard(text);
  ASSERT_TRUE(file) << file.why();
  const Layout& b = *file;
  EXPECT_EQ(b.brd[3][10], '#');
  EXPECT_EQ(b.brd[3][11], 26);
  EXPECT_EQ(b.brd[25][50], 26);
  EXPECT_EQ(b.sy, 0);
  EXPECT_EQ(b.strt[4], At(0, 0));
  EXPECT_FALSE(Passable(b.brd[3][11]));
  EXPECT_EQ(CellColor(b.brd[3][11]), titscr::White);
}

TEST(ParseBoard, Integers) {
  struct Case {
    std::string positions;
    int sy, sx;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"20 27\r\n", 20, 27, ""},
      {"  \t20\t  27   trailing words\r\n", 20, 27, ""},
      {"-3 +4\r\n", -3, 4, ""},
      {"7\r\n8 9\r\n", 7, 8, ""},  // a number missing on its line is taken from the next
      {"", 0, 0, ""},
      {"32767 -32768\r\n", 32767, -32768, ""},
      {"2O 27\r\n", 0, 0, "the Gobrik start is not two whole numbers"},
      {"20 x\r\n", 0, 0, "the Gobrik start is not two whole numbers"},
      {"- 27\r\n", 0, 0, "the Gobrik start is not two whole numbers"},
      {"32768 1\r\n", 0, 0, "the Gobrik start is not two whole numbers"},
      {"1 2\r\n3 4\r\n5 6\r\n7 8\r\n9 10\r\n11 zz\r\n", 0, 0,
       "the ghost 4 start is not two whole numbers"},
  };
  for (const Case& c : cases) {
    const titscr::Result<Layout> file = ParseBoard(BoardText({}, c.positions));
    EXPECT_EQ(file.why(), c.error) << c.positions;
    if (!file) continue;
    EXPECT_EQ(file->sy, c.sy) << c.positions;
    EXPECT_EQ(file->sx, c.sx) << c.positions;
  }
}

TEST(ParseBoard, LfOnlyLinesReadAsCrLf) {
  std::vector<std::string> rows(kRows, Row('#'));
  rows[2] = Row('.') + "beyond the cells";
  rows[3] = "#...O....1" + std::string(40, '#');
  std::string crlf, lf;
  for (auto& r : rows) {
    crlf += r + "\r\n";
    lf += r + "\n";
  }
  crlf += kPositions;
  std::string lf_positions = kPositions;
  for (std::size_t p; (p = lf_positions.find('\r')) != std::string::npos;) lf_positions.erase(p, 1);
  lf += lf_positions;
  const titscr::Result<Layout> from_crlf = ParseBoard(crlf), from_lf = ParseBoard(lf);
  ASSERT_TRUE(from_crlf && from_lf);
  const Layout &a = *from_crlf, &b = *from_lf;
  EXPECT_EQ(a.brd, b.brd);
  EXPECT_EQ(b.brd[4][5], 'O');
  EXPECT_EQ(std::make_tuple(a.sy, a.sx, a.fy, a.fx), std::make_tuple(b.sy, b.sx, b.fy, b.fx));
  EXPECT_EQ(b.sy, 20);
  EXPECT_EQ(a.strt, b.strt);
}

// A lone LF ends a line only where the reading skips to a line's end; among a row's 50 cells it
// is a cell byte like any other, in a CR LF file and in an LF one.
TEST(ParseBoard, ALoneLfAmongTheCellsIsACell) {
  struct Case {
    const char* what;
    const char* line_end;
    std::string row3;  // the third line of the file
    int col;           // where the LF lands in row 3
    char last;         // what row 3's last cell holds
    char row4;         // what row 4 holds: a short line borrows the next, so row 4 comes late
  };
  const Case cases[] = {
      {"inside a CR LF row", "\r\n", "#" + std::string(18, '.') + "\n" + std::string(29, '.') + "#",
       20, '#', 'a'},
      {"the end of a short LF line", "\n", std::string(30, '.'), 31, 'a', '#'},
  };
  for (const Case& c : cases) {
    std::string text = Row('#') + c.line_end + Row('#') + c.line_end + c.row3 + c.line_end;
    for (int r = 4; r <= kRows; ++r) text += Row(r == 4 ? 'a' : '#') + c.line_end;
    const titscr::Result<Layout> file = ParseBoard(text + kPositions);
    ASSERT_TRUE(file) << c.what << ": " << file.why();
    const Layout& b = *file;
    EXPECT_EQ(b.brd[3][c.col], '\n') << c.what;
    EXPECT_EQ(b.brd[3][c.col - 1], '.') << c.what;
    EXPECT_EQ(b.brd[3][50], c.last) << c.what;
    EXPECT_FALSE(Passable(b.brd[3][c.col])) << c.what;
    EXPECT_EQ(b.brd[4][50], c.row4) << c.what;
  }
}

// The test builds define NDEBUG, as a release build does: the stop must not depend on asserts.
TEST(Tables, AnIndexOutsideTheGameStateStopsTheProgram) {
  State g;
  g.brd[25][50] = kDot;
  g.sco[4] = 7;
  EXPECT_EQ(g.brd[25][50], kDot);
  EXPECT_EQ(g.sco[4], 7);
  // What stopped the program, or "" when nothing did.
  auto stop = [](const std::function<void()>& touch) -> std::string {
    try {
      touch();
    } catch (const std::out_of_range& e) {
      return e.what();
    }
    return "";
  };
  EXPECT_EQ(stop([&] { g.brd[0][1] = kDot; }), "table index 0 outside 1..25");
  EXPECT_EQ(stop([&] { g.brd[26][1] = kDot; }), "table index 26 outside 1..25");
  EXPECT_EQ(stop([&] { g.brd[1][51] = kDot; }), "table index 51 outside 1..50");
  EXPECT_EQ(stop([&] { ++g.mvs[5]; }), "table index 5 outside 1..4");
  EXPECT_EQ(stop([&] { g.gh[1][3] = 1; }), "table index 3 outside 1..2");
  EXPECT_EQ(stop([] { Spot{1, 2, 3}; }), "table index 3 outside 1..2");
  EXPECT_EQ(CountDots(g.brd), 1);
}

TEST(CellClasses, PassableAndColours) {
  struct Case {
    unsigned char c;
    bool passable;
    int color;
  };
  const Case cases[] = {
      {' ', true, 15},  {'.', true, 15},  {'O', true, 142}, {'1', true, 6},   {'8', true, 6},
      {'9', false, 15}, {'0', false, 15}, {219, false, 3},  {179, false, 2},  {192, false, 2},
      {218, false, 2},  {196, false, 2},  {191, false, 15}, {217, false, 15}, {'#', false, 15},
      {0, false, 15},   {26, false, 15},  {'o', false, 15},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Passable(c.c), c.passable) << int(c.c);
    EXPECT_EQ(CellColor(c.c), c.color) << int(c.c);
  }
}

TEST(CellClasses, OffTheBoardIsAWall) {
  State g = Position({"   "});
  const std::pair<int, int> off[] = {{0, 1}, {1, 0}, {26, 1}, {1, 51}, {-5, -5}, {32767, 32767}};
  for (auto [r, c] : off) EXPECT_FALSE(Passable(CellAt(g.brd, r, c))) << r << "," << c;
  EXPECT_TRUE(Passable(CellAt(g.brd, 1, 1)));
}

class ReadBoardTest : public ::testing::Test {
 protected:
  void SetUp() override { hl::Start(); }
  ScratchFolder folder;
};

TEST_F(ReadBoardTest, TheCurrentFolderComesFirstAndLaterReadsUseTheSameFile) {
  folder.Write("board.dat", BoardText({Row('.')}, kPositions));
  folder.Write("ships/board.dat", BoardText({Row('O')}, kPositions));
  EXPECT_EQ(FindBoard({".", (folder.dir() / "ships").string()}),
            (folder.dir() / "board.dat").string());
  // A board only in the second place is found there.
  std::filesystem::remove(folder.dir() / "board.dat");
  EXPECT_EQ(FindBoard({".", (folder.dir() / "ships").string()}),
            (folder.dir() / "ships" / "board.dat").string());

  State g;
  g.bfn = folder.Write("mine.dat", BoardText({Row('.')}, kPositions)).string();
  g.brd[1][1] = 'z';
  ReadBoard(g);
  EXPECT_EQ(g.brd[1][1], '.');
  EXPECT_EQ(g.strt[2], At(12, 12));
  folder.Write("mine.dat", BoardText({Row(' ')}, "1 2\r\n"));
  ReadBoard(g);
  EXPECT_EQ(g.brd[1][1], ' ');
  EXPECT_EQ(g.sx, 2);
  EXPECT_EQ(g.fy, 0);
}

TEST_F(ReadBoardTest, NoBoardAnywhereStopsNamingWhereItLooked) {
  std::filesystem::create_directories(folder.dir() / "empty");
  try {
    FindBoard({".", (folder.dir() / "empty").string()});
    FAIL() << "no halt";
  } catch (const titscr::Halted& h) {
    EXPECT_EQ(h.code, 1);
    EXPECT_FALSE(h.abandoned);
    EXPECT_EQ(h.message, "gobrikboard: no readable board.dat; looked in " + folder.dir().string() +
                             ", " + (folder.dir() / "empty").string());
  }
}

TEST_F(ReadBoardTest, MalformedOrVanishedFileStops) {
  State g;
  g.bfn = folder.Write("board.dat", BoardText({}, "20 27\r\n11 x\r\n")).string();
  try {
    ReadBoard(g);
    FAIL() << "no halt";
  } catch (const titscr::Halted& h) {
    EXPECT_EQ(h.code, 1);
    EXPECT_EQ(h.message, "gobrikboard: " + g.bfn + ": the fruit position is not two whole numbers");
  }
  std::filesystem::remove(g.bfn);
  try {
    ReadBoard(g);
    FAIL() << "no halt";
  } catch (const titscr::Halted& h) {
    EXPECT_EQ(h.code, 1);
    EXPECT_EQ(h.message.rfind("gobrikboard: cannot read " + g.bfn + ": ", 0), 0u) << h.message;
  }
}

// The board that ships with the game: closed edges, the pen with its exit, paired pads, starts
// and fruit on passable cells, both wall colours, and every dot and pellet within the Gobrik's
// reach from its start (so every board can be cleared).
TEST(ShippedBoard, IsPlayableAndEveryDotCanBeEaten) {
  State g;
  g.bfn = BoardPlaces().back() + "/board.dat";
  ReadBoard(g);
  for (int c = 1; c <= kCols; ++c) EXPECT_FALSE(Passable(g.brd[1][c]) || Passable(g.brd[25][c]));
  for (int r = 1; r <= kRows; ++r) EXPECT_FALSE(Passable(g.brd[r][1]) || Passable(g.brd[r][50]));
  for (int r = 11; r <= 14; ++r) EXPECT_TRUE(Passable(g.brd[r][15])) << r;
  std::map<unsigned char, std::vector<Spot>> pads;
  std::set<int> colours;
  for (int r = 1; r <= kRows; ++r)
    for (int c = 1; c <= kCols; ++c) {
      if (Pad(g.brd[r][c])) pads[g.brd[r][c]].push_back(At(r, c));
      if (!Passable(g.brd[r][c])) colours.insert(CellColor(g.brd[r][c]));
    }
  EXPECT_FALSE(pads.empty());
  for (auto& [d, at] : pads) EXPECT_EQ(at.size(), 2u) << d;
  EXPECT_TRUE(colours.count(titscr::Cyan) && colours.count(titscr::Green));
  EXPECT_GT(CountDots(g.brd), 200);
  EXPECT_TRUE(Passable(CellAt(g.brd, g.sy, g.sx)));
  EXPECT_TRUE(Passable(CellAt(g.brd, g.fy, g.fx)));
  for (int i = 1; i <= kPlayers; ++i)
    EXPECT_TRUE(Passable(CellAt(g.brd, g.strt[i][1], g.strt[i][2])));

  std::set<std::pair<int, int>> seen{{g.sy, g.sx}};
  std::deque<std::pair<int, int>> todo{{g.sy, g.sx}};
  auto reach = [&](int r, int c) {
    if (seen.insert({r, c}).second) todo.emplace_back(r, c);
  };
  while (!todo.empty()) {
    auto [r, c] = todo.front();
    todo.pop_front();
    const std::pair<int, int> steps[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (auto [dr, dc] : steps) {
      if (dc == -1 && c == 15 && r >= 11 && r <= 14) continue;  // no step back into the pen
      const unsigned char cell = CellAt(g.brd, r + dr, c + dc);
      if (!Passable(cell)) continue;
      reach(r + dr, c + dc);
      if (Pad(cell))
        for (const Spot& p : pads[cell]) reach(p[1], p[2]);
    }
  }
  for (int r = 1; r <= kRows; ++r) {
    for (int c = 1; c <= kCols; ++c) {
      if (g.brd[r][c] == kDot || g.brd[r][c] == kPellet) {
        EXPECT_TRUE(seen.count({r, c})) << r << "," << c;
      }
    }
  }
  EXPECT_TRUE(seen.count({g.fy, g.fx}));
}

}  // namespace
}  // namespace gobrik::testing
