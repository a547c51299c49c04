// A small program for the end-to-end tests, run on the real terminal: it writes every colour,
// blinking text and every byte of the character set, fills the bottom-right cell so that the
// screen scrolls, then shows the code of each key it reads until Escape.
//
// TITSCR_PROBE_DUMP names a file that receives the screen model before each wait for a key, so
// that a test can compare the terminal with the model cell for cell. TITSCR_PROBE_IDLE holds a
// number of milliseconds to spend polling KeyPressed before the keys are read.
// TITSCR_PROBE_BLOCKS set: only a wall of full blocks, three rows of twenty in cyan at the top
// left, and under it every other colour as a full block (row 5) and as an upper half block
// (row 7), colour c in column 2c-1, until a key.
#include <chrono>
#include <cstdlib>
#include <string>

#include "model_dump.h"
#include "the_console.h"
#include "titscr.h"

namespace {

using namespace titscr;

// Writes the model to the dump file, when one is asked for.
void DumpModel() {
  static int serial = 0;
  const char* path = std::getenv("TITSCR_PROBE_DUMP");
  if (!path || !*path) return;
  const Screen& s = TheConsole().screen;
  e2e::ModelDump d;
  d.serial = ++serial;
  d.cursor_x = s.x();
  d.cursor_y = s.y();
  d.rows = s.rows();
  for (int y = 1; y <= d.rows; ++y) {
    for (int x = 1; x <= d.cols; ++x) d.cells.push_back({s.at(x, y).ch, s.at(x, y).attr});
  }
  e2e::WriteModelDump(d, path);
}

// Every colour 1-15 and the two blinking ones the programs use.
void WriteColours() {
  for (int c = 1; c <= 15; ++c) {
    TextColor(c);
    Write("Colour ");
    Write(c, 2);
    Write(' ');
  }
  for (int c : {Red + Blink, Yellow + Blink}) {
    TextColor(c);
    Write("Blink ");
    Write(c);
    Write(' ');
  }
}

// A box of line drawing and full blocks, and the arrow.
void WriteBox() {
  const char rows[3][6] = {{'\xDA', '\xC4', '\xC4', '\xBF', ' ', '\x1A'},
                           {'\xB3', '\xDB', '\xDB', '\xB3', ' ', ' '},
                           {'\xC0', '\xC4', '\xC4', '\xD9', ' ', ' '}};
  TextColor(White);
  for (int r = 0; r < 3; ++r) {
    GotoXY(1, 6 + r);
    Write(std::string_view(rows[r], 6));
  }
}

// All 256 bytes, 64 to a row, in changing colours, as glyphs.
void WriteCharacterTable() {
  for (int b = 0; b < 256; ++b) {
    if (b % 64 == 0) {
      TextColor(LightGray);
      GotoXY(1, 10 + b / 64);
      Write(b, 3);
      Write(' ');
    }
    TextColor(1 + b % 15);
    WriteGlyph(static_cast<char>(b));
  }
}

// Polls KeyPressed for `ms` milliseconds, or until a key is waiting.
void Idle(int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end && !KeyPressed()) {
  }
}

// Three rows of twenty cyan full blocks at the top left, on a cleared screen, and the other
// colours under them: a full block shows a colour as a background, a half block as a foreground.
void WriteBlocks() {
  ClrScr();
  TextColor(Cyan);
  for (int y = 1; y <= 3; ++y) {
    GotoXY(1, y);
    Write(std::string(20, '\xDB'));
  }
  for (int c = 1; c <= 15; ++c) {
    if (c == Cyan) continue;
    TextColor(c);
    GotoXY(2 * c - 1, 5);
    WriteGlyph('\xDB');
    GotoXY(2 * c - 1, 7);
    WriteGlyph('\xDF');
  }
  GotoXY(1, 9);
}

void Probe() {
  TextMode(CO80);
  if (const char* blocks = std::getenv("TITSCR_PROBE_BLOCKS"); blocks && *blocks) {
    WriteBlocks();
    while (ReadKey() != 27) {
    }
    return;
  }
  TextColor(LightGray);
  WriteLn("Probe: this row scrolls away.");
  WriteColours();
  WriteBox();
  WriteCharacterTable();
  TextColor(LightCyan);
  GotoXY(1, 25);
  Write("Bottom row before the scroll.");
  GotoXY(80, 25);
  Write('#');  // the bottom-right cell scrolls the screen at once

  if (const char* idle = std::getenv("TITSCR_PROBE_IDLE")) Idle(std::atoi(idle));

  TextColor(Yellow);
  Write("Keys: ");
  for (;;) {
    DumpModel();
    const auto k = static_cast<unsigned char>(ReadKey());
    Write(static_cast<int>(k));
    Write(' ');
    if (k == 27) return;
  }
}

}  // namespace

int main() {
  return titscr::Run(Probe);
}
