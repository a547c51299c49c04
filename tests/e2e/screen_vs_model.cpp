// The cell-by-cell comparison of the emulated screen with the model.
#include "screen_vs_model.h"

#include <sstream>

#include "cp437.h"

namespace e2e {

namespace {

std::string Utf8(char32_t c) {
  std::string s;
  AppendUtf8(s, c);
  return s;
}

}  // namespace

// Walks the model's cells from (1, 1) and lets each cell leave the checks as soon as the rest no
// longer apply to it: after a wrong glyph, after a blank, or after the monochrome checks. The
// cursor is compared once at the end.
std::vector<std::string> Differences(const EmulatedScreen& screen, const ModelDump& model,
                                     Colours colours, std::size_t limit, Black black) {
  std::vector<std::string> out;
  auto report = [&](int x, int y, const std::string& what) {
    if (out.size() < limit) {
      out.push_back("(" + std::to_string(x) + ", " + std::to_string(y) + "): " + what);
    }
  };
  // Checked first so that the loops read only cells the terminal has. A larger terminal passes,
  // and its extra cells are not compared.
  if (screen.cols() < model.cols || screen.rows() < model.rows) {
    out.push_back("the terminal is smaller than the model");
    return out;
  }
  for (int y = 1; y <= model.rows; ++y) {
    for (int x = 1; x <= model.cols; ++x) {
      const ModelCell& m = model.at(x, y);
      const char32_t want = titscr::Cp437ToUnicode(m.ch);
      const char32_t got = screen.Glyph(x, y);
      if (got != want) {
        report(x, y,
               "byte " + std::to_string(m.ch) + " should show " + Utf8(want) + " but shows " +
                   Utf8(got));
        continue;
      }
      // The low four bits of the attribute are the colour and bit 7 is blink: 140 gives colour 12,
      // blinking.
      const int colour = m.attr & 15;
      // Without colours the blue ones are underlined; nothing else is, and no blank.
      const bool underline = colours == Colours::Monochrome && (colour & 7) == 1 && want != U' ';
      // Runs before blanks are skipped, because a stray underline would be visible on a blank too.
      if (screen.Underline(x, y) != underline)
        report(x, y, underline ? "is not underlined" : "is underlined");
      if (want == U' ') continue;
      const bool blink = m.attr & 128;
      if (screen.Blink(x, y) != blink) report(x, y, blink ? "does not blink" : "blinks");
      if (colours == Colours::Monochrome) {
        // Only brightness shows, as bold, in the terminal's own colours.
        const bool bright = colour & 8;
        // Colour 9 has bit 3 set and 1 in its low three bits, so it must be both bold and
        // underlined.
        if (screen.Bold(x, y) != bright) report(x, y, bright ? "is not bold" : "is bold");
        if (screen.Foreground(x, y) != -1 || screen.Background(x, y) != -1)
          report(x, y, "has a colour on a terminal without colours");
        continue;
      }
      const int fg = screen.Foreground(x, y, colours == Colours::EightAndBold);
      if (fg != colour) {
        report(x, y, "colour " + std::to_string(colour) + " shows as " + std::to_string(fg));
      }
      const int background = screen.Background(x, y);
      const bool default_black = black == Black::DarkDefault || screen.ToldBackground();
      // Black itself passes in either mode; -1, the terminal's default background, passes only
      // where that default counts as black.
      if (background != 0 && !(default_black && background == -1)) {
        report(x, y, "background " + std::to_string(background) + ", not black");
      }
    }
  }
  if (screen.CursorX() != model.cursor_x || screen.CursorY() != model.cursor_y) {
    std::ostringstream s;
    s << "cursor at (" << screen.CursorX() << ", " << screen.CursorY() << "), model at ("
      << model.cursor_x << ", " << model.cursor_y << ")";
    out.push_back(s.str());
  }
  return out;
}

}  // namespace e2e
