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
  // The phases of the blinking things at `now`.
  Phase PhaseAt(uint64_t now) const;
  // When the wait next wakes by itself for the blink after `now` (UINT64_MAX: it does not).
  uint64_t NextBlinkWake(uint64_t now) const;
  // Draws the changed cells of `s` (every cell when `whole`) and hands them to the canvas.
  void Draw(const Screen& s, bool whole);
  // Takes the page's events into `keys`; may end the program.
  void Take(std::deque<char>& keys);

  Screen shown_;        // the model as last presented
  bool drawn_ = false;  // shown_ is on the canvas
  Phase phase_;         // the phases the canvas was drawn in
  uint64_t epoch_ = 0;  // when the phases started
  std::vector<uint32_t> canvas_;
  std::vector<uint8_t> rgba_;  // the box a frame changed, as the page's image data takes it
  bool open_ = false;
};

}  // namespace titscr
