// A terminal emulator (libvterm) that the end-to-end tests feed with everything a program writes,
// and what it shows read back as the toolkit thinks of a screen: glyphs as Unicode, colours as PC
// colour numbers, blink, bold, the cursor and the alternate screen.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermScreen;
struct VTermState;

namespace e2e {

// What a terminal shows after the bytes it was sent. Positions are 1-based (column, row).
class EmulatedScreen {
 public:
  EmulatedScreen(int cols, int rows);
  ~EmulatedScreen();
  EmulatedScreen(const EmulatedScreen&) = delete;
  EmulatedScreen& operator=(const EmulatedScreen&) = delete;

  // Runs bytes the program wrote through the emulator.
  void Feed(std::string_view bytes);
  // Changes the emulator's size, as a window being resized.
  void Resize(int cols, int rows);
  // Where the emulator's answers to the program's queries go (the program's input).
  void OnReply(std::function<void(std::string_view)> reply) { reply_ = std::move(reply); }
  // Whether a query for the default background colour is answered, as most emulators do: black,
  // or with `light` white, as on a light theme; the device status and attribute queries are
  // always answered.
  void AnswerBackground(bool yes, bool light = false) {
    answer_background_ = yes;
    light_background_ = light;
  }
  // Whether the program has been told that the default background is black, so that it may
  // stand for black.
  bool ToldBackground() const { return told_background_; }

  // How often each cell was sent (a glyph written to it, or erased) since the last reset; a
  // scroll moves cells without sending them.
  int Sends(int x, int y) const;
  void ResetSends();

  int cols() const { return cols_; }
  int rows() const { return rows_; }

  // The character shown in a cell; an empty cell is a blank. A blank on a colour other than black
  // shows as a full block of that colour, as the toolkit draws one, with no background of its own,
  // and so does a reversed blank in the terminal's own colours.
  char32_t Glyph(int x, int y) const;
  // The foreground as a PC colour 0-15, or -1 for the terminal's default colour. With
  // `bold_is_bright`, bold lifts colours 0-7 to 8-15, as on a terminal with eight colours.
  int Foreground(int x, int y, bool bold_is_bright = false) const;
  // The background as a PC colour 0-15, or -1 for the terminal's default colour.
  int Background(int x, int y) const;
  // A cell's colour as the terminal was told it: its default, an entry of the 256-colour table
  // (`index`; the first sixteen in libvterm's own palette), or a direct colour (index -1).
  struct Shade {
    bool is_default = true;
    int index = -1;
    int r = 0, g = 0, b = 0;
  };
  Shade ShadeOf(int x, int y, bool background = false) const;
  bool Blink(int x, int y) const;
  bool Bold(int x, int y) const;
  bool Underline(int x, int y) const;
  bool Reverse(int x, int y) const;

  int CursorX() const;
  int CursorY() const;
  bool CursorVisible() const { return cursor_visible_; }
  bool AltScreen() const { return alt_screen_; }
  // Whether text written now would come out in the terminal's default colours, without blink,
  // bold, underline or reverse: what a program leaves behind when it gives the terminal back.
  bool PenIsPlain() const;

  // Row y as UTF-8, trailing blanks cut.
  std::string Row(int y) const;
  // The `n` cells from (x, y) as ASCII, a glyph outside it as "?", blanks kept.
  std::string Ascii(int x, int y, int n) const;
  // Every row, padded to the width, run together: a line the terminal wrapped reads whole.
  std::string Joined() const;
  // Whether any row holds `utf8`.
  bool Contains(std::string_view utf8) const;
  // Every row, numbered, and the cursor: for a failure message.
  std::string Dump() const;

 private:
  friend struct EmulatorCallbacks;

  // Whether cell (x, y) is a blank on a colour other than black, or reversed in the terminal's own
  // colours: a full block of that colour (`colour`, a PC colour, -1 for the terminal's own).
  bool SolidBlock(int x, int y, int* colour = nullptr) const;

  VTerm* vt_;
  VTermScreen* screen_;
  VTermState* state_;
  int cols_, rows_;
  bool cursor_visible_ = true;
  bool alt_screen_ = false;
  std::function<void(std::string_view)> reply_;
  bool answer_background_ = true;
  bool light_background_ = false;
  bool told_background_ = false;
  std::size_t query_seen_ = 0;  // how much of a background query the last bytes began
  std::vector<int> sends_;
};

// A PC colour for an ANSI colour index 0-15 (ANSI 4 blue is PC 1, ANSI 3 yellow is PC 6 brown...).
int AnsiToPc(int ansi);

// Appends a code point to a UTF-8 string.
void AppendUtf8(std::string& out, char32_t c);

}  // namespace e2e
