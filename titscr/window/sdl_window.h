// Internal header, not installed: the window behind the console. The screen model is drawn as
// the PC's text mode drew it (see raster.h) in a window of its own through SDL2, scaled by whole
// multiples; keys are read from the window. Closing the window is a hang-up; Ctrl-C a break; the
// ending signals end the program as they do on the terminal.
//
// The wait sleeps in poll on the display's connection and the signal handlers' pipe (sys), and
// reads the connection only when it has something: a loop that polls for keys twenty times a
// second (the dice) costs a poll a call. The blinking text and cursor alone wake it, and only
// while the window can be seen. A driver with no input of its own (offscreen, dummy) has every
// event pushed by a thread, which writes a byte into a pipe the wait sleeps on instead. Where the
// display has no descriptor we know (Wayland, KMS), the wait sleeps in SDL's own, and a small
// thread turns the signal pipe's bytes into events.
//
// Failure: Open says what is missing (no display, no font); the wait ends the program with a
// Halt as the terminal's does.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "backend.h"
#include "handlers.h"
#include "pcfont.h"
#include "raster.h"
#include "screen.h"

namespace titscr {

class SdlWindow final : public DeviceBackend {
 public:
  // Milliseconds on a monotonic clock; the steady clock unless a test gives its own.
  using Clock = std::function<uint64_t()>;
  explicit SdlWindow(std::string title, Clock clock = {});
  ~SdlWindow() override;
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  // How many cells that stay as they were a run of changed cells may span before it is sent as
  // two rectangles.
  static constexpr int kRunGap = 2;

  // Opens the window at the largest whole scale that leaves room on the display, at most 2.
  Outcome Open() override { return OpenScaled(0); }
  // Opens the window, each pixel `scale` pixels square (0: as Open chooses), or says what is
  // missing.
  Outcome OpenScaled(int scale);
  // Closes the window and gives the signals back, then writes the `last` screen's text on a
  // terminal the program was started from; does nothing the second time.
  void Close(const Screen* last) override;

  void Present(Screen& s) override;
  void Wait(int ms, Screen& s, std::deque<char>& keys) override;
  uint64_t Now() override;
  int MaxRows() override { return Screen::kMaxRows; }
  uint64_t ClockSeed() override;
  void Uninterrupted(const std::function<void()>& work) override;

  // The window's pixels as 0xAARRGGBB, `w` x `h`, as last drawn.
  std::vector<uint32_t> Pixels(int& w, int& h);
  // Where the screen stands in the window now.
  Placement Where() const { return place_; }
  // SDL's number for the window, for events made up by a test.
  uint32_t Id() const;
  // The model as last shown.
  const Screen& Shown() const { return shown_; }
  // When the wait next wakes by itself for the blink after `now` (UINT64_MAX: it does not).
  uint64_t NextBlinkWake(uint64_t now) const;

 private:
  // The phases of the blinking things at `now`.
  Phase PhaseAt(uint64_t now) const;
  // Draws the changed cells of `s` (all after a resize) and shows them.
  void Draw(const Screen& s, bool whole);
  // Redraws what blinks when its phase has changed.
  void Tick();
  // Adds a box a frame changed, joined to the one just above it when they line up.
  void AddBox(const Box& b);
  // Scales the canvas into the window and shows it: whole, or the boxes a frame changed.
  void Show(bool whole);
  // Takes one event; may end the program.
  void Take(const SDL_Event& e, std::deque<char>& keys);
  // Acts on what the signal handlers noted: ends the program, or stops it until continued.
  void HandleSignals();
  // Puts the screen's text on the clipboard.
  void CopyScreen();
  // Starts and stops the signal handlers and the thread that wakes the wait.
  Outcome StartSignals();
  void StopSignals();

  std::string title_;
  Clock clock_;
  SDL_Window* window_ = nullptr;
  bool sdl_ = false;
  bool visible_ = true;  // not minimised or hidden: the blink goes on
  bool full_screen_ = false;
  PcFont font_;
  Screen shown_;        // the model as last presented
  bool drawn_ = false;  // shown_ is on the canvas
  Phase phase_;         // the phases the canvas was drawn in
  uint64_t epoch_ = 0;  // when the phases started
  std::vector<uint32_t> canvas_;
  std::vector<Box> boxes_;       // what a frame drew anew, in canvas pixels
  std::vector<SDL_Rect> rects_;  // the same in the window
  Placement place_;
  uint32_t wake_event_ = 0;
  int display_fd_ = -1;       // the display's connection (or the events' pipe) the wait sleeps on
  int events_[2] = {-1, -1};  // a byte for each event pushed, on a driver without input
  // How many more times, a millisecond apart, the wait looks for an event whose byte came ahead
  // of it.
  static constexpr int kLandingLooks = 20;
  int landing_ = 0;
  bool pump_ = true;  // Xlib may hold events read along with something else
  SignalHandlers handlers_;
  int stop_[2] = {-1, -1};  // ends the thread that wakes the wait
  std::thread waker_;
  bool signals_ = false;
};

}  // namespace titscr
