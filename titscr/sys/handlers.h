// Internal header, not installed.
// The signal handlers of a program that holds the terminal. They only note what came (the halt
// flag, a resize, a suspension, a continuation) and write a byte to a pipe that the wait polls,
// so that the real work happens in the wait, outside them; a crash handler gives the terminal
// back with async-signal-safe calls and dies of its signal.
//
// Failure: Open says what is missing; the rest cannot fail.
#pragma once

#include <signal.h>
#include <termios.h>

#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>

#include "result.h"
#include "signals.h"

namespace titscr {

class SignalHandlers {
 public:
  // Opens the wake-up pipe, or says what failed.
  Outcome Open();
  // Puts our handlers in place for the ending, job-control and crash signals, keeping the
  // originals the first time; called again after a library may have put its own in place.
  void Install();
  // Puts the original handlers back and closes the pipe; forgets every flag.
  void Close();

  // What a crash handler gives back: the terminal's settings as found, and the bytes that reset
  // its screen (cut to what the handler can hold).
  static void SetCrashSettings(const struct termios& original);
  static void SetCrashReset(std::string_view bytes);
  // A crash no longer touches the terminal's settings (they have been put back).
  static void ForgetCrashSettings();

  // The end of the pipe a wait polls, and emptying it once it woke the wait.
  int wake_fd() const { return wake_[0]; }
  void DrainWake();

  // Whether a resize, a suspension or a continuation came since the last look; each look clears
  // its flag.
  static bool TakeResized();
  static bool TakeSuspendAsked();
  static bool TakeContinued();

 private:
  static constexpr int kCrashSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
  static constexpr int kJobSignals[] = {SIGWINCH, SIGTSTP, SIGCONT};

  int wake_[2] = {-1, -1};
  struct sigaction saved_ending_[std::size(kEndingSignals)] = {};
  struct sigaction saved_crash_[std::size(kCrashSignals)] = {};
  struct sigaction saved_job_[std::size(kJobSignals)] = {};
  stack_t saved_stack_ = {};
  bool installed_ = false;
};

}  // namespace titscr
