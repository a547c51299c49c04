// What shows the screen model and fills the key queue: the real terminal, or the headless
// stand-in of the tests. The toolkit pushes the model to a backend only when it is about to wait.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>

#include "screen.h"

namespace titscr {

class Backend {
 public:
  virtual ~Backend() = default;
  // Shows what changed in the model (and rings its bells), then marks it shown.
  virtual void Present(Screen& screen) = 0;
  // Waits until input arrives or `ms` milliseconds have passed (ms < 0: no limit), moving the
  // keys that arrive into `keys`; keys queued already do not end the wait. May end the program
  // (Halt) when input has ended for good or a break, hang-up or termination request came in.
  virtual void Wait(int ms, std::deque<char>& keys) = 0;
  // Milliseconds on a monotonic clock.
  virtual uint64_t Now() = 0;
  // The rows the display offers for the small font (43 or 50 are used).
  virtual int MaxRows() = 0;
  // What Randomize seeds from when no seed is set: the wall clock on a real terminal.
  virtual uint64_t ClockSeed() { return 0; }
  // The exit code of a break, hang-up or termination request that came in and has not ended the
  // program yet, else 0. A file operation that may wait long asks, so that such a request ends
  // the program at once and not when the file lets go.
  virtual int PendingHalt() { return 0; }
};

// The console the toolkit's operations act on: one model, one key queue, one backend.
struct Console {
  Screen screen;
  std::deque<char> keys;
  Backend* backend = nullptr;
};

Console& TheConsole();
// Puts `b` behind the console (nullptr: none); resets the model and the key queue.
void Attach(Backend* b);
// Shows the model when it changed.
void Present();

// Shows the model and waits up to `ms` for a key, without polling; true when a key is waiting.
bool WaitForKey(int ms);

// Runs `program` with `b` behind the console, as Run does: catches a Halt, calls `restore` to give
// the terminal back, then the abandon handler when the program was abandoned, then writes the
// Halt's message on standard error. Returns the exit code.
int RunOn(Backend& b, const std::function<void()>& program, const std::function<void()>& restore);

}  // namespace titscr
