// Internal header, not installed: what shows the screen model and fills the key queue (the real
// terminal, or the headless stand-in of the tests). The toolkit pushes the model to a backend only
// when it is about to wait.
//
// Failure: a backend that cannot go on ends the program with a Halt (input gone for good, a break,
// a hang-up or a termination request); it reports nothing else.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "result.h"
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
  virtual bool Behind() const { return false; }
  // Whether the model as last presented cannot be seen: the window is too small for it and
  // shows a notice asking for a larger one instead.
  virtual bool Hidden() const { return false; }
  // Milliseconds on a monotonic clock.
  virtual uint64_t Now() = 0;
  // The rows the display offers for the small font (43 or 50 are used).
  virtual int MaxRows() = 0;
  // What Randomize seeds from when no seed is set: the wall clock on a real terminal.
  virtual uint64_t ClockSeed() { return 0; }
  // Runs `work` so that a break or termination arriving meanwhile waits until it is done.
  virtual void Uninterrupted(const std::function<void()>& work) { work(); }
  // The program is being ended from outside: from now on no break, hang-up or termination may
  // cut the ending short.
  virtual void HoldEnding() {}
  // Writes one line on standard error, once the device has been given back; a terminal that
  // takes nothing does not hold it past the ending's deadline.
  virtual void Say(const std::string& line);
};

// A backend on a device of its own (the terminal): taken as the program starts, given back as it
// ends.
class DeviceBackend : public Backend {
 public:
  // Takes the device, or says what is missing.
  virtual Outcome Open() = 0;
  // Gives the device back as it was found, then shows the `last` screen's words when the program
  // came to its end (nullptr: it did not); does nothing the second time.
  virtual void Close(const Screen* last) = 0;
};

}  // namespace titscr
