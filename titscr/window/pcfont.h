// Building the PC's 256 code page 437 glyphs, 8x16 pixels each, from console fonts, by each
// byte's Unicode code point.
//
// Failure: BuildPcFont and LoadPcFont say which characters no font has, or which font file
// could not be read.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "font.h"
#include "psf.h"
#include "result.h"

namespace titscr {

// The fonts the window looks for, in order: each character comes from the first that has it. The
// VGA glyphs of console-setup-linux: FullGreek-VGA16 has the symbols and Greek letters of code
// page 437, Uni2-VGA16 the Latin letters it lacks.
const std::vector<std::string>& PcFontFiles();
// The folders the font files are looked for in.
const std::vector<std::string>& PcFontFolders();

// The code point a glyph is looked up by for byte b, and the one that stands in for it where a
// font lacks the first (0: none).
char32_t PcFontCodePoint(uint8_t b);
char32_t PcFontStandIn(char32_t c);

// The glyphs from `fonts` (8x16 each, in order of preference), or the bytes no font has.
Result<PcFont> BuildPcFont(const std::vector<const PsfFont*>& fonts);
// Loads the fonts of PcFontFiles from the first folder that has them, then builds the glyphs.
Result<PcFont> LoadPcFont();

}  // namespace titscr
