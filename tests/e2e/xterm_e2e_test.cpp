// The board game in a real xterm on a virtual X display, with a deliberately themed palette: a
// screenshot shows the walls, dots, pads and pieces in the PC's own colours (or, when asked for,
// in the theme's), and the theme's dark grey background standing for black. The harness reads
// the same output through its emulator to know when the board is up, and xterm itself answers
// the program's queries.
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "program_folder.h"
#include "pty_session.h"
#include "roll_off.h"
#include "x_display.h"

namespace e2e {
namespace {

// The theme: a dark grey background like konsole's DarkPastels and sixteen colours far from the
// PC's, by ANSI number (brown's and yellow's nearly alike, as in many themes).
constexpr unsigned kThemeBackground = 0x2c2c2c;
constexpr unsigned kTheme[16] = {0x3f3f3f, 0xd27070, 0x60b48a, 0xdfaf8f, 0x7090c0, 0xdc8cc3,
                                 0x8cd0d3, 0xdcdccc, 0x709080, 0xdca3a3, 0x72d5a3, 0xf0dfaf,
                                 0x94bff3, 0xec93d3, 0x93e0e3, 0xe8e8d8};

// An X server of its own and an xterm on it, 80x25 cells of a fixed font without border or
// scroll bar, whose connection to the program is a socket the harness holds.
class RealXterm {
 public:
  explicit RealXterm(const std::vector<std::string>& resources) {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
      throw std::runtime_error("no socket pair");
    std::vector<std::string> argv = {
        "xterm",     "-S/dev/pts/x/" + std::to_string(pair[1]),
        "-geometry", "80x25",
        "-fn",       "-misc-fixed-medium-r-normal--20-200-75-75-c-100-iso10646-1",
        "-u8",       "-b",
        "0",         "+sb"};
    for (const auto& r : resources) argv.insert(argv.end(), {"-xrm", r});
    term_ = Child(argv, {pair[1]}, {{"DISPLAY", x_.name()}, {"LANG", "C.UTF-8"}});
    close(pair[1]);
    fd_ = pair[0];
    // The first thing xterm sends in this mode is its window's id.
    window_ = ReadLine(fd_, 10000);
    if (window_.empty()) throw std::runtime_error("xterm did not start (package xterm)");
  }
  ~RealXterm() {
    if (fd_ >= 0) close(fd_);
  }

  int fd() const { return fd_; }

  // The window as it shows now.
  Shot Screenshot() const { return x_.Screenshot(window_); }

 private:
  XDisplay x_;
  Child term_;
  std::string window_;
  int fd_ = -1;
};

// An X server of its own and st on it running `argv`: a terminal whose font draws the full block
// a little short of its cell, as qterminal's and cool-retro-term's do.
class RealSt {
 public:
  RealSt(const std::vector<std::string>& argv,
         const std::vector<std::pair<std::string, std::string>>& env) {
    std::vector<std::string> st = {"st", "-g", "80x25", "-f", "DejaVu Sans Mono:pixelsize=20",
                                   "-e"};
    st.insert(st.end(), argv.begin(), argv.end());
    auto all = env;
    all.insert(all.end(), {{"DISPLAY", x_.name()}, {"LANG", "C.UTF-8"}});
    term_ = Child(st, {}, all);
  }

  // The whole screen as it shows now.
  Shot Screenshot() const { return x_.Screenshot(); }

