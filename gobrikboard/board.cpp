// The board's cells, the board file reader and the full redraw of the game screen.
#include "board.h"

#include <cstdint>
#include <cstdlib>

#include "panel.h"
#include "titscr.h"

namespace gobrik {

using titscr::GotoXY;
using titscr::TextColor;
using titscr::Write;

namespace {

// The box codes drawn in green; the other box codes are plain white walls.
bool GreenBox(unsigned char c) {
  return c == 179 || c == 192 || c == 218 || c == 196;
}

// The board file's bytes with every lone LF made a CR LF, so that a file with LF line ends reads
// the same as one with CR LF.
std::string WithCrLf(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + 64);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) out.push_back('\r');
    out.push_back(bytes[i]);
  }
  return out;
}

// Reads a whole number that fits 16 bits as the text file reads integers (0 at the end of the
// data); false when the run of bytes is not such a number.
bool ReadInt16(titscr::TextFile& in, int& n) {
  long v = 0;
  if (!in.ReadInt(v) || v < INT16_MIN || v > INT16_MAX) return false;
  n = static_cast<int>(v);
  return true;
}

// Far more than the 31 lines of a board: a file this long is no board, and nothing past it is
// read, so that a huge file costs neither memory nor time.
constexpr std::size_t kMaxBoardBytes = 64 * 1024;

// The bytes of the board file `path`; stops the program with one line that names the file and
// the system's reason when it cannot be read, or says it is no board when it is too long for one.
std::string LoadFile(const std::string& path) {
  titscr::TextFile f;
  f.Assign(path);
  std::string bytes;
  if (f.Reset()) {
    while (f.Ok() && !f.Eof() && bytes.size() <= kMaxBoardBytes)
      bytes.push_back(static_cast<char>(f.ReadByte()));
    f.Close();
  }
  if (!f.Ok()) titscr::Halt(1, "gobrikboard: cannot read " + path + ": " + f.Reason());
  if (bytes.size() > kMaxBoardBytes)
    titscr::Halt(1, "gobrikboard: cannot read " + path + ": too long for a board (over " +
                        std::to_string(kMaxBoardBytes) + " bytes)");
  return bytes;
}

}  // namespace

bool Passable(unsigned char c) {
  return c == kFloor || c == kDot || c == kPellet || Pad(c);
}

bool Pad(unsigned char c) {
  return c >= '1' && c <= '8';
}

int CellColor(unsigned char c) {
  if (c == kBlock) return titscr::Cyan;
  if (GreenBox(c)) return titscr::Green;
  if (Pad(c)) return titscr::Brown;
  if (c == kPellet) return titscr::Yellow + titscr::Blink;
  return titscr::White;
}

bool OnBoard(int row, int col) {
  return row >= 1 && row <= kRows && col >= 1 && col <= kCols;
}

unsigned char CellAt(const Board& b, int row, int col) {
  return OnBoard(row, col) ? b[row][col] : 0;
}

int CountDots(const Board& b) {
  int n = 0;
  for (int row = 1; row <= kRows; ++row)
    for (int col = 1; col <= kCols; ++col) n += b[row][col] == kDot;
  return n;
}

BoardFile ParseBoard(std::string_view bytes) {
  BoardFile file;
  Layout& b = file.layout;
  titscr::TextFile in;
  in.ResetFrom(WithCrLf(bytes));
  for (int row = 1; row <= kRows; ++row) {
    for (int col = 1; col <= kCols; ++col)
      b.brd[row][col] = static_cast<unsigned char>(in.ReadByte());
    in.SkipLine();
  }
  auto pair = [&](int& y, int& x, const char* what) {
    if (!file.error.empty()) return;
    if (!ReadInt16(in, y) || !ReadInt16(in, x))
      file.error = std::string("the ") + what + " is not two whole numbers";
    in.SkipLine();
  };
  pair(b.sy, b.sx, "Gobrik start");
  pair(b.fy, b.fx, "fruit position");
  const char* ghost[kPlayers] = {"ghost 1 start", "ghost 2 start", "ghost 3 start",
                                 "ghost 4 start"};
  for (int i = 1; i <= kPlayers; ++i) pair(b.strt[i][1], b.strt[i][2], ghost[i - 1]);
  return file;
}

std::vector<std::string> BoardPlaces() {
  // The shipped board lies at the same place relative to the program whether it was installed
  // or is run from the build tree; the build tree holds a copy there.
  const std::string home = titscr::ProgramFolder();
  if (home.empty()) return {"."};
  return {".", home + "/" + GOBRIK_DATA_FROM_BIN};
}

std::string FindBoard(const std::vector<std::string>& places) {
  std::string looked;
  for (const std::string& dir : places) {
    if (!looked.empty()) looked += ", ";
    looked += titscr::FExpand(dir);
    const std::string path = titscr::FSearch(dir == "." ? "board.dat" : dir + "/board.dat");
    if (path.empty()) continue;
    // The first board there is is the one meant: one that cannot be read is not passed over for
    // another, which would be a different game from the one asked for.
    const std::string full = titscr::FExpand(path);  // the messages name it in full
    titscr::TextFile f;
    f.Assign(path);
    if (!f.Reset()) titscr::Halt(1, "gobrikboard: cannot read " + full + ": " + f.Reason());
    f.Close();
    return full;
  }
  titscr::Halt(1, "gobrikboard: no readable board.dat; looked in " + looked);
}

void ReadBoard(State& g) {
  if (g.bfn.empty()) g.bfn = FindBoard(BoardPlaces());
  const BoardFile file = ParseBoard(LoadFile(g.bfn));
  if (!file.error.empty()) titscr::Halt(1, "gobrikboard: " + g.bfn + ": " + file.error);
  static_cast<Layout&>(g) = file.layout;
}

void DrawCell(const State& g, int row, int col, int color) {
  if (!OnBoard(row, col)) return;
  GotoXY(col, row);
  TextColor(color);
  titscr::WriteGlyph(static_cast<char>(g.brd[row][col]));
}

void DrawPiece(const State& g, int i) {
  if (i == g.gbrk)
    TextColor(titscr::Yellow);
  else
    TextColor(Edible(g, i) ? titscr::LightBlue : titscr::LightRed);
  const Spot& at = g.gh[i];
  if (!OnBoard(at[1], at[2])) return;
  GotoXY(at[2], at[1]);
  Write(static_cast<char>('0' + i));
}

void PrintBoard(const State& g) {
  GotoXY(1, 1);
  for (int row = 1; row <= kRows; ++row) {
    for (int col = 1; col <= kCols; ++col) {
      const unsigned char c = g.brd[row][col];
      TextColor(CellColor(c));
      titscr::WriteGlyph(static_cast<char>(c));
    }
    if (row < kRows) titscr::WriteLn();
  }

  ShowPanel(g);
  for (int i = 1; i <= g.np; ++i) DrawPiece(g, i);
  if (g.nf > 0 && OnBoard(g.fy, g.fx)) {
    GotoXY(g.fx, g.fy);
    Write('F');
  }
}

}  // namespace gobrik
