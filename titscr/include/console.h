// The console, keyboard, clock and chance services: the screen model that every write acts on, the
// key queue that every read takes from, line input with echo, delays and random numbers.
//
// Positions are 1-based (column, row). Characters are single code page 437 bytes held in `char`.
//
// Failure: the screen and keyboard operations do not fail (a position off the screen is ignored,
// a typed line that is no number gives false). A program that cannot go on calls Halt, which
// unwinds to Run: the terminal is given back and the message written as one line.
#pragma once

#include <bitset>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "halt.h"
#include "keys.h"
#include "result.h"
#include "screen_codes.h"

namespace titscr {

constexpr int CO80 = 3;
constexpr int Font8x8 = 256;

// Sets of allowed answers for the prompts.
using Charset = std::bitset<256>;
using Numset = std::bitset<256>;

// The set of the given characters.
Charset Chars(std::string_view members);
// The set of the numbers lo..hi.
Numset Nums(int lo, int hi);
inline bool In(const Charset& s, char c) {
  return s[static_cast<unsigned char>(c)];
}

// The toolkit's shared key variable: the last key or answer the toolkit itself read.
extern char ch;

// --- Screen ---

// Sets 80x25 (3) or 80x43/50 (259); clears the screen and resets the colour.
void TextMode(int mode);
// Blanks the screen; cursor to (1, 1).
void ClrScr();
// Moves the cursor; a position off the screen is ignored.
void GotoXY(int x, int y);
int WhereX();
int WhereY();
// Rows of the current text mode (25, 43 or 50).
int ScreenRows();
// 0-15, plus Blink.
void TextColor(int color);

// Writes at the cursor in the current colour, right-aligned in `width` columns when wider than the
// value. Past column 80 output wraps; a wrap or line end below the last row scrolls.
void Write(std::string_view s, int width = 0);
void Write(const char* s, int width = 0);
void Write(const std::string& s, int width = 0);
void Write(char c, int width = 0);
void Write(int n, int width = 0);
void Write(long long n, int width = 0);
// A real with `decimals` places, rounded half away from zero.
void Write(double r, int width, int decimals);
// Writes the glyph of the byte `c` at the cursor in the current colour and steps on as Write does;
// the bytes that would act on the screen (ActsOnScreen) show their symbols too.
void WriteGlyph(char c);
// Ends the line: column 1 of the next row, scrolling below the last.
void WriteLn();
template <class... A>
void WriteLn(const A&... a) {
  Write(a...);
  WriteLn();
}

// --- Keyboard ---

// True while a keystroke is waiting; consumes nothing.
bool KeyPressed();
// Waits for one keystroke and consumes it; an extended key gives 0, then its scan code.
char ReadKey();
// Throws away every key waiting, those typed but not read from the terminal yet included,
// without showing the screen: what is drawn next goes out in the same update.
void DiscardKeys();
// Shows the screen and waits up to `ms` for a key without polling, counted from when the terminal
// shows it (at once but on a slow line); true when a key is waiting.
bool WaitForKey(int ms);

// Line input with echo: Backspace removes the last character, Escape all, other control keys are
// ignored; at most 126 characters; Enter ends the line and the cursor goes to the next row.
std::string ReadLine();
// Reads a whole number as a keyboard ReadLn does: blanks and empty lines are skipped, the number
// ends at the next blank, the rest of the line is dropped. False when the reply is not a whole
// number that fits 16 bits; `n` is then unchanged.
bool ReadLnNumber(int16_t& n);
// The first character of a typed line (13 for an empty line); the rest is dropped.
char ReadLnChar();
// A whole typed line, cut to `capacity` characters.
std::string ReadLnString(std::size_t capacity = 255);

// --- Clock and chance ---

// Shows the screen and waits, from when the terminal shows it; keys typed meanwhile are kept.
void Delay(int ms);
// Shows the screen and, while it cannot be seen because the window is too small for it (the
// notice asking for a larger window stands instead), waits until it can; returns at once
// otherwise. Keys typed meanwhile are kept. For what must not go on unwatched.
void WaitUntilSeen();
// 0..n-1, uniformly; 0 when n < 1.
int Random(int n);
// 0..n-1 from a stream of its own, for draws that only decorate (colours, the screen saver): how
// many of them a run makes never changes the draws of Random.
int DecorRandom(int n);
// Seeds both streams from the clock, or from TITSCR_SEED when it is set and not empty; halts with
// kBadSeedExit when that is no whole number of 64 bits.
void Randomize();
// Whether TITSCR_SEED can seed the random numbers (it is unset, empty or a good seed), else why
// not in one line. A program checks it before it starts, so that a run asked to repeat never runs
// on the clock instead.
Outcome CheckSeed();
// The exit code for a seed refused: the same as for a command line not understood.
constexpr int kBadSeedExit = 2;
// Seeds both streams from `seed`, as Randomize does from TITSCR_SEED, so that a run can be
// repeated.
void RandomizeFrom(uint64_t seed);
// The seed the streams were given last.
uint64_t RandomSeed();

// --- Running a program ---

// Where Run shows the screen: in a window when asked, or by itself when standard input is no
// terminal and a display is there (a start from the desktop's menu); else on the terminal.
enum class Display { Automatic, Window };
// The exit code for a window asked of a build without one: as for a command line not understood.
constexpr int kNoWindowExit = 2;

// Runs `program` on the real terminal (or in a window, see Display) and gives the terminal back
// on every way out. Returns the exit code: 0 after a normal end, 1 when the program could not
// run, 2 when a window is asked of a build without one, 128 + signal after a break, a hang-up
// (closing the window too) or a termination request.
int Run(const std::function<void()>& program, Display display = Display::Automatic);

// Leaves `text` (lines in UTF-8, LF between them) to be written on standard error once the
// terminal is given back at the program's end, after its last screen; the latest call wins.
void SayAtEnd(std::string text);

// Called once the terminal is restored when the program is being ended by a break (Ctrl-C), a
// hang-up, the end of input or a termination request; the program keeps what must not be lost
// and returns a line for standard error saying so (empty: nothing to say).
void OnAbandon(std::function<std::string()> handler);

}  // namespace titscr
