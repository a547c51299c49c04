// Internal header, not installed.
// What the system knows of the line to the terminal: its speed, where that is the line's own
// (a serial line's, or one set on purpose), and the bytes its driver still holds.
//
// Failure: none; what cannot be read is unknown (0).
#pragma once

#include <termios.h>

#include <cstddef>

namespace titscr {

// The bytes a second a line of these settings carries: its output speed over the bits each
// character takes (start, data, parity, stop); 0 where the speed says nothing of the line: none
// (B0), or a pseudo-terminal's (`pty`) 38400, which every pseudo-terminal reports unless told
// otherwise.
double LineBytesPerSecond(const struct termios& t, bool pty);

// Whether the descriptor is a pseudo-terminal's terminal side.
bool IsPseudoTerminal(int fd);

// The bytes written to the descriptor that its driver has not sent yet; 0 where it cannot say
// (a pseudo-terminal always says 0).
std::size_t DriverQueued(int fd);

}  // namespace titscr
