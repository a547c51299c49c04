// The ending signals held around work that must not be cut short, and the halt flag.
#include "signals.h"

namespace titscr {

namespace {

volatile sig_atomic_t halt_signal = 0;

}  // namespace

void AddEndingSignals(sigset_t& set) {
  for (int sig : kEndingSignals) sigaddset(&set, sig);
}

void HoldingEndingSignals(const std::function<void()>& work) {
  sigset_t ending, old;
  sigemptyset(&ending);
  AddEndingSignals(ending);
  sigprocmask(SIG_BLOCK, &ending, &old);
  work();
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

void HoldEndingSignalsToTheEnd() {
  sigset_t ending;
  sigemptyset(&ending);
  AddEndingSignals(ending);
  sigprocmask(SIG_BLOCK, &ending, nullptr);
}

void NoteHalt(int sig) {
  if (!halt_signal) halt_signal = sig;
}

int PendingHalt() {
  return halt_signal ? 128 + halt_signal : 0;
}

void ClearHalt() {
  halt_signal = 0;
}

}  // namespace titscr
