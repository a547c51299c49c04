// The best scores of finished games: a small table of its own in the user's state folder (not the
// journals, which may be removed), read, merged and written whole, and its lines for a terminal.
//
// Failure: a table that cannot be read or written never stops a game: KeepScores gives a Result
// with the reason, which the game says at its end. Lines of the file that are not understood are
// passed over, so that a damaged table still shows what it can.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "state.h"

namespace gobrik {

// One player's score in a finished game.
struct BestScore {
  int32_t score = 0;
  std::string name;  // code page 437, as typed
  std::string date;  // the game's end, YYYY-MM-DD in local time
  bool computer = false;
  int strength = 0;  // the computers' strength; 0 for a person
  bool operator==(const BestScore&) const = default;
};

// How many scores the table keeps.
inline constexpr std::size_t kKeptScores = 100;

// The table's entries from its file's bytes, best first.
std::vector<BestScore> ParseScores(std::string_view bytes);
// The file's bytes for `table`.
std::string FormatScores(const std::vector<BestScore>& table);
// `table` with the players of the finished game `g` added (ended on `date`), best first, a tie
// going to the score kept first, cut to kKeptScores.
std::vector<BestScore> WithGame(std::vector<BestScore> table, const State& g,
                                const std::string& date);
// The table's heading and its first `rows` entries as lines of UTF-8 text.
std::vector<std::string> ScoreLines(const std::vector<BestScore>& table, std::size_t rows);

// Where the table is kept: the file in the state folder, or the reason there is none.
titscr::Result<std::string> ScoresFile();
// Adds the players of the finished game `g` to the table in the state folder; the table as it
// now stands, or the reason it could not be kept.
titscr::Result<std::vector<BestScore>> KeepScores(const State& g);
// gobrikboard --scores: the whole table on standard output; the exit code.
int PrintScores();

}  // namespace gobrik
