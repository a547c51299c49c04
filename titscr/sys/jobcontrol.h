// Internal header, not installed.
// Job control for a program that holds the terminal: stopping for the shell when the user
// suspends it, and whether the terminal is the program's to use.
//
// Failure: none; a stop that cannot be made leaves the program running, as continued at once.
#pragma once

#include <functional>

namespace titscr {

// Whether the process group of the terminal on `fd` is ours (we are its foreground job).
bool InForeground(int fd);

// Stops the process for the shell, as the suspend key would, and returns once it is continued.
// `give_back` runs first, while the terminal's stop signals for background jobs (SIGTTOU,
// SIGTTIN) are held: under a wrapper the shell may take the terminal back meanwhile, and
// touching it then must not stop us outside this stop. With `whole_job` the whole process group
// stops (a wrapper too), as the terminal would have stopped it; else only this process. Not
// stopped when a continuation came already while the terminal was given back. The handlers of
// SignalHandlers must be in place: its continuation flag says whether a SIGCONT came.
void StopForShell(bool whole_job, const std::function<void()>& give_back);

// Sends `sig` to the rest of our process group (a wrapper that started us), as a terminal's key
// would have sent it to the whole job; this process ignores it meanwhile.
void SignalRestOfJob(int sig);

}  // namespace titscr