 private:
  XDisplay x_;
  Child term_;
};

// The pixels of cell (x, y) of an 80x25 window, counted by colour; the cells stand in the
// middle of whatever border the window has.
std::map<Rgb, int> CellColours(const Shot& p, int x, int y) {
  const int w = p.width / 80, h = p.height / 25;
  const int left = p.width % 80 / 2, top = p.height % 25 / 2;
  std::map<Rgb, int> count;
  for (int py = top + (y - 1) * h; py < top + y * h; ++py)
    for (int px = left + (x - 1) * w; px < left + x * w; ++px) ++count[p.at(px, py)];
  return count;
}

// The colour a cell's glyph is drawn in: its most common colour other than the background.
Rgb GlyphColour(const Shot& p, int x, int y, const Rgb& background) {
  Rgb best = background;
  int most = 0;
  for (const auto& [colour, n] : CellColours(p, x, y))
    if (!(colour == background) && n > most) best = colour, most = n;
  return best;
}

// A small board: a corridor of dots from the Gobrik start, a pad at its end, a green wall under
// it and the ghosts' row below.
std::string Board() {
  const std::string block(1, '\xDB');
  std::string rows[25];
  for (auto& r : rows) r = std::string(50, '\xDB');
  rows[1] = block + " " + std::string(30, '.') + " 1" + std::string(15, ' ') + block;
  rows[2] = block + "\xDA" + std::string(46, '\xC4') + "\xB3" + block;
  rows[3] = block + std::string(48, ' ') + block;
  std::string out;
  for (auto& r : rows) out += r + "\r\n";
  return out + "2 2\r\n4 20\r\n4 3\r\n4 5\r\n4 7\r\n4 9\r\n";
}

// A cell to sample, what it holds, and its colour as PC colour and as ANSI number.
struct Sample {
  const char* what;
  int x, y;
  int pc, ansi;
};

struct Palette {
  const char* name;
  const char* titscr_palette;  // TITSCR_PALETTE, or null
  // TERM, and whether the program is told XTERM_VERSION as xterm tells its shell.
  const char* term = "xterm-256color";
  bool xterm_version = false;
};
void PrintTo(const Palette& p, std::ostream* os) {
  *os << p.name;
}

class XtermColoursTest : public InProgramFolder<testing::TestWithParam<Palette>> {};

// What xterm puts in XTERM_VERSION for its shell: the name and patch its -version prints.
std::string XtermVersion() {
  std::FILE* p = popen("xterm -version 2>/dev/null", "r");
  if (!p) return {};
  char line[128] = {};
  const bool read = std::fgets(line, sizeof line, p) != nullptr;
  pclose(p);
  std::string v = read ? line : "";
  while (!v.empty() && (v.back() == '\n' || v.back() == ' ')) v.pop_back();
  return v;
}

TEST_P(XtermColoursTest, TheBoardShowsItsColoursOnAThemedXterm) {
  constexpr unsigned kPc[16] = {0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa,
                                0xaa5500, 0xaaaaaa, 0x555555, 0x5555ff, 0x55ff55, 0x55ffff,
                                0xff5555, 0xff55ff, 0xffff55, 0xffffff};
  std::ofstream(dir_ / "board.dat", std::ios::binary) << Board();
  char background[32];
  std::snprintf(background, sizeof background, "XTerm*background: #%06x", kThemeBackground);
  std::vector<std::string> resources = {background, "XTerm*foreground: #dcdccc"};
  for (int i = 0; i < 16; ++i) {
    char r[32];
    std::snprintf(r, sizeof r, "XTerm*color%d: #%06x", i, kTheme[i]);
    resources.push_back(r);
  }
  std::unique_ptr<RealXterm> xterm;
  try {
    xterm = std::make_unique<RealXterm>(resources);
  } catch (const std::exception& e) {
    FAIL() << e.what();
  }
  Launch l;
  l.program = GOBRIKBOARD_PATH;
  l.env = {{"TITSCR_SEED", "2024"}};
  if (GetParam().titscr_palette) l.env.emplace_back("TITSCR_PALETTE", GetParam().titscr_palette);
  l.term = GetParam().term;
  if (GetParam().xterm_version) l.env.emplace_back("XTERM_VERSION", XtermVersion());
  l.cwd = dir_.string();
  l.real_terminal = xterm->fd();
  PtySession s(l);
  ASSERT_TRUE(s.WaitForText("Press any key to continue"));
  s.Send(" ");
  ASSERT_TRUE(s.WaitForText("How many players?"));
  s.Send("2\r");
  ASSERT_TRUE(s.WaitForText("Player 1?"));
  s.Send("Ann\r");
  ASSERT_TRUE(s.WaitForText("Player 2?"));
  s.Send("Bob\r");
  const int gobrik = RollOffOfAnnAndBob(s);
  ASSERT_NE(gobrik, 0) << s.Dump();
  ASSERT_TRUE(s.WaitForText("NDL  30"));
  ASSERT_TRUE(s.WaitForText("Press key to stop dice"));
  s.Pump(Ms(300));  // xterm draws what it was sent

  const Sample samples[] = {{"a wall", 1, 1, 3, 6},
                            {"a dot", 3, 2, 15, 15},
                            {"a pad", 34, 2, 6, 3},
                            {"the Gobrik", 2, 2, 14, 11},
                            {"a ghost", gobrik == 1 ? 5 : 3, 4, 12, 9}};
  const bool own = GetParam().titscr_palette != nullptr;
  const Shot shot = xterm->Screenshot();
  ASSERT_TRUE(shot.width / 80 == 10 && shot.height / 25 == 20)
      << "not 80x25 cells of 10x20 pixels: " << shot.width << "x" << shot.height;
  // A dark grey theme stands for black: the board's blanks show the theme's own background.
  const auto blank = CellColours(shot, 20, 4);
  ASSERT_EQ(blank.size(), 1u) << "cell (20, 4) is not blank";
  EXPECT_EQ(blank.begin()->first, FromHex(kThemeBackground));
  // A wall fills its cells to the edge: no seam of the font's between rows of blocks.
  for (const auto& [x, y] : {std::pair{1, 1}, std::pair{1, 2}, std::pair{50, 1}}) {
    const auto wall = CellColours(shot, x, y);
    EXPECT_EQ(wall.size(), 1u) << "the wall at (" << x << ", " << y << ") shows " << wall.size()
                               << " colours, " << wall.begin()->first << " first";
  }
  for (const Sample& c : samples) {
    const Rgb want = FromHex(own ? kTheme[c.ansi] : kPc[c.pc]);
    const Rgb got = GlyphColour(shot, c.x, c.y, blank.begin()->first);
    EXPECT_LE(Off(got, want), 12) << c.what << " at (" << c.x << ", " << c.y << ") shows " << got
                                  << ", not " << want << "\n"
                                  << s.Dump();
  }
}

TEST(StBlocks, AWallOfFullBlocksShowsNoSeamBetweenItsRows) {
  std::unique_ptr<RealSt> st;
  try {
    st = std::make_unique<RealSt>(std::vector<std::string>{PROBE_PATH},
                                  std::vector<std::pair<std::string, std::string>>{
                                      {"TITSCR_PROBE_BLOCKS", "1"}, {"TERM", "st-256color"}});
  } catch (const std::exception& e) {
    FAIL() << e.what();
  }
  // The wall: the box around every pixel of the cyan the blocks are drawn in (the 256-colour
  // table's nearest to the PC's, st-256color's).
  const Rgb cyan = FromHex(0x00afaf);
  int left = 0, right = -1, top = 0, bottom = -1;
  Shot shot;
  for (int tries = 0; tries < 50 && right < 0; ++tries) {
    usleep(100'000);
    shot = st->Screenshot();
    left = shot.width, top = shot.height;
    for (int y = 0; y < shot.height; ++y)
      for (int x = 0; x < shot.width; ++x)
        if (shot.at(x, y) == cyan) {
          left = std::min(left, x), right = std::max(right, x);
          top = std::min(top, y), bottom = std::max(bottom, y);
        }
  }
  ASSERT_GE(right, 0) << "no block shown";
  // Three rows of twenty cells at least 8x16 pixels each.
  EXPECT_GE(right - left + 1, 20 * 8);
  EXPECT_GE(bottom - top + 1, 3 * 16);
  std::string seams;
  for (int y = top; y <= bottom; ++y) {
    int gaps = 0;
    for (int x = left; x <= right; ++x) gaps += shot.at(x, y) == cyan ? 0 : 1;
    if (gaps > 0) seams += " row " + std::to_string(y - top) + " (" + std::to_string(gaps) + ")";
  }
  EXPECT_EQ(seams, "") << "pixel rows of the wall not wholly cyan";
}

INSTANTIATE_TEST_SUITE_P(
    Palettes, XtermColoursTest,
    testing::Values(Palette{"ThePcsOwn", nullptr}, Palette{"TheThemesOwn", "terminal"},
                    // Debian's xterm starts its shell with TERM=xterm,
                    // whose entry says eight colours.
                    Palette{"ThePcsOwnAsDebianStartsIt", nullptr, "xterm", true},
                    // Over ssh TERM goes along and XTERM_VERSION stays behind: xterm's answer
                    // to who it is says what it takes.
                    Palette{"ThePcsOwnAsDebianStartsItOverSsh", nullptr, "xterm", false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
