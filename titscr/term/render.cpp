// The renderer: diffs the screen model against the cells it last put on the terminal and writes
// the difference with the terminal's own control strings.
#include "render.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <optional>
#include <utility>
#include <vector>

#include "cp437.h"
#include "screen_codes.h"

namespace titscr {
namespace {

// ANSI colour numbers of the PC colours 0-7: the PC order swaps blue with red and cyan with brown.
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The PC colours' own values, 0xRRGGBB.
constexpr uint32_t kPcRgb[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                 0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
// The nearest entries of the standard 256-colour table: the cube's levels 0, 95, 175 and 255 for
// the PC's 0, 85, 170 and 255, and the grey ramp's 88 and 168 for the two greys, which the cube
// would miss by 10 and 5.
constexpr int kCubeOfPc[16] = {16,  19, 34, 37, 124, 127, 130, 248,
                               240, 63, 83, 87, 203, 207, 227, 231};

// The direct-colour control string for a foreground (38) or background (48) of value `rgb`.
std::string DirectColour(int which, uint32_t rgb) {
  return "\x1b[" + std::to_string(which) + ";2;" + std::to_string(rgb >> 16) + ";" +
         std::to_string(rgb >> 8 & 0xFF) + ";" + std::to_string(rgb & 0xFF) + "m";
}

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
  NameColours();
  Unknown();
}

bool Renderer::TakeShades(Shades shades) {
  if (caps_.palette != Palette::EightAndBold) return false;
  caps_ = caps_.Taking(shades);
  NameColours();
  Unknown();
  return true;
}

void Renderer::NameColours() {
  const Shades shades = caps_.palette == Palette::Sixteen ? caps_.shades : Shades::Terminal;
  for (int pc = 0; pc < 16; ++pc) {
    const int bright = caps_.palette == Palette::Sixteen ? pc & 8 : 0;
    foreground_[pc] = shades == Shades::Direct ? DirectColour(38, kPcRgb[pc])
                      : shades == Shades::Cube ? Expand(caps_.setaf, kCubeOfPc[pc])
                                               : Expand(caps_.setaf, kAnsiOfPc[pc & 7] + bright);
    background_[pc] = shades == Shades::Direct ? DirectColour(48, kPcRgb[pc])
                      : shades == Shades::Cube ? Expand(caps_.setab, kCubeOfPc[pc])
                                               : Expand(caps_.setab, kAnsiOfPc[pc & 7] + bright);
  }
  black_ = shades == Shades::Direct ? DirectColour(48, 0)
           : shades == Shades::Cube ? Expand(caps_.setab, kCubeOfPc[0])
                                    : Expand(caps_.setab, 0);
}

void Renderer::Unknown() {
  for (auto& row : shown_) row.fill(Cell{' ', kUnknown});
  pen_known_ = false;
  cursor_known_ = false;
  pending_wrap_ = false;
}

bool Renderer::SetDarkDefault(bool dark) {
  const bool was_dark = dark_default_;
  dark_default_ = dark;
  pen_known_ = false;
  if (!was_dark || dark) return false;
  Unknown();
  return true;
}

uint8_t Renderer::Look(uint8_t attr) const {
  if (caps_.palette != Palette::None) return attr & 0x8F;
  // Without colours only brightness (bold) and blink show, and the blue colours are underlined
  // as on the PC's monochrome display, so that blue text stays apart from the rest.
  const bool blue = (attr & 7) == Blue;
  return (attr & 0x88) | (blue && !Mark().empty() ? 1 : 0);
}

bool Renderer::Solid(const Cell& c) const {
  constexpr uint8_t kFullBlock = 219;
  // A black one looks like a blank either way: kept a glyph, so that it reads back as a block.
  if (c.ch != kFullBlock || (c.attr & 128) || (c.attr & 15) == 0) return false;
  // Without colours a reversed blank, in the plain colour only (not bold, not marked).
  if (caps_.palette == Palette::None)
    return !caps_.rev.empty() && (c.attr & 8) == 0 && !Marked(Look(c.attr));
  // Eight colours show the bright ones by bold, which a background cannot take.
  const bool settable = caps_.palette == Palette::Sixteen || (c.attr & 8) == 0;
  return settable && !background_[c.attr & 15].empty();
}

const std::string& Renderer::Mark() const {
  return caps_.smul.empty() ? caps_.rev : caps_.smul;
}

const std::string& Renderer::Foreground(uint8_t look) const {
  return foreground_[look & 15];
}

bool Renderer::Marked(uint8_t look) const {
  return caps_.palette == Palette::None && (look & 1);
}

void Renderer::PenFor(const Cell& c, std::string& out) {
  if (!Blank(c)) {
    SetLook(LookOf(c), out);
  } else if (!pen_known_ || PenShowsOnBlanks()) {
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

void Renderer::Leave(std::string& out) {
  PlainPen(out);
  if (caps_.smcup.empty()) return;  // the last screen stays, as on a console
  out += caps_.clear;
  Unknown();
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
  PlainPen(out);
  for (int y = first; y <= last; ++y) {
    for (int x = 1; x <= width[y]; ++x) out += Glyphs()[s.at(x, y).ch];
    // A full row has taken the cursor to the next one already where the terminal wraps at once.
    if (width[y] < cols_ || !caps_.am || caps_.xenl) out += "\r\n";
  }
  cursor_known_ = false;
}

void Renderer::Reenter(std::string& out) {
  out += caps_.smcup;
  Unknown();
}

void Renderer::SetLook(uint8_t want, std::string& out) {
  if (pen_known_ && pen_ == want) return;
  const bool colours = caps_.palette != Palette::None;
  const bool want_bold = caps_.palette != Palette::Sixteen && (want & 8);
  const bool want_blink = want & 128;
  const bool had_bold = pen_known_ && caps_.palette != Palette::Sixteen && (pen_ & 8);
  const bool had_blink = pen_known_ && (pen_ & 128);
  const bool want_mark = Marked(want);
  const bool had_mark = pen_known_ && Marked(pen_);
  const bool want_solid = want & kSolid;
  const bool had_solid = pen_known_ && (pen_ & kSolid);
  // Bold, blink and the mark can only be turned off by resetting the whole pen, and so can a
  // solid block's background where black is the terminal's default, or its reverse.
  const bool reset = !pen_known_ || (had_bold && !want_bold) || (had_blink && !want_blink) ||
                     (had_mark && !want_mark) ||
                     (had_solid && !want_solid && (dark_default_ || !colours));
  if (reset) {
    out += caps_.sgr0;
    if (colours && !dark_default_) out += black_;
  } else if (had_solid && !want_solid) {
    out += black_;
  }
  if (want_bold && (reset || !had_bold)) out += caps_.bold;
  if (want_blink && (reset || !had_blink)) out += caps_.blink;
  if (want_mark && (reset || !had_mark)) out += Mark();
  if (colours && (reset || Foreground(pen_) != Foreground(want))) out += Foreground(want);
  if (want_solid && !colours && (reset || !had_solid)) out += caps_.rev;
  if (want_solid && colours && (reset || !had_solid || Background(pen_) != Background(want)))
    out += Background(want);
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
  out += pen_known_ && (pen_ & kSolid) && Solid(c) ? " " : Glyphs()[c.ch];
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
    if (Blank(c) ? PenShowsOnBlanks() : LookOf(c) != pen_) return false;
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
  if (!pen_known_ || PenShowsOnBlanks()) SetPen(LightGray, out);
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

bool Renderer::PaintRow(const Screen& s, int y, uint8_t sticky, int colour, std::size_t limit,
                        std::string& out, int from, int to, const int8_t* blank_owners) {
  const auto& shown = shown_[y - 1];
  const bool can_erase = ErasesBlack() && !caps_.el.empty();
  for (int x = from; x <= to; ++x) {
    const Cell& c = s.at(x, y);
    if (Same(c, shown[x - 1])) continue;
    // Another pass paints it.
    if (!Blank(c) &&
        (Sticky(Look(c.attr)) != sticky || (colour >= 0 && (Look(c.attr) & 15) != colour)))
      continue;
    if (Blank(c) && blank_owners && blank_owners[x - 1] != colour) continue;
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
        if (!pen_known_ || PenShowsOnBlanks()) SetPen(LightGray, out);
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
  if (limit == std::string::npos && caps_.palette != Palette::None) {
    out += Cheapest(s);
    return true;
  }
  if (!PaintPasses(s, limit, out, false)) return false;
  MoveTo(s.x(), s.y(), out);
  return true;
}

std::string Renderer::Cheapest(const Screen& s) {
  // Colour by colour the cursor moves more and the pen changes less, which is often shorter
  // where a colour takes many bytes (the 256-colour table, direct colour); a frame of a few
  // stretches (a piece's step and its count) is cheapest in the order that keeps the pen
  // longest and the moves short. Each way is tried on a copy and the shortest kept.
  std::optional<Renderer> best;
  std::string best_bytes;
  const auto keep = [&](Renderer& tried, std::string& bytes) {
    tried.MoveTo(s.x(), s.y(), bytes);
    if (best && bytes.size() >= best_bytes.size()) return;
    best = std::move(tried);
    best_bytes = std::move(bytes);
  };
  for (const bool by_colour : {false, true}) {
    Renderer tried = *this;
    std::string bytes;
    tried.PaintPasses(s, std::string::npos, bytes, by_colour);
    keep(tried, bytes);
  }
  const std::vector<Run> runs = ChangedRuns(s);
  std::vector<std::size_t> order(runs.size());
  std::iota(order.begin(), order.end(), 0);
  if (runs.size() >= 2) {
    do {
      Renderer tried = *this;
      std::string bytes;
      for (const std::size_t i : order)
        tried.PaintRow(s, runs[i].y, 0, -1, std::string::npos, bytes, runs[i].from, runs[i].to);
      keep(tried, bytes);
    } while (std::next_permutation(order.begin(), order.end()));
  }
  *this = std::move(*best);
  return best_bytes;
}

std::vector<Renderer::Run> Renderer::ChangedRuns(const Screen& s) const {
  std::vector<Run> runs;
  for (int y = 1; y <= s.rows(); ++y)
    for (int x = 1; x <= Screen::kCols; ++x) {
      const Cell& c = s.at(x, y);
      if (Same(c, shown_[y - 1][x - 1])) continue;
      // Cells with bold or blink need the passes; too many stretches, too many orders.
      if ((!Blank(c) && Sticky(Look(c.attr)) != 0) || runs.size() > kMostRuns) return {};
      if (!runs.empty() && runs.back().y == y && runs.back().to == x - 1) {
        runs.back().to = x;
      } else {
        runs.push_back({y, x, x});
      }
    }
  return runs.size() > kMostRuns ? std::vector<Run>{} : runs;
}

bool Renderer::PaintPasses(const Screen& s, std::size_t limit, std::string& out, bool by_colour) {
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
    // The colours of this pass in the order they first show, the pen's own first.
    std::vector<int> colours;
    if (by_colour) {
      bool seen[16] = {};
      for (int y = 1; y <= s.rows(); ++y)
        for (int x = 1; x <= Screen::kCols; ++x) {
          const Cell& c = s.at(x, y);
          const int colour = Look(c.attr) & 15;
          if (Blank(c) || Same(c, shown_[y - 1][x - 1]) || Sticky(Look(c.attr)) != sticky ||
              seen[colour])
            continue;
          seen[colour] = true;
          colours.push_back(colour);
        }
      const auto pen = std::find(colours.begin(), colours.end(), pen_known_ ? pen_ & 15 : -1);
      if (pen != colours.end()) std::rotate(colours.begin(), pen, pen + 1);
    }
    if (colours.empty()) colours.push_back(-1);
    // A blank goes with the colour to its left, so that ". . ." is painted in one go: that of
    // the nearest cell of this pass before it on its row, else the first colour.
    std::array<std::array<int8_t, Screen::kCols>, Screen::kMaxRows> owners{};
    for (int y = 1; y <= s.rows(); ++y) {
      int8_t owner = static_cast<int8_t>(colours.front());
      for (int x = 1; x <= Screen::kCols; ++x) {
        const Cell& c = s.at(x, y);
        if (!Blank(c) && !Same(c, shown_[y - 1][x - 1]) && Sticky(Look(c.attr)) == sticky)
          owner = static_cast<int8_t>(Look(c.attr) & 15);
        owners[y - 1][x - 1] = owner;
      }
    }
    for (const int colour : colours)
      for (int y = 1; y <= s.rows(); ++y)
        if (!PaintRow(s, y, sticky, colour, limit, out, 1, Screen::kCols,
                      by_colour ? owners[y - 1].data() : nullptr))
          return false;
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
  return true;
}

}  // namespace titscr
