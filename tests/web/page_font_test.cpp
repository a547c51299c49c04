// The page's glyphs, as make_page_font wrote them and the page compiles them in, are the
// window's, glyph for glyph: the page draws with the same font.
#include "page_font.h"

#include <gtest/gtest.h>

#include "pcfont.h"

namespace titscr {
namespace {

TEST(PageFont, EveryGlyphIsTheWindows) {
  const Result<PcFont> window = LoadPcFont();
  ASSERT_TRUE(window) << window.why();
  for (int b = 0; b < 256; ++b) EXPECT_EQ(PageFont().rows[b], window->rows[b]) << "byte " << b;
  // Not a blank font: the full block is lit, the blank is not.
  EXPECT_EQ(PageFont().rows[0xDB][8], 0xFF);
  EXPECT_EQ(PageFont().rows[' '][8], 0x00);
}

}  // namespace
}  // namespace titscr
