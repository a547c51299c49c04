// The 256 code page 437 glyphs of the PC's text mode as every device that draws pixels holds
// them: 8x16, one byte a pixel row. Where they come from is the device's business (console fonts
// for the window, a table built from them for the page).
//
// Failure: none; a font is plain data.
#pragma once

#include <array>
#include <cstdint>

namespace titscr {

struct PcFont {
  static constexpr int kWidth = 8, kHeight = 16;
  // Row y of the glyph of byte b, its leftmost pixel in the top bit.
  std::array<std::array<uint8_t, kHeight>, 256> rows{};
};

}  // namespace titscr
