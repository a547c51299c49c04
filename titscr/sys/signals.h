// Internal header, not installed: the signals that end the program, and the halt flag they leave
// for the operations that may wait long (a file on a stalled pipe) to ask about.
#pragma once

#include <csignal>
#include <functional>

namespace titscr {

// A break, a termination request, a hang-up and a quit: each ends the program.
inline constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Adds every ending signal to `set`.
void AddEndingSignals(sigset_t& set);

// Runs `work` with the ending signals held until it is done.
void HoldingEndingSignals(const std::function<void()>& work);

// Holds the ending signals for the rest of the process: it is ending already, and a second one
// (the second hang-up of a closed window) must not cut short what it keeps on the way out. Those
// that come meanwhile die with the process; its exit code stays the first one's.
void HoldEndingSignalsToTheEnd();

// Notes that ending signal `sig` came in; the first one stays. Safe in a signal handler.
void NoteHalt(int sig);
// The exit code of the ending signal noted and not yet cleared (128 + signal), else 0.
int PendingHalt();
// Forgets the noted signal, as the terminal is given back.
void ClearHalt();

}  // namespace titscr
