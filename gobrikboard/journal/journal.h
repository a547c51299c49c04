// The journal of a game: a text file of lines that keeps a game as its seed and the keys that
// count, from which the game can be played again exactly. A header (the format's version, the
// program's, the seed, the board file, the players, and the computers' strength and pace), then a
// line for each turn with its keys in the order they were taken, and a last line once the game has
// reached its final screen. Every line ends with a check of its own, so that a damaged line is told
// from a sound one.
//
// Failure: ParseJournal says what it does not understand (with the line), never more;
// a journal whose last line was cut off in the middle (the turn in progress when the program
// ended) is read without that line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "state.h"
#include "titscr.h"

namespace gobrik {

// The version of the format written here; a reader refuses any later one. Version 1 had no
// computers' line: its games were played at the strongest strength and the normal pace.
constexpr int kJournalVersion = 2;

// Everything a journal says before its turns.
struct JournalHeader {
  int version = kJournalVersion;
  std::string program;  // the version of the program that wrote it
  uint64_t seed = 0;
  std::string board;  // the board file's full path
  uint64_t board_size = 0;
  uint64_t board_digest = 0;
  int np = 0;
  Players names{};
  Table<bool, kPlayers> cpu{};
  // How the computers play and at what pace, so that a game goes on as it began.
  int strength = Seats{}.strength;
  int spin_ms = Seats{}.spin_ms;
  int step_ms = Seats{}.step_ms;
};

struct Journal {
  JournalHeader header;
  std::vector<std::string> turns;  // the keys of each turn, in order
  bool finished = false;           // the game reached its final screen
  std::size_t sound_bytes = 0;     // the bytes up to the end of the last whole line
};

// A 64-bit digest of bytes (FNV-1a): the same bytes give the same digest on every machine.
uint64_t Digest(std::string_view bytes);

// A line of `content` closed by its check, as every line of a journal is.
std::string FormatLine(std::string_view content);
// The header's lines, each with its check.
std::string FormatHeader(const JournalHeader& h);
// The line of turn `n` (from 1) whose keys were `keys`.
std::string FormatTurn(int n, std::string_view keys);
// The line that marks a game of `turns` turns as finished.
std::string FormatFinished(int turns);

// Reads a journal's bytes. Anything not understood is an error: a line whose check fails, a
// field missing or out of range (a strength or a pace no game plays at included), a later
// version of the format, a turn out of order, a line after the last; the failure says what, at
// which line.
titscr::Result<Journal> ParseJournal(std::string_view bytes);

}  // namespace gobrik
