// The page's three layers, each drawn by the raster every device that draws pixels shares.
#include "page_layers.h"

#include <algorithm>

namespace titscr {
namespace {

// The phases the canvas is drawn in, and those of the blinking cells' boxes.
constexpr Phase kCanvasPhase{true, false};
constexpr Phase kHiddenTextPhase{false, false};

// The colour of blinking cell `c` while its text does not show: the raster draws it as one colour
// (its background), so a box stands for it.
uint32_t HiddenColour(const Cell& c, const PcFont& font) {
  std::array<uint32_t, static_cast<std::size_t>(kCellWidth * kCellHeight)> px{};
  RasteriseCell(c, false, kHiddenTextPhase, font, px.data(), kCellWidth);
  return px[0];
}

}  // namespace

void RasteriseCanvasCell(const Cell& c, const PcFont& font, uint32_t* out, int pitch) {
  RasteriseCell(c, false, kCanvasPhase, font, out, pitch);
}

std::vector<BlinkBox> BlinkBoxes(const Screen& s, const PcFont& font) {
  std::vector<BlinkBox> boxes;
  for (int y = 1; y <= s.rows(); ++y) {
    bool open = false;  // the last box goes on in this row
    for (int x = 1; x <= Screen::kCols; ++x) {
      const Cell& c = s.at(x, y);
      if (!(c.attr & Blink)) {
        open = false;
        continue;
      }
      const uint32_t colour = HiddenColour(c, font);
      if (open && boxes.back().colour == colour) {
        boxes.back().w += kCellWidth;
        continue;
      }
      boxes.push_back(
          {(x - 1) * kCellWidth, (y - 1) * kCellHeight, kCellWidth, kCellHeight, colour});
      open = true;
    }
  }
  return boxes;
}

CursorLines CursorOf(const Screen& s, const PcFont& font) {
  std::array<uint32_t, static_cast<std::size_t>(kCellWidth * kCellHeight)> cell{};
  RasteriseCell(s.at(s.x(), s.y()), true, {true, true}, font, cell.data(), kCellWidth);
  CursorLines lines;
  lines.x = (s.x() - 1) * kCellWidth;
  lines.y = (s.y() - 1) * kCellHeight + kCursorFirstLine;
  std::copy_n(cell.begin() + kCursorFirstLine * kCellWidth, lines.px.size(), lines.px.begin());
  return lines;
}

}  // namespace titscr
