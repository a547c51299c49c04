// Console fonts in the PC Screen Font formats (PSF 1 and 2) with their Unicode tables, as the
// Linux console's fonts are shipped: gzip-compressed or plain.
//
// Failure: ParsePsf and LoadPsf give no font and say why (not a PSF font, cut short, no Unicode
// table, a file that cannot be read); a font once loaded answers every look-up.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "result.h"

namespace titscr {

struct PsfFont {
  int width = 0, height = 0;  // pixels of one glyph
  int row_bytes = 0;          // bytes of one pixel row of a glyph
  int count = 0;              // glyphs in the font
  std::vector<uint8_t> bitmaps;
  std::unordered_map<char32_t, int> index;  // a code point's glyph (the first that claims it)

  // The glyph for a code point, or -1 when the font has none.
  int Find(char32_t c) const;
  // Whether pixel (x, y) of glyph `g` is set.
  bool Pixel(int g, int x, int y) const;
};

// Reads a font from the bytes of a PSF file.
Result<PsfFont> ParsePsf(std::string_view bytes);
// Reads a font from a file, gzip-compressed or not.
Result<PsfFont> LoadPsf(const std::string& path);

}  // namespace titscr
