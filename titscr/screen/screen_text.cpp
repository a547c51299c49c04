// The screen's text for the clipboard and the last words.
#include "screen_text.h"

#include "cp437.h"

namespace titscr {

std::string ScreenText(const Screen& s) {
  std::string out;
  std::size_t kept = 0;  // the text up to the last row that is not blank
  for (int y = 1; y <= s.rows(); ++y) {
    int width = 0;
    for (int x = 1; x <= Screen::kCols; ++x)
      if (Cp437ToUnicode(s.at(x, y).ch) != U' ') width = x;
    for (int x = 1; x <= width; ++x) AppendUtf8(out, Cp437ToUnicode(s.at(x, y).ch));
    if (width > 0) kept = out.size();
    out += '\n';
  }
  out.resize(kept);
  return out;
}

}  // namespace titscr
