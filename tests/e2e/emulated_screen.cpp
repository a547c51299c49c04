// The libvterm emulator behind EmulatedScreen and the mapping of its colours back to PC colours.
#include "emulated_screen.h"

#include <vterm.h>

#include <algorithm>
#include <climits>

namespace e2e {

namespace {

// The PC colour of each ANSI index: the PC order swaps blue with red and cyan with brown.
constexpr int kAnsiToPc[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

// Turns a 1-based (column, row) into libvterm's 0-based (row, column): (80, 25) becomes {24, 79}.
VTermPos Pos(int x, int y) {
  return VTermPos{y - 1, x - 1};
}

}  // namespace

// The -1 that AnsiIndex gives for a default colour falls outside the table and so passes through
// as -1.
int AnsiToPc(int ansi) {
  return ansi >= 0 && ansi < 16 ? kAnsiToPc[ansi] : -1;
}

// The first byte carries the sequence's length and the top bits, each further byte six more bits:
// U+2588 becomes E2 96 88.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The C callbacks libvterm calls, routed to the EmulatedScreen they belong to.
struct EmulatorCallbacks {
  // Follows the cursor's visibility and the switch to and from the alternate screen.
  static int SetTermProp(VTermProp prop, VTermValue* val, void* user) {
    // `user` is the `this` pointer the constructor registered with the callbacks.
    auto* self = static_cast<EmulatedScreen*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) self->cursor_visible_ = val->boolean;
    if (prop == VTERM_PROP_ALTSCREEN) self->alt_screen_ = val->boolean;
    return 1;
  }
  static int Damage(VTermRect rect, void* user) {
    auto* self = static_cast<EmulatedScreen*>(user);
    // The rectangle is 0-based with its ends exclusive, and is clipped so that the index stays
    // inside sends_. On 80 columns, row 1 and column 2 count at index 82, which Sends(3, 2) reads.
    for (int row = std::max(rect.start_row, 0); row < std::min(rect.end_row, self->rows_); ++row)
      for (int col = std::max(rect.start_col, 0); col < std::min(rect.end_col, self->cols_); ++col)
        ++self->sends_[static_cast<std::size_t>(row * self->cols_ + col)];
    return 1;
  }
  // Returning 1 tells libvterm the move is dealt with; otherwise it would report the destination
  // as damage and a scroll would count as sending.
  static int MoveRect(VTermRect, VTermRect, void*) { return 1; }
  // The query for the default background ("11;?"), which libvterm leaves unanswered; Feed
  // answers it (libvterm sees a query cut across two writes in pieces).
  static int Osc(const char* command, size_t len, void*) {
    return std::string_view(command, len).starts_with("11;") ? 1 : 0;
  }
  // Passes the emulator's answers (to cursor or device queries) on to the program.
  static void Output(const char* s, size_t len, void* user) {
    auto* self = static_cast<EmulatedScreen*>(user);
    // reply_ is empty until OnReply is called, and calling an empty std::function would throw.
    if (self->reply_) self->reply_(std::string_view(s, len));
  }
};

namespace {

// Filled by position, so the order must match libvterm's struct. It has static storage because
// libvterm keeps the pointer. Cursor moves need no callback, as CursorX and CursorY ask the state
// directly.
const VTermScreenCallbacks kScreenCallbacks = {
    &EmulatorCallbacks::Damage,
    &EmulatorCallbacks::MoveRect,
    nullptr,
    &EmulatorCallbacks::SetTermProp,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

const VTermParserCallbacks kFallbacks = {
    nullptr, nullptr, nullptr, nullptr, &EmulatorCallbacks::Osc, nullptr, nullptr,
};

// The PC colours' own values, 0xRRGGBB.
constexpr uint32_t kPcRgb[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                 0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// The ANSI index 0-15 a colour stands for: a palette entry's own, that of the PC colour nearest
// to any other (the 256-colour table's, direct colour); -1 for a default colour.
int AnsiIndex(const VTermScreen* screen, VTermColor c) {
  // Must come first: a default colour also carries a colour value and would otherwise be matched
  // to a PC colour.
  if (VTERM_COLOR_IS_DEFAULT_FG(&c) || VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
  if (VTERM_COLOR_IS_INDEXED(&c) && c.indexed.idx < 16) return c.indexed.idx;
  // Overwrites the colour in place, which is why `c` is taken by value.
  vterm_screen_convert_color_to_rgb(screen, &c);
  int best = -1;
  long best_distance = LONG_MAX;
  for (int pc = 0; pc < 16; ++pc) {
    const long dr = c.rgb.red - static_cast<long>(kPcRgb[pc] >> 16),
               dg = c.rgb.green - static_cast<long>(kPcRgb[pc] >> 8 & 0xFF),
               db = c.rgb.blue - static_cast<long>(kPcRgb[pc] & 0xFF);
    const long distance = dr * dr + dg * dg + db * db;
    // The table only swaps pairs, so it is its own inverse and here turns a PC number into an ANSI
    // index: 0x0000AA is PC 1, giving ANSI 4, which AnsiToPc turns back into 1. On a tie the lower
    // PC number stays.
    if (distance < best_distance) best = kAnsiToPc[pc], best_distance = distance;
  }
  return best;
}

}  // namespace

EmulatedScreen::EmulatedScreen(int cols, int rows)
    : vt_(vterm_new(rows, cols)),
      cols_(cols),
      rows_(rows),
      sends_(static_cast<std::size_t>(cols * rows)) {
  vterm_set_utf8(vt_, 1);
  // libvterm holds `this` from here on, so the object must stay at its address; the deleted copy
  // operations keep it there.
  vterm_output_set_callback(vt_, &EmulatorCallbacks::Output, this);
  screen_ = vterm_obtain_screen(vt_);
  state_ = vterm_obtain_state(vt_);
  vterm_screen_set_callbacks(screen_, &kScreenCallbacks, this);
  vterm_screen_set_unrecognised_fallbacks(screen_, &kFallbacks, this);
  // Reports each cell as it changes; merged damage would hide repeated writes to a cell from the
  // counts.
  vterm_screen_set_damage_merge(screen_, VTERM_DAMAGE_CELL);
  // Without this libvterm refuses the switch to the alternate screen, and alt_screen_ would stay
  // false.
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
  ResetSends();  // the reset's own erase is no sending
}

EmulatedScreen::~EmulatedScreen() {
  // Frees the screen and the state too, as both belong to vt_.
  vterm_free(vt_);
}

void EmulatedScreen::Feed(std::string_view bytes) {
  // The background query: "ESC ] 11 ; ?" and BEL or ST, followed across writes; answered in
  // order with libvterm's own answers, once the bytes before it have gone in.
  constexpr std::string_view kQuery = "\x1b]11;?";
  std::size_t from = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char b = bytes[i];
    bool done = false;
    if (query_seen_ < kQuery.size()) {
      query_seen_ = b == kQuery[query_seen_] ? query_seen_ + 1 : b == '\x1b' ? 1 : 0;
    } else if (query_seen_ == kQuery.size()) {
      done = b == '\x07';
      query_seen_ = b == '\x1b' ? kQuery.size() + 1 : 0;
    } else {
      done = b == '\\';
      query_seen_ = b == '\x1b' ? 1 : 0;
    }
    if (done) {
      query_seen_ = 0;
      vterm_input_write(vt_, bytes.data() + from, i + 1 - from);
      from = i + 1;
      if (answer_background_ && light_background_) {
        if (reply_) reply_("\x1b]11;rgb:ffff/ffff/ffff\x1b\\");
      } else if (answer_background_) {
        if (reply_) reply_("\x1b]11;rgb:0000/0000/0000\x1b\\");
        told_background_ = true;
      }
    }
  }
  vterm_input_write(vt_, bytes.data() + from, bytes.size() - from);
}

void EmulatedScreen::Resize(int cols, int rows) {
  cols_ = cols;
  rows_ = rows;
  // The counts and sizes must change before vterm_set_size, which can call Damage at once; that
  // indexes sends_ by the new width.
  sends_.assign(static_cast<std::size_t>(cols * rows), 0);
  vterm_set_size(vt_, rows, cols);
  ResetSends();  // what the emulator redraws for the new size was not sent
}

int EmulatedScreen::Sends(int x, int y) const {
  if (x < 1 || x > cols_ || y < 1 || y > rows_) return 0;
  return sends_[static_cast<std::size_t>((y - 1) * cols_ + x - 1)];
}

void EmulatedScreen::ResetSends() {
  std::fill(sends_.begin(), sends_.end(), 0);
}

bool EmulatedScreen::SolidBlock(int x, int y, int* colour) const {
  VTermScreenCell cell;
  if (!vterm_screen_get_cell(screen_, Pos(x, y), &cell)) return false;
  if (cell.chars[0] != 0 && cell.chars[0] != ' ') return false;
  // Reversed, in the terminal's own colours: a block of its foreground.
  if (cell.attrs.reverse) {
    const bool plain = AnsiIndex(screen_, cell.fg) < 0 && AnsiIndex(screen_, cell.bg) < 0;
    if (plain && colour) *colour = -1;
    return plain;
  }
  const int pc = AnsiToPc(AnsiIndex(screen_, cell.bg));
  if (pc <= 0) return false;  // the default background, or black
  if (colour) *colour = pc;
  return true;
}

char32_t EmulatedScreen::Glyph(int x, int y) const {
  VTermScreenCell cell;
  if (!vterm_screen_get_cell(screen_, Pos(x, y), &cell)) return U' ';
  if (SolidBlock(x, y)) return U'\u2588';
  return cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
}

int EmulatedScreen::Foreground(int x, int y, bool bold_is_bright) const {
  VTermScreenCell cell;
  if (!vterm_screen_get_cell(screen_, Pos(x, y), &cell)) return -1;
  if (int colour = 0; SolidBlock(x, y, &colour)) return colour;
  int ansi = AnsiIndex(screen_, cell.fg);
  if (bold_is_bright && cell.attrs.bold && ansi >= 0 && ansi < 8) ansi += 8;
  return AnsiToPc(ansi);
}

int EmulatedScreen::Background(int x, int y) const {
  VTermScreenCell cell;
  if (!vterm_screen_get_cell(screen_, Pos(x, y), &cell)) return -1;
  // A full block shows no background of its own: black, or the default on a terminal without
  // colours.
  if (int colour = 0; SolidBlock(x, y, &colour)) return colour < 0 ? -1 : 0;
  return AnsiToPc(AnsiIndex(screen_, cell.bg));
}

EmulatedScreen::Shade EmulatedScreen::ShadeOf(int x, int y, bool background) const {
  VTermScreenCell cell;
  Shade out;
  // A position off the screen gives the same result as a default colour.
  if (!vterm_screen_get_cell(screen_, Pos(x, y), &cell)) return out;
  VTermColor c = background ? cell.bg : cell.fg;
  if (VTERM_COLOR_IS_DEFAULT_FG(&c) || VTERM_COLOR_IS_DEFAULT_BG(&c)) return out;
  out.is_default = false;
  // Read before the conversion below, which overwrites the index with the RGB values.
  if (VTERM_COLOR_IS_INDEXED(&c)) out.index = c.indexed.idx;
  vterm_screen_convert_color_to_rgb(screen_, &c);
  out.r = c.rgb.red;
  out.g = c.rgb.green;
  out.b = c.rgb.blue;
  return out;
}

bool EmulatedScreen::Blink(int x, int y) const {
  VTermScreenCell cell;
  // The cell is filled only when the call succeeds, so its attributes are read after that test.
  return vterm_screen_get_cell(screen_, Pos(x, y), &cell) && cell.attrs.blink;
}

bool EmulatedScreen::Bold(int x, int y) const {
  VTermScreenCell cell;
  return vterm_screen_get_cell(screen_, Pos(x, y), &cell) && cell.attrs.bold;
}

bool EmulatedScreen::Underline(int x, int y) const {
  VTermScreenCell cell;
  // Underline is a style number rather than a flag; any style but 0 counts.
  return vterm_screen_get_cell(screen_, Pos(x, y), &cell) && cell.attrs.underline;
}

bool EmulatedScreen::Reverse(int x, int y) const {
  VTermScreenCell cell;
  // Foreground and Background do not look at this flag, so they do not swap the colours of a
  // reversed cell.
  return vterm_screen_get_cell(screen_, Pos(x, y), &cell) && cell.attrs.reverse;
}

int EmulatedScreen::CursorX() const {
  VTermPos p;
  vterm_state_get_cursorpos(state_, &p);
  return p.col + 1;
}

int EmulatedScreen::CursorY() const {
  VTermPos p;
  vterm_state_get_cursorpos(state_, &p);
  return p.row + 1;
}

// Asks the state for the pen used by the next write; the cells already on the screen play no part.
bool EmulatedScreen::PenIsPlain() const {
  VTermValue fg, bg, blink, bold, underline, reverse;
  vterm_state_get_penattr(state_, VTERM_ATTR_FOREGROUND, &fg);
  vterm_state_get_penattr(state_, VTERM_ATTR_BACKGROUND, &bg);
  vterm_state_get_penattr(state_, VTERM_ATTR_BLINK, &blink);
  vterm_state_get_penattr(state_, VTERM_ATTR_BOLD, &bold);
  vterm_state_get_penattr(state_, VTERM_ATTR_UNDERLINE, &underline);
  vterm_state_get_penattr(state_, VTERM_ATTR_REVERSE, &reverse);
  return VTERM_COLOR_IS_DEFAULT_FG(&fg.color) && VTERM_COLOR_IS_DEFAULT_BG(&bg.color) &&
         !blink.boolean && !bold.boolean && underline.number == 0 && !reverse.boolean;
}

std::string EmulatedScreen::Row(int y) const {
  std::string out;
  for (int x = 1; x <= cols_; ++x) {
    const char32_t g = Glyph(x, y);
    if (g != static_cast<char32_t>(-1)) AppendUtf8(out, g);  // the right half of a wide glyph
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string EmulatedScreen::Ascii(int x, int y, int n) const {
  std::string out;
  for (int k = 0; k < n; ++k) {
    const char32_t c = Glyph(x + k, y);
    out += c < 128 ? static_cast<char>(c) : '?';
  }
  return out;
}

std::string EmulatedScreen::Joined() const {
  std::string all;
  for (int y = 1; y <= rows_; ++y) {
    std::string row = Row(y);
    // Puts back the blanks Row cut, so that words on either side of a row's end do not run
    // together.
    row.resize(static_cast<std::size_t>(cols_), ' ');
    all += row;
  }
  return all;
}

// Searches row by row, so text wrapped onto a second row is not found; Joined serves for that.
bool EmulatedScreen::Contains(std::string_view utf8) const {
  for (int y = 1; y <= rows_; ++y) {
    if (Row(y).find(utf8) != std::string::npos) return true;
  }
  return false;
}

std::string EmulatedScreen::Dump() const {
  std::string out;
  for (int y = 1; y <= rows_; ++y) {
    out += (y < 10 ? " " : "") + std::to_string(y) + "|" + Row(y) + "\n";
  }
  out += "cursor (" + std::to_string(CursorX()) + ", " + std::to_string(CursorY()) + ") ";
  out += cursor_visible_ ? "visible" : "hidden";
  return out + (alt_screen_ ? ", alternate screen\n" : "\n");
}

}  // namespace e2e
