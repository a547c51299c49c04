// Running part of a program at another pace: faster than its pauses say, or unseen and with no
// pause at all, as a program does that plays back what it recorded.
//
// Failure: RunUnseen hands back the Halt that ended `work` (a wait for a key is one: nobody types
// on a console nobody sees); AtSpeed lets a Halt pass through.
#pragma once

#include <functional>
#include <optional>

#include "console.h"

namespace titscr {

// Runs `work` on a console of its own that nobody sees, whose clock jumps over every pause, then
// gives the program its own console back as it was. Nothing when `work` ran to its end, else the
// Halt that ended it.
std::optional<Halted> RunUnseen(const std::function<void()>& work);

// Runs `work` with every pause and every timed wait `times` times shorter (at least 1).
void AtSpeed(int times, const std::function<void()>& work);

}  // namespace titscr
