// The code page 437 glyph table and its reverse look-up for typed characters.
#include "cp437.h"

#include <gtest/gtest.h>

using titscr::Cp437ToUnicode;
using titscr::UnicodeToCp437;

namespace {

TEST(Cp437Test, ShowsTheGlyphsOfThePcCharacterSet) {
  const struct {
    int byte;
    char32_t glyph;
  } cases[] = {
      {0, U' '},                           // shown blank
      {1, U'\u263A'},                      // smiling face
      {26, U'\u2192'},                     // right arrow
      {65, U'A'},       {127, U'\u2302'},  // house
      {130, U'\u00E9'},                    // e acute
      {179, U'\u2502'},                    // light vertical
      {192, U'\u2514'},                    // light up and right
      {196, U'\u2500'},                    // light horizontal
      {218, U'\u250C'},                    // light down and right
      {219, U'\u2588'},                    // full block
      {255, U' '},                         // shown blank
  };
  for (const auto& c : cases) {
    EXPECT_EQ(static_cast<uint32_t>(Cp437ToUnicode(static_cast<uint8_t>(c.byte))),
              static_cast<uint32_t>(c.glyph))
        << "byte " << c.byte;
  }
}

TEST(Cp437Test, EveryShownByteIsFoundAgainFromItsGlyph) {
  for (int b = 1; b <= 254; ++b) {
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(static_cast<uint8_t>(b))), b) << "byte " << b;
  }
}

TEST(Cp437Test, TypedCharactersWithoutAByteAreRefused) {
  EXPECT_EQ(UnicodeToCp437(U'\u00A0'), 255);  // no-break space, which byte 255 stood for
  for (char32_t u : {U'\u20AC', U'\u65E5', U'\U0001F600', U'\u0080', U'\u009B', U'\uFFFD'}) {
    EXPECT_EQ(UnicodeToCp437(u), -1) << static_cast<uint32_t>(u);
  }
}

}  // namespace
