// The glyphs of the page: the window's console fonts as the native tool make_page_font wrote
// them at build time, compiled in, since a page reads no font file.
//
// Failure: none; the font is data.
#pragma once

#include "font.h"

namespace titscr {

// The 256 glyphs, built from the same fonts and by the same rules as the window's.
const PcFont& PageFont();

}  // namespace titscr
