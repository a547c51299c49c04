// Internal header, not installed: the page behind the console. The screen model is drawn as the
// PC's text mode drew it, by the raster every device that draws pixels shares (raster.h), into
// the page's canvas, which the page scales by whole multiples; keys come from the page's key
// events and on-screen keys.
//
// The wait gives the browser its turn: the program's stack is unwound (Asyncify) until a key, the
// page's hang-up or the time comes, and the tab does nothing meanwhile. The blinking text and
// cursor alone wake it, and only while the page can be seen. Closing or reloading the tab is a
// hang-up: the page wakes the wait at once, and the program ends before the tab goes.
//
// Failure: the wait ends the program with a Halt on the hang-up, as the terminal's does.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "backend.h"
#include "page_layers.h"
#include "raster.h"
#include "screen.h"

namespace titscr {

class PageDevice final : public DeviceBackend {
 public:
  Outcome Open() override;
  void Close(const Screen* last) override;
  void Present(Screen& s) override;
  void Wait(int ms, Screen& s, std::deque<char>& keys) override;
  uint64_t Now() override;
  int MaxRows() override { return Screen::kMaxRows; }
  uint64_t ClockSeed() override;

 private:
  // Draws the changed cells of `s` (every cell when `whole`) and hands them to the canvas, and
  // the blinking cells' boxes and the cursor's scan lines to the page when they changed.
  void Draw(const Screen& s, bool whole);
  // The box (bx, by) bw x bh of `px`, `pitch` pixels a row, as the page's image data takes it.
  const uint8_t* Rgba(const uint32_t* px, int pitch, int bx, int by, int bw, int bh);
  // Takes the page's events into `keys`; may end the program.
  void Take(std::deque<char>& keys);

  Screen shown_;        // the model as last presented
  bool drawn_ = false;  // shown_ is on the canvas
  std::vector<uint32_t> canvas_;
  std::vector<uint8_t> rgba_;     // a box of a layer, as the page's image data takes it
  std::vector<BlinkBox> blinks_;  // the blinking cells' boxes the page has
  CursorLines cursor_;            // the cursor's scan lines the page has
  bool open_ = false;
};

}  // namespace titscr
