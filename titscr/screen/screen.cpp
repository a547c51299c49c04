/*
 * Applies written bytes to the cell grid and gathers what a backend must show. Wraps and line
 * feeds both go through Down, which scrolls only from the last row. Changes and bells pile up
 * until MarkShown.
 */
#include "screen.h"

#include <algorithm>

namespace titscr {

void Screen::SetMode(int rows) {
  rows_ = std::clamp(rows, 1, kMaxRows);
  attr_ = 7;
  // Must follow the colour reset, since Clear fills the cells with attr_.
  Clear();
}

void Screen::Clear() {
  for (int r = 0; r < kMaxRows; ++r) cells_[r].fill(Cell{' ', attr_});
  x_ = y_ = 1;
  dirty_ = true;
  scrolled_ = 0;  // nothing left to scroll: every row is new
}

void Screen::MoveTo(int x, int y) {
  if (x < 1 || x > kCols || y < 1 || y > rows_) return;
  x_ = x;
  y_ = y;
  dirty_ = true;  // the cursor is shown too
}

void Screen::Put(uint8_t c) {
  switch (c) {
    case control::Bell:
      ++bells_;
      dirty_ = true;
      return;
    case control::Back:
      if (x_ > 1) --x_;
      dirty_ = true;
      return;
    case control::LineFeed:
      Down();
      return;
    case control::Return:
      x_ = 1;
      dirty_ = true;
      return;
    default:
      PutGlyph(c);
  }
}

void Screen::PutGlyph(uint8_t c) {
  cells_[y_ - 1][x_ - 1] = Cell{c, attr_};
  dirty_ = true;
  // Wraps at once: with 25 rows, a glyph put at (80, 25) scrolls and leaves the cursor at (1, 25).
  if (++x_ > kCols) {
    x_ = 1;
    Down();
  }
}

void Screen::PutText(std::string_view s) {
  for (char c : s) Put(static_cast<uint8_t>(c));
}

void Screen::NewLine() {
  x_ = 1;
  Down();
}

void Screen::Down() {
  dirty_ = true;
  if (y_ < rows_) {
    ++y_;
    return;
  }
  ScrollUp();
}

void Screen::ScrollUp() {
  std::move(cells_.begin() + 1, cells_.begin() + rows_, cells_.begin());
  cells_[rows_ - 1].fill(Cell{' ', attr_});
  // After rows_ scrolls no row shown earlier remains, so 30 scrolls of 25 rows count as 25.
  scrolled_ = std::min(scrolled_ + 1, rows_);
  dirty_ = true;
}

void Screen::MarkShown() {
  dirty_ = false;
  scrolled_ = 0;
  bells_ = 0;
}

void Screen::MarkAllDirty() {
  dirty_ = true;
}

}  // namespace titscr
