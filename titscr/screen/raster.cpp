// The rasteriser and the scaler.
#include "raster.h"

#include <algorithm>

namespace titscr {

void RasteriseCell(const Cell& c, bool cursor, Phase phase, const PcFont& font, uint32_t* out,
                   int pitch) {
  const uint32_t fg = kOpaque | kPcPalette[c.attr & 15];
  const uint32_t bg = kOpaque | kPcPalette[0];
  const bool glyph_shown = !(c.attr & Blink) || phase.text_shown;
  // The PC drew the ninth column from the eighth only where boxes must join up.
  const bool ninth_repeats = c.ch >= 0xC0 && c.ch <= 0xDF;
  const auto& rows = font.rows[c.ch];
  for (int y = 0; y < kCellHeight; ++y) {
    uint32_t* px = out + static_cast<std::ptrdiff_t>(y) * pitch;
    if (cursor && phase.cursor_shown && y >= kCursorFirstLine && y <= kCursorLastLine) {
      std::fill(px, px + kCellWidth, fg);
      continue;
    }
    const uint8_t bits = glyph_shown ? rows[static_cast<std::size_t>(y)] : 0;
    for (int x = 0; x < 8; ++x) px[x] = bits & (0x80 >> x) ? fg : bg;
    px[8] = ninth_repeats && (bits & 1) ? fg : bg;
  }
}

void RasteriseAt(const Screen& s, int x, int y, Phase phase, const PcFont& font, uint32_t* canvas) {
  const bool cursor = s.x() == x && s.y() == y;
  uint32_t* out = canvas + static_cast<std::ptrdiff_t>(y - 1) * kCellHeight * CanvasWidth() +
                  (x - 1) * kCellWidth;
  RasteriseCell(s.at(x, y), cursor, phase, font, out, CanvasWidth());
}

void Rasterise(const Screen& s, Phase phase, const PcFont& font, uint32_t* canvas) {
  for (int y = 1; y <= s.rows(); ++y)
    for (int x = 1; x <= Screen::kCols; ++x) RasteriseAt(s, x, y, phase, font, canvas);
}

Placement Fit(int window_w, int window_h, int canvas_w, int canvas_h) {
  Placement p;
  p.scale = std::max(1, std::min(window_w / canvas_w, window_h / canvas_h));
  p.x = std::max(0, (window_w - canvas_w * p.scale) / 2);
  p.y = std::max(0, (window_h - canvas_h * p.scale) / 2);
  return p;
}

Box Placed(const Box& src, const Placement& p) {
  return {p.x + src.x * p.scale, p.y + src.y * p.scale, src.w * p.scale, src.h * p.scale};
}

void ScaleInto(const uint32_t* canvas, int canvas_w, const Box& src, const Placement& p,
               uint32_t* window, int pitch, int window_w, int window_h) {
  const Box d = Placed(src, p);
  const int x0 = std::max(d.x, 0), x1 = std::min(d.x + d.w, window_w);
  const int y0 = std::max(d.y, 0), y1 = std::min(d.y + d.h, window_h);
  if (x0 >= x1 || y0 >= y1) return;
  for (int wy = y0; wy < y1; ++wy) {
    const int cy = (wy - p.y) / p.scale;
    uint32_t* row = window + static_cast<std::ptrdiff_t>(wy) * pitch;
    // A row of the canvas drawn once per window row it covers; the next rows of the same canvas
    // row are copies of the first.
    if (wy > y0 && (wy - p.y) % p.scale != 0) {
      std::copy(row - pitch + x0, row - pitch + x1, row + x0);
      continue;
    }
    const uint32_t* from = canvas + static_cast<std::ptrdiff_t>(cy) * canvas_w;
    if (p.scale == 1) {
      std::copy(from + (x0 - p.x), from + (x1 - p.x), row + x0);
      continue;
    }
    // Each canvas pixel as a run of `scale` window pixels, the first run cut where it is clipped.
    int cx = (x0 - p.x) / p.scale;
    int run = p.scale - (x0 - p.x) % p.scale;
    for (int wx = x0; wx < x1; ++cx, run = p.scale) {
      const int n = std::min(run, x1 - wx);
      std::fill_n(row + wx, n, from[cx]);
      wx += n;
    }
  }
}

}  // namespace titscr
