// Questions, the one-text editor, and the helpers they share.
#include "prompts.h"

#include <algorithm>

#include "dos.h"
#include "the_console.h"

namespace titscr {

void ClearKeys(char a) {
  while (a == 0 || KeyPressed()) a = ReadKey();
}

void NumQues(std::string_view prompt, std::string_view msg, const Numset& choices, int16_t& num) {
  for (;;) {
    Write(prompt);
    int16_t n = 0;
    if (ReadLnNumber(n)) {
      num = n;
      if (n >= 0 && n <= 255 && choices[n]) return;
    }
    WriteLn(msg);
  }
}

void AnsQues(std::string_view prompt, std::string_view msg, const Charset& choices, char& ch) {
  for (;;) {
    Write(prompt);
    ch = UpCase(ReadLnChar());
    if (In(choices, ch)) return;
    WriteLn(msg);
  }
}

void EraseChar(int x, int y, int lth) {
  GotoXY(x, y);
  Write(' ', lth);
}

namespace {

// The cursor of the editor: a column and a row, and the text position under it.
struct EditCursor {
  int y0;  // the field's first row
  int tx, ty;
  int Pos() const { return (ty - y0) * kScreenCols + tx; }
  void Place(int q) {
    tx = (q - 1) % kScreenCols + 1;
    ty = y0 + (q - 1) / kScreenCols;
  }
  void Left() {
    if (--tx < 1) {
      tx = kScreenCols;
      if (ty != y0) --ty;
    }
  }
  void Right() {
    if (++tx > kScreenCols) {
      tx = 1;
      ++ty;
    }
  }
};

// Scrolls the screen so that a field of `len` cells from (x, y) fits above the last row's end, and
// returns the field's row: a field that ran off the bottom would scroll while it is drawn and
// leave the cursor off its text.
int MakeRoom(int x, int y, int len) {
  const int rows = (x - 1 + len) / kScreenCols + 1;
  const int over = y + rows - 1 - ScreenRows();
  if (over <= 0) return y;
  GotoXY(1, ScreenRows());
  for (int i = 0; i < over; ++i) WriteLn();
  return std::max(1, y - over);
}

}  // namespace

void Edit(int x, int y, int len, std::string& z) {
  constexpr std::size_t kMaxText = 255;
  y = MakeRoom(x, y, len);
  EditCursor c{y, x, y};
  const auto ulen = static_cast<std::size_t>(std::max(len, 0));
  do {
    if (z.size() > ulen) z.resize(ulen);
    const int end = static_cast<int>(z.size()) + 1;
    if (c.Pos() > len) {
      c.Place(len);
    } else if (c.Pos() > end) {
      c.Place(end);
    }
    EraseChar(x, y, len);
    GotoXY(x, y);
    Write(z);
    GotoXY(c.tx, c.ty);

    ch = ReadKey();
    const auto del_at = [&](int p) {
      if (p >= 1 && p <= static_cast<int>(z.size())) z.erase(static_cast<std::size_t>(p - 1), 1);
    };
    switch (static_cast<unsigned char>(ch)) {
      case 0:
        ch = ReadKey();
        switch (ch) {
          case scan::Home:
            c.tx = x;
            c.ty = y;
            break;
          case scan::Left:
            c.Left();
            break;
          case scan::Right:
            c.Right();
            break;
          case scan::End:
            c.Place(static_cast<int>(z.size()) + 1);
            break;
          case scan::Del:
            del_at(c.Pos());
            break;
          default:
            break;
        }
        break;
      case 8:
        c.Left();
        del_at(c.Pos());
        break;
      case 13:
        break;
      default: {
        const auto at = std::min(static_cast<std::size_t>(c.Pos() - 1), z.size());
        z.insert(at, 1, ch);
        if (z.size() > kMaxText) z.resize(kMaxText);
        c.Right();
      }
    }
  } while (ch != 13);
  if (z.size() > ulen) z.resize(ulen);
}

}  // namespace titscr
