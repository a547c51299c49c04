// Internal header, not installed.
// The way bytes reach the terminal: a non-blocking description of it of our own (the shell's
// keeps its flags), so that a terminal that takes no output (a frozen link, a stopped reader)
// never holds the program. While the program runs a halt abandons what waits to be written; once
// it is ending, every write gives up at the ending's deadline.
//
// Failure: Write says how many bytes it abandoned; a terminal that has gone takes the rest
// silently (the next read of input ends the program).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "clock.h"

namespace titscr {

class TerminalOutput {
 public:
  TerminalOutput() = default;
  TerminalOutput(const TerminalOutput&) = delete;
  TerminalOutput& operator=(const TerminalOutput&) = delete;
  ~TerminalOutput();

  // Opens the terminal on standard output afresh; standard output itself when it cannot be.
  void Open();
  // Where the bytes are written.
  int fd() const { return fd_; }
  // Whether standard error is the same terminal, written through our description.
  bool HoldsStandardError() const;
  // Writes `bytes`, waiting while the terminal takes nothing until a halt or the deadline; returns
  // how many bytes were abandoned then.
  std::size_t Write(std::string_view bytes);
  // The program is being ended: from `deadline_ms` on (the monotonic clock), writes give up.
  void EndBy(uint64_t deadline_ms) { ending_by_ = deadline_ms; }
  // Whether bytes were ever abandoned: the terminal takes nothing.
  bool abandoned() const { return abandoned_; }
  // Whether the terminal takes output now, as far as it has never refused any.
  bool TakesOutput() const;

 private:
  // Waits until the terminal takes output again; false when what is left is to be abandoned.
  bool AwaitRoom();

  int fd_ = 1;
  uint64_t ending_by_ = UINT64_MAX;
  bool abandoned_ = false;
};

// Whether two descriptors stand for the same terminal.
bool SameTerminal(int a, int b);

}  // namespace titscr
