// The code page 437 glyph set: each byte from the first font that has its character, stand-ins
// where none has it, the missing ones named; and the fonts the system ships cover every byte.
#include "pcfont.h"

#include <gtest/gtest.h>

namespace titscr {
namespace {

// An 8x16 font whose glyph g has every row equal to `rows[g]`, claiming `points[g]`.
PsfFont Font(const std::vector<std::pair<char32_t, uint8_t>>& glyphs) {
  PsfFont f;
  f.width = 8;
  f.height = 16;
  f.row_bytes = 1;
  f.count = static_cast<int>(glyphs.size());
  for (std::size_t g = 0; g < glyphs.size(); ++g) {
    f.bitmaps.insert(f.bitmaps.end(), 16, glyphs[g].second);
    f.index.emplace(glyphs[g].first, static_cast<int>(g));
  }
  return f;
}

// Every code point of the set but those in `except`, each with the glyph rows 0xFF.
std::vector<std::pair<char32_t, uint8_t>> AllBut(const std::vector<char32_t>& except) {
  std::vector<std::pair<char32_t, uint8_t>> out;
  for (int b = 0; b < 256; ++b) {
    const char32_t c = PcFontCodePoint(static_cast<uint8_t>(b));
    if (std::find(except.begin(), except.end(), c) == except.end()) out.push_back({c, 0xFF});
  }
  return out;
}

TEST(PcFont, TheFirstFontWinsAndOthersFillItsGaps) {
  // The first lacks "é" (130) and both pointers (16, 17); the second has "é" and the pointers'
  // stand-ins only, and a different 'A'.
  const PsfFont first = Font(AllBut({U'\u00E9', U'\u25BA', U'\u25C4'}));
  const PsfFont second = Font({{U'\u00E9', 0x3C}, {U'\u25B6', 0x18}, {U'\u25C0', 0x24}, {'A', 0}});
  const Result<PcFont> built = BuildPcFont({&first, &second});
  ASSERT_TRUE(built) << built.why();
  const PcFont& pc = *built;
  EXPECT_EQ(pc.rows['A'][5], 0xFF);
  EXPECT_EQ(pc.rows[130][5], 0x3C);
  EXPECT_EQ(pc.rows[16][0], 0x18);
  EXPECT_EQ(pc.rows[17][15], 0x24);
}

TEST(PcFont, CharactersNoFontHasAreNamed) {
  const PsfFont only = Font(AllBut({U'\u263A', U'\u00E9'}));
  const Result<PcFont> built = BuildPcFont({&only});
  EXPECT_FALSE(built);
  EXPECT_NE(built.why().find("1 (U+263A)"), std::string::npos) << built.why();
  EXPECT_NE(built.why().find("130 (U+00E9)"), std::string::npos) << built.why();
}

TEST(PcFont, TheShippedFontsCoverEveryByte) {
  const Result<PcFont> loaded = LoadPcFont();
  ASSERT_TRUE(loaded) << loaded.why();
  const PcFont& pc = *loaded;
  // A few glyphs whose shape is known: the full block, a blank space, the middle of a line.
  for (int y = 0; y < PcFont::kHeight; ++y) {
    EXPECT_EQ(pc.rows[0xDB][static_cast<std::size_t>(y)], 0xFF) << y;
    EXPECT_EQ(pc.rows[' '][static_cast<std::size_t>(y)], 0) << y;
    EXPECT_EQ(pc.rows[0][static_cast<std::size_t>(y)], 0) << y;
  }
  int lit = 0;
  for (uint8_t r : pc.rows[0xC4]) lit += r == 0xFF;
  EXPECT_EQ(lit, 1) << "the horizontal line is one full row";
}

}  // namespace
}  // namespace titscr
