// From the screen model to pixels, as the PC's text mode drew them: 9x16 cells whose ninth column
// repeats the eighth for the line-drawing characters (bytes 0xC0-0xDF) and is blank elsewhere, the
// sixteen PC colours on black, blinking text and the underline cursor in their phases; and the
// whole-multiple scaling of that picture into a window. Pixels are 32-bit 0xAARRGGBB.
//
// Failure: none; a rectangle off the target is clipped.
#pragma once

#include <array>
#include <cstdint>

#include "font.h"
#include "screen.h"

namespace titscr {

constexpr int kCellWidth = 9, kCellHeight = 16;
// The cursor's scan lines within a cell, as the PC's BIOS set them for this mode.
constexpr int kCursorFirstLine = 13, kCursorLastLine = 14;

// The PC's colours 0-15 as 0xRRGGBB.
constexpr std::array<uint32_t, 16> kPcPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
constexpr uint32_t kOpaque = 0xFF000000;

// Which half of their cycles the blinking things are in.
struct Phase {
  bool text_shown = true;    // blinking text shows its glyph
  bool cursor_shown = true;  // the cursor's underline shows
  bool operator==(const Phase&) const = default;
};

// How long the cursor and blinking text stay in one phase: 8 and 16 frames of the PC's 70 Hz, the
// one twice the other so that both turn at the same wake.
constexpr uint64_t kCursorBlinkMs = 114, kTextBlinkMs = 2 * kCursorBlinkMs;
// The phases `ms` milliseconds after the blinking began.
constexpr Phase PhaseAfter(uint64_t ms) {
  return {(ms / kTextBlinkMs) % 2 == 0, (ms / kCursorBlinkMs) % 2 == 0};
}
// The next turn of a phase after `ms`, in milliseconds after the blinking began: the cursor is
// always somewhere on the screen and the text turns with every other turn of the cursor's, so the
// cursor's turns are all the turns there are.
constexpr uint64_t NextBlinkTurn(uint64_t ms) {
  return (ms / kCursorBlinkMs + 1) * kCursorBlinkMs;
}

// One stretch of the blink in which neither phase turns.
struct BlinkStretch {
  Phase phase;
  uint64_t ms = 0;  // how long it lasts
};
// The blink's whole cycle (both phases back where they began) as the stretches between its turns,
// from the start: what a page that blinks by itself, without the program, plays again and again.
constexpr int kBlinkStretches = static_cast<int>(2 * kTextBlinkMs / kCursorBlinkMs);
constexpr std::array<BlinkStretch, kBlinkStretches> BlinkCycle() {
  std::array<BlinkStretch, kBlinkStretches> cycle{};
  for (int i = 0; i < kBlinkStretches; ++i)
    cycle[static_cast<std::size_t>(i)] = {PhaseAfter(static_cast<uint64_t>(i) * kCursorBlinkMs),
                                          kCursorBlinkMs};
  return cycle;
}

// The size in pixels of a model with `rows` rows.
constexpr int CanvasWidth() {
  return Screen::kCols * kCellWidth;
}
constexpr int CanvasHeight(int rows) {
  return rows * kCellHeight;
}

// Draws one cell at `out` (its top-left pixel; `pitch` pixels a row), with the cursor when
// `cursor` is set.
void RasteriseCell(const Cell& c, bool cursor, Phase phase, const PcFont& font, uint32_t* out,
                   int pitch);
// Draws cell (x, y) of `s` into a canvas of CanvasWidth() pixels a row.
void RasteriseAt(const Screen& s, int x, int y, Phase phase, const PcFont& font, uint32_t* canvas);
// Draws every cell of `s` into a canvas of CanvasWidth() x CanvasHeight(s.rows()).
void Rasterise(const Screen& s, Phase phase, const PcFont& font, uint32_t* canvas);

// Where a canvas stands in a window: each canvas pixel `scale` pixels square, the picture
// centred (at the top left when the window is smaller than the canvas).
struct Placement {
  int scale = 1, x = 0, y = 0;
};
Placement Fit(int window_w, int window_h, int canvas_w, int canvas_h);

// A rectangle in pixels.
struct Box {
  int x = 0, y = 0, w = 0, h = 0;
};
// Where canvas rectangle `src` lands in the window.
Box Placed(const Box& src, const Placement& p);
// Copies canvas rectangle `src` into the window's pixels (`pitch` pixels a row, window_w x
// window_h), scaled as `p` says and clipped to the window.
void ScaleInto(const uint32_t* canvas, int canvas_w, const Box& src, const Placement& p,
               uint32_t* window, int pitch, int window_w, int window_h);

}  // namespace titscr
