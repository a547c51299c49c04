// Internal header, not installed: the screen model as the page shows it, in three layers, so that
// the blink needs neither the program's wait nor a new picture of the canvas. The canvas holds
// every cell in the phase where blinking text shows and the cursor does not; over it, the boxes
// of the blinking cells' other phase and the cursor's scan lines come and go with the blink,
// played by the browser alone from one animated mask (make_blink_mask) that runs through
// BlinkCycle. Each phase of the blink put together from the layers is the raster's picture of it.
//
// Failure: none; the functions take any screen and cannot fail.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "font.h"
#include "raster.h"
#include "screen.h"

namespace titscr {

// The cursor's scan lines in a cell.
constexpr int kCursorLines = kCursorLastLine - kCursorFirstLine + 1;

// The canvas's picture of cell `c` at `out` (`pitch` pixels a row): its blinking text shown, no
// cursor.
void RasteriseCanvasCell(const Cell& c, const PcFont& font, uint32_t* out, int pitch);

// A box of the canvas, in pixels, of one colour (0xAARRGGBB): shown while blinking text is not.
struct BlinkBox {
  int x = 0, y = 0, w = 0, h = 0;
  uint32_t colour = 0;
  bool operator==(const BlinkBox&) const = default;
};
// The boxes over `s`'s blinking cells, each run of them in a row that looks alike one box.
std::vector<BlinkBox> BlinkBoxes(const Screen& s, const PcFont& font);

// The cursor's scan lines as the raster draws them at the cursor of `s`: where they stand on the
// canvas (their top-left pixel) and their pixels, row by row.
struct CursorLines {
  int x = 0, y = 0;
  std::array<uint32_t, static_cast<std::size_t>(kCellWidth* kCursorLines)> px{};
  bool operator==(const CursorLines&) const = default;
};
CursorLines CursorOf(const Screen& s, const PcFont& font);

// Which layers over the canvas show in `phase`: the cursor's scan lines while the cursor does,
// the blinking cells' boxes while their text does not.
struct LayersShown {
  bool cursor = false, boxes = false;
  bool operator==(const LayersShown&) const = default;
};
constexpr LayersShown LayersIn(Phase phase) {
  return {phase.cursor_shown, !phase.text_shown};
}

}  // namespace titscr
