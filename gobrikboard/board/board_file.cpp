// The board file reader: rows of cells, then the positions as whole numbers.
#include "board_file.h"

#include <algorithm>
#include <cstdint>

#include "titscr.h"

namespace gobrik {

namespace {

// The board file's bytes as the reader should see them: where the reading skips to the end of a
// line (after each row's 50 cells, and in the position lines) a lone LF becomes CR LF, so that a
// file with LF line ends reads as one with CR LF. The cells keep their bytes as they are, LF
// included.
std::string WithLineEnds(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + 64);
  std::size_t i = 0;
  // Copies bytes up to the end of the line: a CR and an LF right after it, or a lone LF.
  auto to_line_end = [&] {
    while (i < bytes.size() && bytes[i] != '\r' && bytes[i] != '\n') out.push_back(bytes[i++]);
    if (i == bytes.size()) return;
    out.push_back('\r');
    if (bytes[i] == '\r') ++i;
    if (i < bytes.size() && bytes[i] == '\n') out.push_back(bytes[i++]);
  };
  for (int row = 1; row <= kRows; ++row) {
    const std::size_t cells = std::min<std::size_t>(kCols, bytes.size() - i);
    out.append(bytes.substr(i, cells));
    i += cells;
    to_line_end();
  }
  while (i < bytes.size()) to_line_end();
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

}  // namespace

titscr::Result<Layout> ParseBoard(std::string_view bytes) {
  Layout b;
  std::string error;
  titscr::TextFile in;
  in.ResetFrom(WithLineEnds(bytes));
  for (int row = 1; row <= kRows; ++row) {
    for (int col = 1; col <= kCols; ++col)
      b.brd[row][col] = static_cast<unsigned char>(in.ReadByte());
    in.SkipLine();
  }
  auto pair = [&](int& y, int& x, const char* what) {
    if (!error.empty()) return;
    if (!ReadInt16(in, y) || !ReadInt16(in, x))
      error = std::string("the ") + what + " is not two whole numbers";
    in.SkipLine();
  };
  pair(b.sy, b.sx, "Gobrik start");
  pair(b.fy, b.fx, "fruit position");
  const char* ghost[kPlayers] = {"ghost 1 start", "ghost 2 start", "ghost 3 start",
                                 "ghost 4 start"};
  for (int i = 1; i <= kPlayers; ++i) pair(b.strt[i][1], b.strt[i][2], ghost[i - 1]);
  if (!error.empty()) return titscr::Failure{error};
  return b;
}

std::string LoadBoardFile(const std::string& path) {
  // A board made a FIFO or a device since it was found would hold the game up, or feed it noise.
  if (const std::string kind = titscr::NotAFile(path); !kind.empty() && kind != "a folder")
    titscr::Halt(1, "gobrikboard: cannot read " + path + ": " + kind + ", not a board file");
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

}  // namespace gobrik
