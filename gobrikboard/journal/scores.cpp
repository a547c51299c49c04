// The table of best scores: its file (a heading line, then one tab-separated line a score, the
// name last so that it may hold any byte but a line end), the merge of a game, and its lines.
#include "scores.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <utility>

#include "players.h"

namespace gobrik {

namespace {

// ParseScores compares the whole first line with this text and gives an empty table on any
// difference, so changing it makes files written earlier read as having no scores.
constexpr std::string_view kHeading = "gobrikboard best scores 1";
constexpr std::size_t kMaxFileBytes = 1 << 20;

// Splits `line` at its first four tabs; false when it has fewer.
bool Fields(std::string_view line, std::string_view (&f)[5]) {
  for (int k = 0; k < 4; ++k) {
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) return false;
    f[k] = line.substr(0, tab);
    line.remove_prefix(tab + 1);
  }
  f[4] = line;
  return true;
}

// The number must fill the whole text: "12x" stops short of the end and is refused, and a value
// too big for Int fails through the error code. A refused text may still have changed n.
template <typename Int>
bool Number(std::string_view text, Int& n) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

// Strictly greater, as the sort requires of its ordering: equal scores count as equivalent and
// keep the order they came in.
bool Better(const BestScore& a, const BestScore& b) {
  return a.score > b.score;
}

// A text already as wide as the column comes back uncut; returning early also keeps the unsigned
// subtraction from wrapping.
std::string Padded(std::string text, std::size_t width, bool right) {
  if (text.size() >= width) return text;
  const std::string pad(width - text.size(), ' ');
  return right ? pad + text : text + pad;
}

std::string Today() {
  const titscr::DateTime d = titscr::Now();
  char text[16];
  // The remainders hold the date to its ten-character form, such as 2024-03-07; ParseScores skips
  // a line whose date has another length.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.Year % 10000, d.Month % 100, d.Day % 100);
  return text;
}

}  // namespace

std::vector<BestScore> ParseScores(std::string_view bytes) {
  std::vector<BestScore> table;
  bool heading = true;
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    // A last line without its end was cut short by a crash: it is passed over.
    if (end == std::string_view::npos) break;
    const std::string_view line = bytes.substr(0, end);
    bytes.remove_prefix(end + 1);
    // True for the first line alone, which is then never taken as a score.
    if (std::exchange(heading, false)) {
      if (line != kHeading) return {};
      continue;
    }
    std::string_view f[5];
    BestScore s;
    // A line that fails a check is passed over by itself and the lines after it are still read.
    // The date is checked by its length only.
    if (!Fields(line, f) || !Number(f[0], s.score) || f[1].size() != 10 ||
        (f[2] != "computer" && f[2] != "person") || !Number(f[3], s.strength) || f[4].empty())
      continue;
    s.date = f[1];
    s.computer = f[2] == "computer";
    s.name = f[4];
    table.push_back(std::move(s));
  }
  // Sorted again here, so the order of the lines in the file need not be relied on.
  std::stable_sort(table.begin(), table.end(), Better);
  return table;
}

// The order of the fields must stay the one ParseScores checks, with the name last.
std::string FormatScores(const std::vector<BestScore>& table) {
  std::string out = std::string(kHeading) + "\n";
  for (const BestScore& s : table)
    out += std::to_string(s.score) + "\t" + s.date + "\t" + (s.computer ? "computer" : "person") +
           "\t" + std::to_string(s.strength) + "\t" + s.name + "\n";
  return out;
}

std::vector<BestScore> WithGame(std::vector<BestScore> table, const State& g,
                                const std::string& date) {
  for (int i = 1; i <= g.np; ++i) {
    const bool cpu = IsComputer(g, i);
    // A person gets strength 0, since the field must hold a number for the line to be read back.
    table.push_back({g.sco[i], g.p[i], date, cpu, cpu ? g.seats.strength : 0});
  }
  // The game's scores were appended after the kept ones, so on a tie the older stays ahead: 500
  // and 300 joined by a new 300 give 500, old 300, new 300. The cut below then drops the lowest,
  // and the newer of two equals first.
  std::stable_sort(table.begin(), table.end(), Better);
  if (table.size() > kKeptScores) table.resize(kKeptScores);
  return table;
}

// The heading is not counted in `rows`: 0 rows still gives one line.
std::vector<std::string> ScoreLines(const std::vector<BestScore>& table, std::size_t rows) {
  // The heading's spacing follows the widths used below: 4 for the rank, 8 for the score, 10 each
  // for name and date, with two blanks between.
  std::vector<std::string> lines{"Rank     Score  Name        Date        Played by"};
  for (std::size_t k = 0; k < table.size() && k < rows; ++k) {
    const BestScore& s = table[k];
    // The name padded by its characters, not its bytes in UTF-8.
    const std::string name =
        titscr::Utf8(s.name) + std::string(10 - std::min<std::size_t>(s.name.size(), 10), ' ');
    lines.push_back(Padded(std::to_string(k + 1), 4, true) + "  " +
                    Padded(std::to_string(s.score), 8, true) + "  " + name + "  " + s.date + "  " +
                    (s.computer ? "the computer, strength " + std::to_string(s.strength)
                                : std::string("a person")));
  }
  return lines;
}

titscr::Result<std::string> ScoresFile() {
  titscr::Result<std::string> folder = titscr::StateFolder();
  if (!folder) return folder;
  return *folder + "/gobrikboard.scores";
}

titscr::Result<std::vector<BestScore>> KeepScores(const State& g) {
  const titscr::Result<std::string> path = ScoresFile();
  if (!path) return titscr::Failure{path.why()};
  const std::string date = Today();
  std::vector<BestScore> table;
  const titscr::Outcome kept =
      titscr::ReviseRecord(*path, kMaxFileBytes, [&](const std::string& bytes) {
        // Assigned afresh from the bytes handed in, so the table returned to the caller is the
        // same one that was formatted for the file.
        table = WithGame(ParseScores(bytes), g, date);
        return FormatScores(table);
      });
  if (!kept) return titscr::Failure{kept.why()};
  return table;
}

int PrintScores() {
  const titscr::Result<std::string> path = ScoresFile();
  if (!path) {
    std::cerr << "gobrikboard: no best scores: " << titscr::Visible(path.why()) << '\n';
    return 1;
  }
  const titscr::Result<std::string> bytes = titscr::ReadBytes(*path, kMaxFileBytes);
  // A file that does not exist yet is no failure: it goes on as an empty table and prints the
  // "none yet" line.
  if (!bytes && bytes.why() != std::strerror(ENOENT)) {
    std::cerr << "gobrikboard: cannot read " << titscr::Visible(*path) << ": " << bytes.why()
              << '\n';
    return 1;
  }
  const std::vector<BestScore> table = ParseScores(bytes ? *bytes : std::string());
  // The folder comes from the environment, which may hold anything.
  std::string out = "Best scores, kept in " + titscr::Visible(*path) + ":\n";
  if (table.empty())
    out += "(none yet: a game's scores are kept once it is finished)\n";
  else
    for (const std::string& line : ScoreLines(table, table.size())) out += line + "\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
  // Output may sit in a buffer until now, so the exit code waits for the flush to tell whether the
  // table was written.
  const titscr::Outcome written = titscr::FlushOutput();
  if (written) return 0;
  std::cerr << "gobrikboard: cannot write the scores: " << written.why() << '\n';
  return 1;
}

}  // namespace gobrik
