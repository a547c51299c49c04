// Running part of a program at another pace: faster than its pauses say, or unseen and with no
// pause at all, as a program does that plays back what it recorded.
//
// Failure: RunUnseen hands back the code and message of a Halt that ended `work` (a wait for a key
// is one: nobody types on a console nobody sees); AtSpeed lets a Halt pass through.
#pragma once

#include <functional>
#include <string>

namespace titscr {

// Runs `work` on a console of its own that nobody sees, whose clock jumps over every pause, then
// gives the program its own console back as it was. 0 when `work` ran to its end, else the code
// of the Halt that ended it, with its message in `message`.
int RunUnseen(const std::function<void()>& work, std::string& message);

// Runs `work` with every pause and every timed wait `times` times shorter (at least 1).
void AtSpeed(int times, const std::function<void()>& work);

}  // namespace titscr
