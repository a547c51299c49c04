// Internal header, not installed.
// The keys decoded from the terminal on their way to the key queue: held while the screen cannot
// be seen (the window too small for it) and given once it shows, and cut at the suspend and quit
// keys, which the program reads as input so that it stops or ends only once no answer it asked
// for may still come; the keys typed after the suspend key wait for the return, those after the
// quit key are dropped.
//
// Failure: none.
#pragma once

#include <deque>
#include <string>

namespace titscr {

class KeyDelivery {
 public:
  // The signal key `key` of the terminal as a key read as input, where its other signal keys are
  // `other` and `another`: only a control key that is no other key of the programs (Escape,
  // Enter, Tab, Backspace, a line end) and no other signal's; -1 when there is none.
  static int ReadAsInput(int key, int other, int another);
  // The suspend and quit keys to look for (-1: none).
  void SetSuspendKey(int key) { suspend_key_ = key; }
  void SetQuitKey(int key) { quit_key_ = key; }

  // Queues `decoded` in `keys`, or holds it while the screen is `hidden`; true when keys were
  // queued. A suspend key in it asks for a suspension (see TakeSuspendAsked) and what follows it
  // is held; a quit key asks for the end (see quit_asked) and what follows it is dropped.
  bool Deliver(std::string decoded, bool hidden, std::deque<char>& keys);
  // Holds `decoded` for later, while the program is ending or stopping already: a suspend or quit
  // key in it asks for nothing more.
  void Hold(std::string decoded);
  // Moves the keys held into `keys` unless the screen is `hidden`; true when there were any.
  bool Release(bool hidden, std::deque<char>& keys);
  // Whether the suspend key came since the last look; the look clears it.
  bool TakeSuspendAsked();
  // Whether the quit key came: the program is to end as after SIGQUIT.
  bool quit_asked() const { return quit_asked_; }

 private:
  // Cuts `decoded` at its first `key` (-1: none), moving what follows it to `after`; true when
  // there was one.
  static bool CutAt(int key, std::string& decoded, std::string& after);

  int suspend_key_ = -1;
  int quit_key_ = -1;
  bool suspend_asked_ = false;
  bool quit_asked_ = false;
  std::string held_;
};

}  // namespace titscr
