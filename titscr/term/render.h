// Internal header, not installed.
// How the screen model reaches a terminal: the bytes that turn what the terminal shows into what
// the model holds. The renderer remembers every cell it has put on the terminal, its pen (colour,
// bold, blink) and its cursor, so that an update sends only the cells that differ, changes the
// pen only where it must, lets the terminal scroll when the model scrolled, and moves the cursor
// the cheapest way the terminal offers. A full block is a blank on its colour's background, which
// no font can leave a seam in.
//
// Failure: none; it only appends bytes. A capability the terminal lacks is done another way or
// left out, and writing the bytes is the backend's business.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "screen.h"
#include "termcaps.h"

namespace titscr {

class Renderer {
 public:
  // Knows nothing yet of what the terminal shows: the first frame should be a whole one.
  explicit Renderer(TermCaps caps = {});

  // The terminal's size in cells.
  void SetSize(int cols, int lines) {
    cols_ = cols;
    lines_ = lines;
  }
  // The terminal's own default background is dark: PC black is drawn as that default, so that
  // every erase and scroll fills in black, on terminals without background erase too. Learnt to
  // be light after all, what was erased in it shows light: every cell is then unknown, so that
  // the next frame writes them all (returns true).
  bool SetDarkDefault(bool dark);
  // The terminal's entry said eight colours, and the terminal said afterwards that it takes
  // sixteen in `shades` (see IdentityProbe): what it shows is then unknown, so that the next
  // frame writes every cell in them (returns true). Nothing on any other terminal.
  bool TakeShades(Shades shades);
  // Whether the terminal erases in the pen's background (so black erases cost no answer).
  bool ErasesInPen() const { return caps_.bce; }
  // Appends the bytes that make the terminal show `s`: with `whole`, from a cleared terminal;
  // else only what differs from what it shows now, scrolling it first as the model scrolled.
  // Stops before a cell once `budget` bytes are appended, so that a slow line gets the frame in
  // parts; returns whether the terminal shows all of `s` (the next call goes on from there).
  bool Frame(const Screen& s, bool whole, std::string& out, std::size_t budget = std::string::npos);
  // Appends the bytes that put the terminal's pen back to its plain state.
  void PlainPen(std::string& out);
  // Appends the bytes that leave the screen to the shell: the plain pen and, where the terminal
  // has an alternate screen, that screen cleared in the terminal's default colours. Where the
  // alternate screen is not honoured (GNU screen, whose altscreen is off unless set) our black
  // would otherwise stay on the normal screen above whatever follows.
  void Leave(std::string& out);
  // Appends the bytes that ring the terminal's bell.
  void Bell(std::string& out);
  // Appends the bytes that show `text` alone on the cleared terminal, from its top left corner, a
  // row for each line ("\n" between them) cut to its width and as many as fit, in place of the
  // model.
  void Notice(std::string_view text, std::string& out);
  // Appends the bytes that write the model's rows from the first to the last that holds text as
  // lines of text from the cursor on, in the terminal's own default colours so that they read
  // like any other output on its theme: the last screen of a program that has ended, on the
  // terminal's normal screen. Nothing where the terminal has no alternate screen, for the model
  // stands on it still.
  void Farewell(const Screen& s, std::string& out);
  // Appends the bytes that take the terminal again after it was given back to the shell (its
  // alternate screen, where it has one); what it shows is then unknown until a whole frame.
  void Reenter(std::string& out);

 private:
  static constexpr uint8_t kUnknown = 0xFF;  // no model colour has bits 4-6 set
  // A look's bit for a full block drawn as a blank on its colour: fonts draw the glyph a little
  // short of the cell in many terminals (st, qterminal, cool-retro-term), leaving seams between
  // rows of walls, which a cell's background never does.
  static constexpr uint8_t kSolid = 0x40;

