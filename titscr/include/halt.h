// Ending the program from anywhere: a Halt unwinds to the one place that runs the program, which
// gives the device back and writes the message.
//
// Failure: this is how the toolkit's operations fail when the program cannot go on.
#pragma once

#include <string>

namespace titscr {

// Ends the program from anywhere: unwinds to Run with this exit code. `message`, when not empty,
// is written on standard error once the terminal is restored.
[[noreturn]] void Halt(int code, std::string message = {});

// What Halt throws; only Run (and the headless runner) catch it.
struct Halted {
  int code;
  std::string message;
  bool abandoned;  // a break, hang-up, end of input or termination request
};

}  // namespace titscr
