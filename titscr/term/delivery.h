// Internal header, not installed.
// The keys decoded from the terminal on their way to the key queue: held while the screen cannot
// be seen (the window too small for it) and given once it shows, and cut at the suspend key,
// which the program reads as input so that it stops only once no answer it asked for may still
// come; the keys typed after it wait for the return.
//
// Failure: none.
#pragma once

#include <deque>
#include <string>

namespace titscr {

class KeyDelivery {
 public:
  // The key that suspends, read as input, for a terminal whose suspend, interrupt and quit keys
  // are these: only a control key that is no other key of the programs (Escape, Enter, Tab,
  // Backspace, a line end) and no other signal's; -1 when there is none.
  static int SuspendKeyFor(int susp, int intr, int quit);
  // The suspend key to look for (-1: none).
  void SetSuspendKey(int key) { suspend_key_ = key; }
  bool has_suspend_key() const { return suspend_key_ >= 0; }

  // Queues `decoded` in `keys`, or holds it while the screen is `hidden`; true when keys were
  // queued. A suspend key in it asks for a suspension (see TakeSuspendAsked) and what follows it
  // is held.
  bool Deliver(std::string decoded, bool hidden, std::deque<char>& keys);
  // Holds `decoded` for later, while the program is ending or stopping already: a suspend key in
  // it asks for nothing more.
  void Hold(std::string decoded);
  // Moves the keys held into `keys` unless the screen is `hidden`; true when there were any.
  bool Release(bool hidden, std::deque<char>& keys);
  // Whether the suspend key came since the last look; the look clears it.
  bool TakeSuspendAsked();

 private:
  // Cuts `decoded` at its first suspend key, moving what follows the key to `after`; true when
  // there was one.
  bool CutAtSuspendKey(std::string& decoded, std::string& after) const;

  int suspend_key_ = -1;
  bool suspend_asked_ = false;
  std::string held_;
};

}  // namespace titscr