  // Marks every cell, the pen and the cursor unknown.
  void Unknown();
  // Fills the control strings of the colours from the caps.
  void NameColours();
  // What of a colour the terminal can show.
  uint8_t Look(uint8_t attr) const;
  // Whether a cell is drawn solid (see kSolid): a full block, not blinking, in a colour the
  // terminal can set as a background, or without colours in the plain one, reversed.
  bool Solid(const Cell& c) const;
  // What of a cell the terminal can show: its colour's look, solid or not.
  uint8_t LookOf(const Cell& c) const { return Look(c.attr) | (Solid(c) ? kSolid : 0); }
  // What sets the blue colours apart on a terminal without colours (empty: nothing).
  const std::string& Mark() const;
  // The bytes that set the foreground to a look's colour, and the background to it.
  const std::string& Foreground(uint8_t look) const;
  const std::string& Background(uint8_t look) const { return background_[look & 15]; }
  // Whether a look is shown with that mark, which shows on a blank too.
  bool Marked(uint8_t look) const;
  // Sets the pen for writing cell `c`; a blank keeps any pen but a marked one.
  void PenFor(const Cell& c, std::string& out);
  // Whether a cell shows as an empty one.
  bool Blank(const Cell& c) const;
  // The attributes of a look that only a reset of the whole pen turns off (bold, blink).
  uint8_t Sticky(uint8_t look) const;
  // Whether erasing, clearing and scrolling leave black cells.
  bool ErasesBlack() const;
  // Whether the terminal shows a model cell already, as far as it can show the difference.
  bool Same(const Cell& model, const Cell& shown) const;
  // Clears the terminal, black where it erases with the pen's background.
  void Clear(std::string& out);
  // Scrolls the top `rows` rows up `by` rows, as the model scrolled.
  void Scroll(int rows, int by, std::string& out);
  // Writes every cell the terminal does not show yet, in passes by sticky attributes and, with
  // `by_colour`, by colour within those; false when it stopped at `limit` bytes.
  bool PaintPasses(const Screen& s, std::size_t limit, std::string& out, bool by_colour);
  // Writes the cells from column `from` to `to` of row y that the terminal does not show yet,
  // whose sticky attributes are `sticky` and whose colour is `colour` (-1: any); blanks in any
  // pass, or in that of the colour `blank_owners` gives them. False when it stopped at `limit`
  // bytes.
  bool PaintRow(const Screen& s, int y, uint8_t sticky, int colour, std::size_t limit,
                std::string& out, int from = 1, int to = Screen::kCols,
                const int8_t* blank_owners = nullptr);
  // A stretch of cells of one row that the terminal does not show yet.
  struct Run {
    int y, from, to;
  };
  // The most stretches whose every order is tried.
  static constexpr std::size_t kMostRuns = 5;
  // The stretches that differ from the model, when they are few and need neither bold nor
  // blink; else none.
  std::vector<Run> ChangedRuns(const Screen& s) const;
  // The fewest bytes among the ways tried that make the terminal show `s` and the cursor; the
  // renderer is left as that way leaves it.
  std::string Cheapest(const Screen& s);
  // Changes the pen to the look of `attr`, touching only what differs.
  void SetPen(uint8_t attr, std::string& out) { SetLook(Look(attr), out); }
  // Changes the pen to the look `want`, touching only what differs.
  void SetLook(uint8_t want, std::string& out);
  // Whether the pen would colour a blank: marked, or solid.
  bool PenShowsOnBlanks() const { return pen_known_ && (Marked(pen_) || (pen_ & kSolid)); }
  // The cheapest bytes that take the cursor to (x, y).
  std::string Motion(int x, int y) const;
  // Takes the cursor to (x, y).
  void MoveTo(int x, int y, std::string& out);
  // Moves along row y from the cursor to column x by writing the cells between again, when
  // they are shown already in the pen's colour and that is cheaper than `budget` bytes.
  bool Overwrite(const Screen& s, int x, int y, std::size_t budget, std::string& out);
  // Writes one cell at (x, y), where the cursor stands, without scrolling the terminal.
  void Put(const Cell& c, int x, int y, std::string& out);

  TermCaps caps_;
  std::array<std::string, 16> foreground_;  // by PC colour
  std::array<std::string, 16> background_;  // by PC colour, for solid blocks
  std::string black_;
  bool dark_default_ = false;
  int cols_ = Screen::kCols, lines_ = 25;
  std::array<std::array<Cell, Screen::kCols>, Screen::kMaxRows> shown_{};
  bool pen_known_ = false;
  uint8_t pen_ = 0;  // the pen's look, when known
  bool cursor_known_ = false;
  bool pending_wrap_ = false;  // the cursor waits in the last column for the next character
  int cx_ = 1, cy_ = 1;
};

}  // namespace titscr
