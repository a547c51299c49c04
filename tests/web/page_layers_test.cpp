// The page's layers put together in each stretch of the blink's cycle, as the page's mask shows
// and hides them, against the raster's picture of the same screen in the same phases, pixel for
// pixel; and the blinking cells' boxes, one a run.
#include "page_layers.h"

#include <gtest/gtest.h>

#include <vector>

#include "page_font.h"

namespace titscr {
namespace {

// A screen with what the layers must get right: blinking text beside plain text, a blinking
// line-drawing character (its ninth column), a blinking control glyph, blinking cells of two
// colours side by side, and the cursor on a blinking cell.
Screen Sample(int cursor_x, int cursor_y) {
  Screen s;
  const struct {
    int x, y;
    uint8_t ch, attr;
  } cells[] = {
      {1, 1, 'A', White},          {2, 1, 'O', Yellow + Blink},   {3, 1, 0xC4, Cyan + Blink},
      {4, 1, 0x01, White + Blink}, {5, 1, 'x', LightRed + Blink}, {6, 1, 0xDB, Green},
      {80, 1, '*', Red + Blink},   {1, 2, '*', Red + Blink},      {40, 25, 'O', Yellow + Blink},
      {41, 25, 0xB3, LightGray},   {10, 10, 'g', Brown},
  };
  for (const auto& c : cells) {
    s.MoveTo(c.x, c.y);
    s.SetAttr(c.attr);
    s.PutGlyph(c.ch);
  }
  s.MoveTo(cursor_x, cursor_y);
  return s;
}

// The canvas drawn cell by cell as the page's device draws it, then the layers that show in
// `phase` laid over it.
std::vector<uint32_t> PutTogether(const Screen& s, Phase phase) {
  const int w = CanvasWidth();
  std::vector<uint32_t> px(static_cast<std::size_t>(w) * CanvasHeight(s.rows()));
  for (int y = 1; y <= s.rows(); ++y)
    for (int x = 1; x <= Screen::kCols; ++x)
      RasteriseCanvasCell(
          s.at(x, y), PageFont(),
          px.data() + static_cast<std::ptrdiff_t>(y - 1) * kCellHeight * w + (x - 1) * kCellWidth,
          w);
  const LayersShown shown = LayersIn(phase);
  if (shown.boxes)
    for (const BlinkBox& b : BlinkBoxes(s, PageFont()))
      for (int y = b.y; y < b.y + b.h; ++y)
        for (int x = b.x; x < b.x + b.w; ++x) px[static_cast<std::size_t>(y * w + x)] = b.colour;
  if (shown.cursor) {
    const CursorLines lines = CursorOf(s, PageFont());
    for (int y = 0; y < kCursorLines; ++y)
      for (int x = 0; x < kCellWidth; ++x)
        px[static_cast<std::size_t>((lines.y + y) * w + lines.x + x)] =
            lines.px[static_cast<std::size_t>(y * kCellWidth + x)];
  }
  return px;
}

TEST(PageLayers, EachStretchOfTheBlinkPutTogetherIsTheRastersPicture) {
  // The cursor on a blinking cell, on a plain one, and at the bottom-right corner.
  for (const auto& [cx, cy] : {std::pair{3, 1}, std::pair{10, 10}, std::pair{80, 25}}) {
    const Screen s = Sample(cx, cy);
    for (const BlinkStretch& stretch : BlinkCycle()) {
      std::vector<uint32_t> want(static_cast<std::size_t>(CanvasWidth()) * CanvasHeight(s.rows()));
      Rasterise(s, stretch.phase, PageFont(), want.data());
      const std::vector<uint32_t> got = PutTogether(s, stretch.phase);
      std::size_t differ = 0;
      for (std::size_t i = 0; i < want.size(); ++i) differ += got[i] != want[i];
      EXPECT_EQ(differ, 0u) << "cursor at " << cx << "," << cy << ", text shown "
                            << stretch.phase.text_shown << ", cursor shown "
                            << stretch.phase.cursor_shown;
    }
  }
}

TEST(PageLayers, BlinkingNeighboursInARowAreOneBox) {
  const Screen s = Sample(1, 1);
  const std::vector<BlinkBox> boxes = BlinkBoxes(s, PageFont());
  // Columns 2-5 of row 1 in one box though their colours differ (all four go black), column 80
  // of row 1 and column 1 of row 2 apart although they follow each other on the screen.
  const uint32_t black = kOpaque | kPcPalette[0];
  const std::vector<BlinkBox> want = {
      {9, 0, 4 * kCellWidth, kCellHeight, black},
      {79 * kCellWidth, 0, kCellWidth, kCellHeight, black},
      {0, kCellHeight, kCellWidth, kCellHeight, black},
      {39 * kCellWidth, 24 * kCellHeight, kCellWidth, kCellHeight, black}};
  EXPECT_EQ(boxes, want);
  EXPECT_TRUE(BlinkBoxes(Screen{}, PageFont()).empty());
}

TEST(PageLayers, TheCursorsScanLinesTakeTheColourOfItsCell) {
  Screen s = Sample(6, 1);  // a green full block
  const CursorLines lines = CursorOf(s, PageFont());
  EXPECT_EQ(lines.x, 5 * kCellWidth);
  EXPECT_EQ(lines.y, kCursorFirstLine);
  for (const uint32_t p : lines.px) EXPECT_EQ(p, kOpaque | kPcPalette[Green]);
}

}  // namespace
}  // namespace titscr
