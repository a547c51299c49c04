// The screen saver: an opening that ignores keys, then one random digit a second on a blank screen
// until a key is pressed.
#include "saver.h"

#include "console.h"
#include "credits.h"
#include "prompts.h"
#include "the_console.h"
#include "title.h"

namespace titscr {

void ScreenSaver() {
  ClrScr();
  for (int i = 0; i < 11; ++i) {
    PickColor();
    GotoXY(34, 8);
    Write("SCREEN SAVER");
    PickColor();
    GotoXY(22, 13);
    Write(credits::kSaverCredit);
    TextColor(White);
    GotoXY(29, 18);
    Write("Press any key to return");
    Delay(500);
  }
  ClearKeys(ch);
  ClrScr();
  do {
    PickColor();
    const int i = DecorRandom(kScreenCols) + 1;
    const int j = DecorRandom(25) + 1;
    GotoXY(i, j);
    Write(DecorRandom(10));
    WaitForKey(1000);  // a key ends the digit's second at once
    // A digit in the bottom-right cell scrolls the screen up, so clearing the whole screen,
    // rather than blanking the one cell, keeps a single digit in view.
    ClrScr();
  } while (!KeyPressed());
  ClearKeys(ch);
  TextColor(White);
}

}  // namespace titscr
