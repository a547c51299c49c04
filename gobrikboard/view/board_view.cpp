// Drawing the board, the pieces and the fruit; the panel draws itself.
#include "board_view.h"

#include "cells.h"
#include "panel.h"
#include "rules.h"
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

}  // namespace

int CellColor(unsigned char c) {
  if (c == kBlock) return titscr::Cyan;
  if (GreenBox(c)) return titscr::Green;
  if (Pad(c)) return titscr::Brown;
  if (c == kPellet) return titscr::Yellow + titscr::Blink;
  // Dots, floor and the box codes not in GreenBox all end here.
  return titscr::White;
}

void DrawCell(const State& g, int row, int col, int color) {
  // This test must precede the read of g.brd, whose tables stop the program on an index outside
  // them.
  if (!OnBoard(row, col)) return;
  GotoXY(col, row);
  TextColor(color);
  titscr::WriteGlyph(static_cast<char>(g.brd[row][col]));
}

// A ghost's colour depends on both counters: with npp at 3, mvs at 0 gives light blue and mvs at 2
// light red, so a change to either calls for a redraw.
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
    // No line break follows the last row, as it would scroll a screen of just kRows lines.
    if (row < kRows) titscr::WriteLn();
  }

  ShowPanel(g);
  // Pieces come after the cells they cover, and the fruit last, so its F hides a piece on the same
  // cell.
  for (int i = 1; i <= g.np; ++i) DrawPiece(g, i);
  if (g.nf > 0 && OnBoard(g.fy, g.fx)) {
    GotoXY(g.fx, g.fy);
    Write('F');
  }
}

}  // namespace gobrik
