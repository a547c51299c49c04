// The renderer: diffs the screen model against the cells it last put on the terminal and writes
// the difference with the terminal's own control strings.
#include "render.h"

#include <algorithm>
#include <utility>

#include "console.h"
#include "cp437.h"

namespace titscr {
namespace {

// ANSI colour numbers of the PC colours 0-7: the PC order swaps blue with red and cyan with brown.
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The UTF-8 bytes of each cell byte's glyph.
const std::array<std::string, 256>& Glyphs() {
  static const auto table = [] {
    std::array<std::string, 256> t;
    for (int b = 0; b < 256; ++b) AppendUtf8(t[b], Cp437ToUnicode(static_cast<uint8_t>(b)));
    return t;
  }();
  return table;
}

}  // namespace

Renderer::Renderer(TermCaps caps) : caps_(std::move(caps)) {
  Unknown();
}

void Renderer::Unknown() {
  for (auto& row : shown_) row.fill(Cell{' ', kUnknown});
  pen_known_ = false;
  cursor_known_ = false;
  pending_wrap_ = false;
}

uint8_t Renderer::Look(uint8_t attr) const {
  if (caps_.palette != Palette::None) return attr & 0x8F;
  // Without colours only brightness (bold) and blink show, and the blue colours are underlined
  // as on the PC's monochrome display, so that blue text stays apart from the rest.
  const bool blue = (attr & 7) == Blue;
  return (attr & 0x88) | (blue && !Mark().empty() ? 1 : 0);
}

const std::string& Renderer::Mark() const {
  return caps_.smul.empty() ? caps_.rev : caps_.smul;
}

bool Renderer::Marked(uint8_t look) const {
  return caps_.palette == Palette::None && (look & 1);
}

void Renderer::PenFor(const Cell& c, std::string& out) {
  if (!Blank(c)) {
    SetPen(c.attr, out);
  } else if (!pen_known_ || Marked(pen_)) {
    // A blank shows no colour but would show the mark: a blue one is written without it.
    SetPen(Marked(Look(c.attr)) ? static_cast<uint8_t>(c.attr & ~7) : c.attr, out);
  }
}

bool Renderer::Blank(const Cell& c) const {
  return Cp437ToUnicode(c.ch) == U' ';
}

uint8_t Renderer::Sticky(uint8_t look) const {
  return look & (caps_.palette == Palette::Sixteen ? 0x80 : 0x88);
}

bool Renderer::ErasesBlack() const {
  return caps_.bce || caps_.palette == Palette::None || dark_default_;
}

bool Renderer::Same(const Cell& model, const Cell& shown) const {
  if (shown.attr == kUnknown) return false;
  // A blank looks the same in every colour: the background is always black.
  if (Blank(model)) return Blank(shown);
  return model.ch == shown.ch && Look(model.attr) == Look(shown.attr);
}

void Renderer::PlainPen(std::string& out) {
  out += caps_.sgr0;
  pen_known_ = false;
}

void Renderer::Bell(std::string& out) {
  out += caps_.bel;
}

void Renderer::Notice(std::string_view text, std::string& out) {
  Clear(out);
  int y = 1;
  for (std::size_t from = 0; from <= text.size() && y <= lines_; ++y) {
    const std::size_t end = std::min(text.find('\n', from), text.size());
    const std::string_view line = text.substr(from, end - from);
    const int width = std::min({static_cast<int>(line.size()), cols_, Screen::kCols});
    if (width > 0) MoveTo(1, y, out);
    for (int x = 1; x <= width; ++x)
      Put(Cell{static_cast<uint8_t>(line[static_cast<std::size_t>(x - 1)]), LightGray}, x, y, out);
    from = end + 1;
  }
}

void Renderer::Farewell(const Screen& s, std::string& out) {
  if (caps_.smcup.empty()) return;
  int first = 0, last = 0;
  std::array<int, Screen::kMaxRows + 1> width{};
  for (int y = 1; y <= s.rows(); ++y) {
    for (int x = 1; x <= Screen::kCols; ++x)
      if (!Blank(s.at(x, y))) width[y] = x;
    if (width[y] > 0 && first == 0) first = y;
    if (width[y] > 0) last = y;
  }
  if (first == 0) return;
  pen_known_ = false;
  for (int y = first; y <= last; ++y) {
    for (int x = 1; x <= width[y]; ++x) {
      PenFor(s.at(x, y), out);
      out += Glyphs()[s.at(x, y).ch];
    }
    if (pen_known_) PlainPen(out);
    // A full row has taken the cursor to the next one already where the terminal wraps at once.
    if (width[y] < cols_ || !caps_.am || caps_.xenl) out += "\r\n";
  }
  cursor_known_ = false;
}

void Renderer::Reenter(std::string& out) {
  out += caps_.smcup;
  Unknown();
}

void Renderer::SetPen(uint8_t attr, std::string& out) {
  const uint8_t want = Look(attr);
  if (pen_known_ && pen_ == want) return;
  const bool colours = caps_.palette != Palette::None;
  const bool want_bold = caps_.palette != Palette::Sixteen && (want & 8);
  const bool want_blink = want & 128;
  const bool had_bold = pen_known_ && caps_.palette != Palette::Sixteen && (pen_ & 8);
  const bool had_blink = pen_known_ && (pen_ & 128);
  const bool want_mark = Marked(want);
  const bool had_mark = pen_known_ && Marked(pen_);
  // Bold, blink and the mark can only be turned off by resetting the whole pen.
  const bool reset = !pen_known_ || (had_bold && !want_bold) || (had_blink && !want_blink) ||
                     (had_mark && !want_mark);
  if (reset) {
    out += caps_.sgr0;
    if (colours && !dark_default_) out += Expand(caps_.setab, 0);
  }
  if (want_bold && (reset || !had_bold)) out += caps_.bold;
  if (want_blink && (reset || !had_blink)) out += caps_.blink;
  if (want_mark && (reset || !had_mark)) out += Mark();
  // The colour number the terminal gets for a look.
  auto ansi = [&](uint8_t look) {
    return kAnsiOfPc[look & 7] + (caps_.palette == Palette::Sixteen ? look & 8 : 0);
  };
  if (colours && (reset || ansi(pen_) != ansi(want))) out += Expand(caps_.setaf, ansi(want));
  pen_ = want;
  pen_known_ = true;
}

std::string Renderer::Motion(int x, int y) const {
  if (cursor_known_ && !pending_wrap_ && cx_ == x && cy_ == y) return {};
  std::string best = Expand(caps_.cup, y - 1, x - 1);
  auto consider = [&](std::string m) {
    if (!m.empty() && m.size() < best.size()) best = std::move(m);
  };
  // Moves up or down within a column; never a line feed, which may scroll or turn into CR LF.
  auto vertical = [&](int from, int to, bool& ok) -> std::string {
    ok = true;
    if (from == to) return {};
    if (to == from - 1 && !caps_.cuu1.empty()) return caps_.cuu1;
    std::string m = to < from ? Expand(caps_.cuu, from - to) : Expand(caps_.cud, to - from);
    const std::string v = Expand(caps_.vpa, to - 1);
    if (m.empty() || (!v.empty() && v.size() < m.size())) m = v;
    ok = !m.empty();
    return m;
  };
  if (!cursor_known_) return best;
  bool ok = false;
  if (x == 1 && !caps_.cr.empty()) {
    std::string m = caps_.cr + vertical(cy_, y, ok);
    if (ok) consider(m);
  }
  if (!pending_wrap_ && y == cy_) {
    if (x == cx_ - 1) consider(caps_.cub1);
    consider(x > cx_ ? Expand(caps_.cuf, x - cx_) : Expand(caps_.cub, cx_ - x));
    consider(Expand(caps_.hpa, x - 1));
  }
  if (!pending_wrap_ && x == cx_) {
    std::string m = vertical(cy_, y, ok);
    if (ok) consider(m);
  }
  return best;
}

void Renderer::MoveTo(int x, int y, std::string& out) {
  out += Motion(x, y);
  cx_ = x;
  cy_ = y;
  cursor_known_ = true;
  pending_wrap_ = false;
}

void Renderer::Put(const Cell& c, int x, int y, std::string& out) {
  const bool last_cell = x == cols_ && y == lines_;
  // Where writing the terminal's last cell would scroll it, auto-margins go off for that cell.
  const bool guard = last_cell && caps_.am && !caps_.xenl;
  if (guard && (caps_.rmam.empty() || caps_.smam.empty())) {
    shown_[y - 1][x - 1] = c;  // cannot be written without scrolling; left as it is
    return;
  }
  if (guard) out += caps_.rmam;
  out += Glyphs()[c.ch];
  if (guard) out += caps_.smam;
  shown_[y - 1][x - 1] = Cell{c.ch, pen_known_ ? pen_ : Look(c.attr)};
  if (x < cols_) {
    cx_ = x + 1;
  } else if (guard) {
    cursor_known_ = false;
  } else if (caps_.am && caps_.xenl) {
    pending_wrap_ = true;  // the cursor stays in the last column until the next character
  } else if (caps_.am) {
    cx_ = 1;
    ++cy_;
  }
}

bool Renderer::Overwrite(const Screen& s, int x, int y, std::size_t budget, std::string& out) {
  if (!cursor_known_ || pending_wrap_ || cy_ != y || cx_ >= x || !pen_known_) return false;
  std::size_t cost = 0;
  for (int k = cx_; k < x; ++k) {
    const Cell& c = s.at(k, y);
    if (Blank(c) ? Marked(pen_) : Look(c.attr) != pen_) return false;
    cost += Glyphs()[c.ch].size();
    if (cost >= budget) return false;
  }
  for (int k = cx_; k < x; ++k) Put(s.at(k, y), k, y, out);
  return true;
}

void Renderer::Clear(std::string& out) {
  SetPen(LightGray, out);
  out += caps_.clear;
  cursor_known_ = !caps_.clear.empty();
  cx_ = cy_ = 1;
  pending_wrap_ = false;
  // A clear fills with black only where the terminal erases with the pen's background or its
  // own is black enough; elsewhere every cell is written, blanks included.
  const Cell cleared =
      ErasesBlack() && !caps_.clear.empty() ? Cell{' ', Look(LightGray)} : Cell{' ', kUnknown};
  for (auto& row : shown_) row.fill(cleared);
}

void Renderer::Scroll(int rows, int by, std::string& out) {
  if (by <= 0 || by >= rows) return;  // nothing to keep: the rows are written anew
  const bool whole_terminal = rows == lines_;
  if ((!whole_terminal && caps_.csr.empty()) || (caps_.indn.empty() && caps_.ind.empty())) return;
  // The rows scrolled in take the pen's background, and on some terminals the mark too.
  if (!pen_known_ || Marked(pen_)) SetPen(LightGray, out);
  if (!whole_terminal) {
    out += Expand(caps_.csr, 0, rows - 1);
    cursor_known_ = false;  // setting the region may home the cursor
  }
  MoveTo(1, rows, out);
  if (!caps_.indn.empty()) {
    out += Expand(caps_.indn, by);
  } else {
    for (int k = 0; k < by; ++k) out += caps_.ind;
  }
  if (!whole_terminal) {
    out += Expand(caps_.csr, 0, lines_ - 1);
    cursor_known_ = false;
  }
  std::move(shown_.begin() + by, shown_.begin() + rows, shown_.begin());
  for (int y = rows - by; y < rows; ++y)
    shown_[y].fill(ErasesBlack() ? Cell{' ', pen_} : Cell{' ', kUnknown});
}

bool Renderer::PaintRow(const Screen& s, int y, uint8_t sticky, std::size_t limit,
                        std::string& out) {
  const auto& shown = shown_[y - 1];
  const bool can_erase = ErasesBlack() && !caps_.el.empty();
  for (int x = 1; x <= Screen::kCols; ++x) {
    const Cell& c = s.at(x, y);
    if (Same(c, shown[x - 1])) continue;
    if (!Blank(c) && Sticky(Look(c.attr)) != sticky) continue;  // another pass paints it
    if (out.size() >= limit) return false;
    if (can_erase) {
      // The rest of the row blank: one erase instead of the blanks, when that is shorter.
      int last = x;
      bool rest_blank = true;
      for (int k = x; k <= Screen::kCols && rest_blank; ++k) {
        rest_blank = Blank(s.at(k, y));
        if (rest_blank && !Same(s.at(k, y), shown[k - 1])) last = k;
      }
      // Erasing past column 80 of a wider terminal clears cells nobody else draws on.
      if (rest_blank && caps_.el.size() < static_cast<std::size_t>(last - x + 1)) {
        MoveTo(x, y, out);
        // The erased cells take the pen's background, and on some terminals the mark too.
        if (!pen_known_ || Marked(pen_)) SetPen(LightGray, out);
        out += caps_.el;
        for (int k = x; k <= Screen::kCols; ++k) shown_[y - 1][k - 1] = Cell{' ', pen_};
        return true;
      }
    }
    // Writing the unchanged cells between again may be cheaper than moving over them.
    const std::size_t move = Motion(x, y).size();
    if (move == 0 || !Overwrite(s, x, y, move, out)) MoveTo(x, y, out);
    PenFor(c, out);
    Put(c, x, y, out);
  }
  return true;
}

bool Renderer::Frame(const Screen& s, bool whole, std::string& out, std::size_t budget) {
  const std::size_t limit =
      budget >= std::string::npos - out.size() ? std::string::npos : out.size() + budget;
  if (!whole) Scroll(s.rows(), s.scrolled(), out);
  if (!whole && ErasesBlack() && !caps_.clear.empty()) {
    // A screen that was mostly blanked costs less cleared and written anew than erased cell by
    // cell (the model's own clear screen, over a line that had not shown all of the last one).
    int erase = 0, stand = 0;
    for (int y = 1; y <= s.rows(); ++y)
      for (int x = 1; x <= Screen::kCols; ++x) {
        const Cell& c = s.at(x, y);
        if (!Blank(c)) {
          ++stand;
        } else if (!Same(c, shown_[y - 1][x - 1])) {
          ++erase;
        }
      }
    whole = erase > stand + Screen::kCols;
  }
  if (whole) Clear(out);
  // Bold and blink go off only with a reset of the whole pen, so the cells that need them are
  // painted in passes of their own: a few cursor moves cost less than a reset between every
  // bright and dark word. The passes start with the pen as it is and add attributes before
  // they take any away.
  bool needed[4] = {};
  const auto index = [](uint8_t sticky) { return (sticky >> 3 & 1) | (sticky >> 6 & 2); };
  for (int y = 1; y <= s.rows(); ++y)
    for (int x = 1; x <= Screen::kCols; ++x) {
      const Cell& c = s.at(x, y);
      if (!Blank(c) && !Same(c, shown_[y - 1][x - 1])) needed[index(Sticky(Look(c.attr)))] = true;
    }
  uint8_t sticky = pen_known_ ? Sticky(pen_) : 0;
  for (;;) {
    needed[index(sticky)] = false;
    for (int y = 1; y <= s.rows(); ++y)
      if (!PaintRow(s, y, sticky, limit, out)) return false;
    // The next pass: one that only adds to the pen's attributes, else the one with fewest.
    int next = -1;
    constexpr uint8_t kOrder[4] = {0x00, 0x08, 0x80, 0x88};
    for (uint8_t m : kOrder)
      if (needed[index(m)] && (m & sticky) == sticky) {
        next = m;
        break;
      }
    for (uint8_t m : kOrder)
      if (next < 0 && needed[index(m)]) next = m;
    if (next < 0) break;
    sticky = static_cast<uint8_t>(next);
  }
  MoveTo(s.x(), s.y(), out);
  return true;
}

}  // namespace titscr
