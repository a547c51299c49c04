// A picture of the screen as a device showed it (a window's, a page's canvas), read back cell by
// cell against the screen model drawn with the font and palette, in either phase of the blink.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "font.h"
#include "screen.h"

namespace e2e {

// The pixels of a picture, row by row.
struct Picture {
  int w = 0, h = 0;
  std::vector<uint32_t> px;  // 0xRRGGBB
};

// The cells of `pic` that show neither phase of the model's cell, the first ten of them named;
// "" when every cell matches.
std::string Mismatches(const Picture& pic, const titscr::Screen& model, const titscr::PcFont& font);

// Whether the cells from (x, y) on show the glyphs of `text`, in whatever colour: every pixel of
// the eight glyph columns lit just where the font's glyph is.
bool ShowsText(const Picture& pic, const titscr::PcFont& font, int x, int y, std::string_view text);

}  // namespace e2e
