// What shows the screen model and fills the key queue: the real terminal, or the headless
// stand-in of the tests. The toolkit pushes the model to a backend only when it is about to wait.
//
// Failure: a backend that cannot go on ends the program with a Halt (input gone for good, a break,
// a hang-up or a termination request); it reports nothing else.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <span>

#include "screen.h"

namespace titscr {

class Backend {
 public:
  virtual ~Backend() = default;
  // Shows what changed in the model (and rings its bells), then marks it shown. A terminal that
  // has not shown the last frame yet keeps the model marked changed and shows its newest state
  // once the line is free.
  virtual void Present(Screen& screen) = 0;
  // Waits until input arrives or `ms` milliseconds have passed (ms < 0: no limit), moving the
  // keys that arrive into `keys`; keys queued already do not end the wait. The wait also ends
  // when the terminal catches up with the model (see Behind). A resize or a return from
  // suspension meanwhile shows `screen` again whole. May end the program (Halt) when input has
  // ended for good or a break, hang-up or termination request came in.
  virtual void Wait(int ms, Screen& screen, std::deque<char>& keys) = 0;
  // Whether the terminal has yet to show the model as last presented (a slow line).
  virtual bool Behind() { return false; }
  // Milliseconds on a monotonic clock.
  virtual uint64_t Now() = 0;
  // The rows the display offers for the small font (43 or 50 are used).
  virtual int MaxRows() = 0;
  // What Randomize seeds from when no seed is set: the wall clock on a real terminal.
  virtual uint64_t ClockSeed() { return 0; }
  // Runs `work` so that a break or termination arriving meanwhile waits until it is done.
  virtual void Uninterrupted(const std::function<void()>& work) { work(); }
  // The exit code of a break, hang-up or termination request that came in and has not ended the
  // program yet, else 0. A file operation that may wait long asks, so that such a request ends
  // the program at once and not when the file lets go.
  virtual int PendingHalt() { return 0; }
};

// The signals that end the program as a break, hang-up or termination request.
std::span<const int> EndingSignals();

// Runs `work` with breaks, hang-ups and termination requests held until it is done; the
// terminal's way, which the headless backend shares so that tests see the same.
void HoldingEndingSignals(const std::function<void()>& work);

// The console the toolkit's operations act on: one model, one key queue, one backend.
struct Console {
  Screen screen;
  std::deque<char> keys;
  Backend* backend = nullptr;
};

// The one console of the process.
Console& TheConsole();
// Puts `backend` behind the console (nullptr: none); resets the model and the key queue.
void Attach(Backend* backend);
// Shows the model when it changed.
void Present();

// Runs `program` with `backend` behind the console, as Run does: catches a Halt, calls `restore`
// to give the terminal back, then the abandon handler when the program was abandoned, then writes
// the Halt's message on standard error. Returns the exit code.
int RunOn(Backend& backend, const std::function<void()>& program,
          const std::function<void()>& restore);

}  // namespace titscr
