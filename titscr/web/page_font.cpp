// The glyph rows written by make_page_font, compiled in.
#include "page_font.h"

namespace titscr {

const PcFont& PageFont() {
  static const PcFont font{{{
#include "page_font.inc"
  }}};
  return font;
}

}  // namespace titscr
