// The title screen: a blinking dotted frame and texts in colours that change until a key is
// pressed; it also seeds the random numbers for the whole run.
#include "title.h"

#include <string>

#include "console.h"
#include "credits.h"
#include "prompts.h"
#include "the_console.h"

namespace titscr {
namespace {

// How long the texts stay in one set of colours: about four redraws a second.
constexpr int kRedrawMs = 250;
// The notes' room: from column 15 to the one before the frame's.
constexpr std::size_t kNoteChars = 64;

// What SetTitleNotes was given; empty: the toolkit's contact lines.
std::array<std::string, 4>& Notes() {
  static std::array<std::string, 4> notes;
  return notes;
}

void DrawFrame() {
  TextColor(Red + Blink);
  for (int j = 1; j <= 25; j += 2) {
    GotoXY(1, j);
    Write('*');
    GotoXY(kScreenCols, j);
    Write('*');  // at row 25 this fills the bottom-right cell, and the screen scrolls
  }
  for (int j = 1; j < kScreenCols; j += 2) {
    GotoXY(j, 1);
    Write('*');
    GotoXY(j, 25);
    Write('*');
  }
}

void DrawTexts(std::string_view np, std::string_view athr, double v) {
  PickColor();
  GotoXY(kScreenCols / 2 - static_cast<int>(np.size()) / 2, 3);
  Write(np);
  PickColor();
  GotoXY(26, 7);
  Write(credits::kCredit);
  if (!athr.empty()) {
    PickColor();
    GotoXY(kScreenCols / 2 - (static_cast<int>(athr.size()) + 11) / 2, 5);
    Write(credits::kLeadIn);
    Write(athr);
  }
  PickColor();
  GotoXY(35, 10);
  Write("Version ");
  Write(v, 3, 1);
  PickColor();
  const int rows[4] = {13, 15, 16, 17};
  const bool noted = !Notes()[0].empty();
  for (int k = 0; k < 4; ++k) {
    GotoXY(15, rows[k]);
    Write(noted ? std::string_view(Notes()[k]) : std::string_view(credits::kContact[k]));
  }
  TextColor(White);
  GotoXY(50, 23);
  Write("Press any key to continue");
}

}  // namespace

void SetTitleNotes(const std::array<std::string, 4>& lines) {
  for (std::size_t k = 0; k < lines.size(); ++k) Notes()[k] = lines[k].substr(0, kNoteChars);
}

void PickColor() {
  TextColor(DecorRandom(15) + 1);
}

void PrintScreen(std::string_view np, std::string_view athr, double v, bool astm, bool& evm) {
  Randomize();
  TextMode(CO80);
  DrawFrame();
  bool done = false;
  while (!done) {
    DrawTexts(np, athr, v);
    done = WaitForKey(kRedrawMs);
  }
  ClearKeys(ch);
  ClrScr();
  if (astm)
    AnsQues("Do you want the screen in 43 or 50 line mode?  ", "Answer Y or N please!", Chars("NY"),
            ch);
  evm = astm && ch == 'Y';
  if (evm) TextMode(CO80 + Font8x8);
}

}  // namespace titscr
