// Internal header, not installed.
// The screen model: a grid of cells (a code page 437 byte and a colour) with a cursor and a
// current colour, and the writing rules that act on it. The terminal only shows this grid;
// tests read it. Its operations cannot fail: a position off the grid is ignored.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "screen_codes.h"


namespace titscr {

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 7;  // colour 0-15, plus 128 for blink
  bool operator==(const Cell&) const = default;
};

class Screen {
 public:
  static constexpr int kCols = 80;
  static constexpr int kMaxRows = 50;

  Screen() { Clear(); }

  // The rows of the current mode, the cursor, the current colour and a cell.
  int rows() const { return rows_; }
  int x() const { return x_; }
  int y() const { return y_; }
  uint8_t attr() const { return attr_; }
  const Cell& at(int x, int y) const { return cells_[y - 1][x - 1]; }

  // Sets the number of rows, blanks the screen and resets the colour.
  void SetMode(int rows);
  // Blanks the screen; cursor to (1, 1).
  void Clear();
  // Moves the cursor; a position off the screen is ignored.
  void MoveTo(int x, int y);
  // Sets the colour of what is written next.
  void SetAttr(uint8_t attr) { attr_ = attr; }
  // Puts one byte at the cursor by the terminal rules: a bell rings, a back goes left (not past
  // column 1), a line feed down a row, a return to column 1; anything else is stored and the
  // cursor moves on, wrapping past the last column and scrolling below the last row.
  void Put(uint8_t c);
  // Stores `c` at the cursor whatever byte it is, and moves on as Put does.
  void PutGlyph(uint8_t c);
  // Puts each byte of `s` as Put does.
  void PutText(std::string_view s);
  // Column 1 of the next row, scrolling below the last.
  void NewLine();

  // What changed since the backend last showed the grid.
  bool dirty() const { return dirty_; }
  // Rows scrolled off the top since the backend last showed the grid (capped at rows()).
  int scrolled() const { return scrolled_; }
  // Bells rung since the backend last showed the grid.
  int bells() const { return bells_; }
  // The backend has shown the grid: nothing is changed, scrolled or rung any more.
  void MarkShown();
  // Marks the grid changed, so that the backend shows it again, as after a resize.
  void MarkAllDirty();

 private:
  // The cursor one row down, scrolling below the last.
  void Down();
  // Every row up by one, a blank row in the current colour at the bottom.
  void ScrollUp();
  std::array<std::array<Cell, kCols>, kMaxRows> cells_{};
  int rows_ = 25;
  int x_ = 1, y_ = 1;
  uint8_t attr_ = 7;
  bool dirty_ = true;
  int scrolled_ = 0;
  int bells_ = 0;
};

}  // namespace titscr
