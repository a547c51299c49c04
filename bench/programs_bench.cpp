// What the two programs cost on a real terminal: both run in a pseudo-terminal read back through
// a terminal emulator, driven through scripted sessions with a fixed seed, and one table of
// figures is printed beside their targets.
//
//   programs_bench GOBRIKBOARD BLATHERMILL BOARD_DAT SAMPLE_BMD [STEPS]
//
// The game is played on the shipped board with two changes that keep every move free of events
// that stop it for a while: the Gobrik's row is swept of dots and the ghosts start on a row of
// their own, so the pieces never meet and walk to and fro along their rows.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "pty_session.h"

namespace {

using Clock = std::chrono::steady_clock;
using e2e::Ms;
using e2e::PtySession;

// The rows the pieces walk along, and the board's open columns.
constexpr int kGobrikRow = 20, kGhostRow = 5, kFirstCol = 2, kLastCol = 49;

// Stops the bench with what went wrong.
void Need(const testing::AssertionResult& r) {
  if (!r) throw std::runtime_error(r.message());
}

double Since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

// Reads output until none has come for `quiet`; gives up after `limit`.
void Settle(PtySession& s, Ms quiet = Ms(40), Ms limit = Ms(5000)) {
  const auto give_up = Clock::now() + limit;
  while (s.Pump(quiet) > 0 && Clock::now() < give_up) {
  }
}

// Seconds the process has run on a CPU so far, from the scheduler.
double RunSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
  unsigned long long ns = 0;
  if (!(in >> ns)) throw std::runtime_error("no /proc/PID/schedstat to read CPU time from");
  return static_cast<double>(ns) / 1e9;
}

// The program's share of one core, in per cent, while it waits for `ms` with nothing typed.
double WaitShare(PtySession& s, int ms) {
  const double from = RunSeconds(s.pid());
  const auto start = Clock::now();
  const auto until = start + Ms(ms);
  while (Clock::now() < until) s.Pump(Ms(20));
  return 100 * (RunSeconds(s.pid()) - from) / Since(start);
}

// Starts a program and returns the milliseconds from the start to the end of its first burst of
// output (its first complete frame): the last byte before a quiet spell.
double FirstFrame(std::unique_ptr<PtySession>& s, const e2e::Launch& l) {
  const auto start = Clock::now();
  s = std::make_unique<PtySession>(l);
  if (s->Pump(Ms(5000)) == 0) throw std::runtime_error(l.program + " wrote nothing");
  auto last = Clock::now();
  while (s->Pump(Ms(15)) > 0) last = Clock::now();
  return std::chrono::duration<double, std::milli>(last - start).count();
}

// The text of n cells from (x, y); a glyph outside ASCII shows as "?".
std::string Cells(const PtySession& s, int x, int y, int n) {
  std::string out;
  for (int k = 0; k < n; ++k) {
    const char32_t c = s.screen().Glyph(x + k, y);
    out += c < 128 ? static_cast<char>(c) : '?';
  }
  return out;
}

std::string Trimmed(std::string t) {
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

// Waits for `text`, then types `keys`.
void Answer(PtySession& s, std::string_view text, std::string_view keys) {
  Need(s.WaitForText(text));
  s.Send(keys);
}

// The peak resident memory in KiB once the program has ended cleanly.
long EndedPeakKiB(PtySession& s, const char* name) {
  const auto end = s.WaitExit(Ms(10000));
  if (!end || !end->exited || end->code != 0)
    throw std::runtime_error(std::string(name) + " did not end cleanly: " +
                             (end ? e2e::Describe(*end) : "still running"));
  return end->usage.ru_maxrss;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A scratch folder, removed at the end.
struct TempDir {
  std::filesystem::path path;
  TempDir() {
    char pattern[] = "/tmp/programs-bench-XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
    path = pattern;
  }
  ~TempDir() { std::filesystem::remove_all(path); }
};

// The shipped board with the Gobrik's row swept of dots and the ghosts started on their own row.
std::string BenchBoard(const std::string& shipped) {
  std::vector<std::string> lines;
  for (std::size_t p = 0; p < shipped.size();) {
    const auto e = shipped.find("\r\n", p);
    lines.push_back(shipped.substr(p, e - p));
    p = e == std::string::npos ? shipped.size() : e + 2;
  }
  if (lines.size() < 31) throw std::runtime_error("the shipped board is shorter than expected");
  std::replace(lines[kGobrikRow - 1].begin(), lines[kGobrikRow - 1].end(), '.', ' ');
  lines[25] = std::to_string(kGobrikRow) + " 27";
  for (int i = 0; i < 4; ++i)
    lines[27 + i] = std::to_string(kGhostRow) + " " + std::to_string(10 * (i + 1));
  std::string out;
  for (int i = 0; i < 31; ++i) out += lines[i] + "\r\n";
  return out;
}

// Everything the bench measures.
struct Figures {
  double game_first_ms = 0, mill_first_ms = 0;
  long game_peak_kib = 0, mill_peak_kib = 0;
  double title_share = 0, prompt_share = 0, dice_share = 0, pause_share = 0, saver_share = 0,
         stream_share = 0;
  std::vector<std::size_t> turn_bytes, repaint_bytes;
  std::vector<double> step_ms;
  std::vector<long> sentence_bytes, sentence_len;
  int unmatched_sentences = 0;
};

// A piece walking to and fro along its row.
struct Walker {
  int row, col, dir = 1;
  // Where the next step goes, turning at the ends of the row.
  int Next() {
    if (col + dir < kFirstCol || col + dir > kLastCol) dir = -dir;
    return col + dir;
  }
};

// Plays the game from the title through `steps` steps of moves to the final scores.
void BenchGame(const std::string& program, const std::string& shipped_board, int steps,
               Figures& f) {
  TempDir dir;
  std::ofstream(dir.path / "board.dat", std::ios::binary) << BenchBoard(ReadAll(shipped_board));
  e2e::Launch l;
  l.program = program;
  l.env = {{"TITSCR_SEED", "2024"}};
  l.cwd = dir.path.string();
  std::unique_ptr<PtySession> sp;
  f.game_first_ms = FirstFrame(sp, l);
  PtySession& s = *sp;
  Need(s.WaitForText("Press any key to continue"));
  f.title_share = WaitShare(s, 3000);
  s.Send(" ");
  Need(s.WaitForText("How many players?"));
  Settle(s);
  f.prompt_share = WaitShare(s, 3000);
  s.Send("2\r");
  Answer(s, "Player 1?", "Ann\r");
  Answer(s, "Player 2?", "Bob\r");
  for (int roll = 1; roll <= 2; ++roll) {
    Need(s.WaitUntil([&] { return s.screen().Row(6 + 3 * roll) == "Press key to stop dice"; },
                     "a roll of the roll-off"));
    if (roll == 1) {
      Settle(s);
      f.dice_share = WaitShare(s, 3000);
    }
    s.Send(" ");
  }
  Need(s.WaitForText("Gobrik is "));
  const int gobrik = s.screen().Contains("Gobrik is Ann") ? 1 : 2;
  Walker pieces[3] = {{0, 0}, {0, 0}, {0, 0}};
  for (int i = 1; i <= 2; ++i)
    pieces[i] = i == gobrik ? Walker{kGobrikRow, 27} : Walker{kGhostRow, 10 * i};
  Answer(s, "Press any key", " ");

  const std::string names[3] = {"", "Ann", "Bob"};
  int mover = gobrik;
  bool counting = false;      // a move's last step was sent
  std::size_t turn_from = 0;  // the byte count before it
  for (;;) {
    // The panel names the mover and the dice spin.
    Need(s.WaitUntil(
        [&] {
          return Trimmed(Cells(s, 55, 15, 12)) == names[mover] &&
                 Cells(s, 55, 16, 22) == "Press key to stop dice";
        },
        "the next turn"));
    Settle(s);
    if (counting) {
      f.turn_bytes.push_back(s.BytesWritten() - turn_from);
      counting = false;
      // A whole repaint of this same screen: a resize makes the terminal backend paint all of
      // it again from a cleared terminal; the repaint back at 80x25 is the one counted.
      const std::string before = s.Dump();
      s.Resize(81, 25);
      Settle(s);
      const std::size_t from = s.BytesWritten();
      s.Resize(80, 25);
      Settle(s);
      f.repaint_bytes.push_back(s.BytesWritten() - from);
      if (s.Dump() != before)
        throw std::runtime_error("the repaint changed the screen:\n" + s.Dump());
    }
    s.Send(" ");
    Need(s.WaitUntil([&] { return Cells(s, 55, 18, 13) == "You rolled a "; }, "the roll"));
    const std::string roll = Cells(s, 68, 18, 3);
    const int total = (roll[0] - '0') + (roll[2] - '0');
    const bool done = static_cast<int>(f.step_ms.size()) >= steps;
    if (mover != gobrik && total == 7) {
      mover = 3 - mover;  // the ghost stands still
      continue;
    }
    Need(s.WaitUntil([&] { return Cells(s, 55, 20, 8) == "Move Guy"; }, "Move Guy"));
    if (done) break;
    Walker& w = pieces[mover];
    for (int k = 1; k <= total; ++k) {
      Settle(s, Ms(10));
      const int to = w.Next();
      if (k == total) {
        counting = true;
        turn_from = s.BytesWritten();
      }
      const char32_t digit = U'0' + mover;
      char left[3];
      std::snprintf(left, sizeof left, "%2d", total - k);
      const auto sent = Clock::now();
      s.Send(w.dir > 0 ? e2e::key::Right : e2e::key::Left);
      // Finished: the piece shows on its new cell and, within the move, the count of steps left.
      Need(s.WaitUntil(
          [&] {
            return s.screen().Glyph(to, w.row) == digit &&
                   (k == total || Cells(s, 70, 20, 2) == left);
          },
          "a step", Ms(5000)));
      f.step_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
      w.col = to;
    }
    mover = 3 - mover;
  }
  s.Send("q");
  Answer(s, "Does everyone want to quit?", "y\r");
  Answer(s, "I hope you enjoyed the game", " ");
  f.game_peak_kib = EndedPeakKiB(s, "gobrikboard");
}

// The rows of the emulator's screen, 1 to 25.
std::vector<std::string> Rows(const PtySession& s) {
  std::vector<std::string> rows(26);
  for (int y = 1; y <= 25; ++y) rows[y] = s.screen().Row(y);
  return rows;
}

// Runs the sentence stream until `count` sentences have scrolled the screen, counting each one's
// bytes beside its length.
void BenchSentences(PtySession& s, int count, Figures& f) {
  // Each sentence is one burst of output, a pause of 100 ms apart.
  const auto give_up = Clock::now() + Ms(30000);
  std::vector<std::string> prev = Rows(s);
  int prev_y = s.screen().CursorY();
  const double run_from = RunSeconds(s.pid());
  std::optional<Clock::time_point> stream_from;
  double stream_run_from = run_from;
  while (static_cast<int>(f.sentence_bytes.size()) < count) {
    if (Clock::now() > give_up) throw std::runtime_error("the sentences stopped coming");
    const std::size_t from = s.BytesWritten();
    if (s.Pump(Ms(1000)) == 0) continue;
    while (s.Pump(Ms(30)) > 0) {
    }
    const std::size_t bytes = s.BytesWritten() - from;
    std::vector<std::string> cur = Rows(s);
    if (prev_y == 25) {
      if (!stream_from) {
        stream_from = Clock::now();
        stream_run_from = RunSeconds(s.pid());
      }
      // The rows the screen scrolled by: the old screen moved up by that many.
      int up = 0;
      for (int k = 1; k <= 3 && up == 0; ++k) {
        bool same = true;
        for (int y = 1; y + k <= 24 && same; ++y) same = cur[y] == prev[y + k];
        if (same) up = k;
      }
      if (up == 0) {
        ++f.unmatched_sentences;
      } else {
        long len = 0;
        for (int y = 25 - up; y <= 24; ++y) len += static_cast<long>(cur[y].size());
        f.sentence_bytes.push_back(static_cast<long>(bytes));
        f.sentence_len.push_back(len);
      }
    }
    prev = std::move(cur);
    prev_y = s.screen().CursorY();
  }
  if (stream_from)
    f.stream_share = 100 * (RunSeconds(s.pid()) - stream_run_from) / Since(*stream_from);
}

// Runs the sentence generator: the sentences at delay 100, a long pause between two sentences,
// the screen saver.
void BenchMill(const std::string& program, const std::string& sample, Figures& f) {
  TempDir dir;
  std::filesystem::copy_file(sample, dir.path / "SAMPLE.BMD");
  e2e::Launch l;
  l.program = program;
  l.env = {{"TITSCR_SEED", "42"}};
  l.cwd = dir.path.string();
  std::unique_ptr<PtySession> sp;
  f.mill_first_ms = FirstFrame(sp, l);
  PtySession& s = *sp;
  Answer(s, "Press any key to continue", " ");
  Answer(s, "Your Choice:", "10\r");
  Answer(s, "Enter the filename without extension:", "SAMPLE\r");
  Answer(s, "File Loaded:  SAMPLE.BMD", "7\r");
  Answer(s, "Enter delay time:", "100\r");
  Answer(s, "Do you want to have the data in a file also?", "n\r");
  Need(s.WaitUntil([&] { return !s.screen().Contains("Enter delay time:"); }, "the sentences"));
  BenchSentences(s, 40, f);
  s.Send("x");
  Answer(s, "Press a key to return to menu", " ");
  Need(s.WaitForText("Choose one of the following:"));

  Answer(s, "Your Choice:", "7\r");
  Answer(s, "Enter delay time:", "5000\r");
  Answer(s, "Do you want to have the data in a file also?", "n\r");
  Need(s.WaitUntil([&] { return !s.screen().Contains("Enter delay time:"); }, "a sentence"));
  Settle(s);
  f.pause_share = WaitShare(s, 3000);
  s.Send("x");
  Answer(s, "Press a key to return to menu", " ");
  Need(s.WaitForText("Choose one of the following:"));

  Answer(s, "Your Choice:", "13\r");
  Need(s.WaitForText("SCREEN SAVER"));
  Need(s.WaitUntil([&] { return !s.screen().Contains("SCREEN SAVER"); }, "the saver's digits",
                   Ms(10000)));
  f.saver_share = WaitShare(s, 3000);
  s.Send(" ");
  Need(s.WaitForText("Choose one of the following:"));
  Answer(s, "Your Choice:", "14\r");
  f.mill_peak_kib = EndedPeakKiB(s, "blathermill");
}

template <typename T>
T Median(std::vector<T> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? T{} : v[v.size() / 2];
}

template <typename T>
T Percentile(std::vector<T> v, double p) {
  std::sort(v.begin(), v.end());
  if (v.empty()) return T{};
  const auto rank = static_cast<std::size_t>(std::ceil(p / 100 * static_cast<double>(v.size())));
  return v[std::max<std::size_t>(rank, 1) - 1];
}

template <typename T>
T Max(const std::vector<T>& v) {
  return v.empty() ? T{} : *std::max_element(v.begin(), v.end());
}

// One line of the table: what, the figure, the target, whether it is met ("" when no target).
void Line(const char* what, const std::string& figure, const char* target, const char* met) {
  std::printf("%-56s %-16s %-10s %s\n", what, figure.c_str(), target, met);
}

std::string Format(const char* fmt, double a, double b = 0) {
  char buf[64];
  std::snprintf(buf, sizeof buf, fmt, a, b);
  return buf;
}

const char* Met(bool ok) {
  return ok ? "yes" : "NO";
}

void Print(const Figures& f) {
  std::printf("%-56s %-16s %-10s %s\n", "Figure", "Measured", "Target", "Met");
  std::printf("%s\n", std::string(88, '-').c_str());
  double worst_turn = 0;
  for (std::size_t i = 0; i < f.turn_bytes.size(); ++i)
    worst_turn = std::max(worst_turn, 100.0 * static_cast<double>(f.turn_bytes[i]) /
                                          static_cast<double>(f.repaint_bytes[i]));
  const std::string turns = std::to_string(f.turn_bytes.size()) + " turns";
  Line(("game turn, bytes (median / max), " + turns).c_str(),
       Format("%.0f / %.0f", static_cast<double>(Median(f.turn_bytes)),
              static_cast<double>(Max(f.turn_bytes))),
       "", "");
  Line("full repaint of the same screen, bytes (median)",
       Format("%.0f", static_cast<double>(Median(f.repaint_bytes))), "", "");
  Line("game turn / full repaint, worst turn", Format("%.1f %%", worst_turn), "<= 10 %",
       Met(!f.turn_bytes.empty() && worst_turn <= 10));
  std::vector<long> over;
  for (std::size_t i = 0; i < f.sentence_bytes.size(); ++i)
    over.push_back(f.sentence_bytes[i] - f.sentence_len[i]);
  const std::string sentences = std::to_string(f.sentence_bytes.size()) + " sentences";
  Line(("scrolled sentence, bytes (median / max), " + sentences).c_str(),
       Format("%.0f / %.0f", static_cast<double>(Median(f.sentence_bytes)),
              static_cast<double>(Max(f.sentence_bytes))),
       "", "");
  Line("scrolled sentence, its own length (median)",
       Format("%.0f", static_cast<double>(Median(f.sentence_len))), "", "");
  Line("scrolled sentence, bytes beyond its length (max)",
       Format("%+.0f", static_cast<double>(Max(over))), "<= +32",
       Met(!over.empty() && Max(over) <= 32 && f.unmatched_sentences == 0));
  if (f.unmatched_sentences)
    std::printf("  (%d sentences could not be matched on the screen)\n", f.unmatched_sentences);
  const std::pair<const char*, double> waits[] = {
      {"wait 3 s: title screen, share of one core", f.title_share},
      {"wait 3 s: spinning dice, share of one core", f.dice_share},
      {"wait 3 s: number prompt, share of one core", f.prompt_share},
      {"wait 3 s: pause between sentences, share of one core", f.pause_share},
      {"wait 3 s: screen saver, share of one core", f.saver_share},
  };
  for (const auto& [what, share] : waits)
    Line(what, Format("%.2f %%", share), "<= 1 %", Met(share <= 1));
  Line("sentence stream at delay 100, share of one core", Format("%.2f %%", f.stream_share), "",
       "");
  const double median = Median(f.step_ms), p99 = Percentile(f.step_ms, 99);
  Line(("key to finished update, median, " + std::to_string(f.step_ms.size()) + " steps").c_str(),
       Format("%.2f ms", median), "<= 2 ms", Met(!f.step_ms.empty() && median <= 2));
  Line("key to finished update, 99th percentile", Format("%.2f ms", p99), "", "");
  Line("gobrikboard: peak resident memory",
       Format("%.1f MB", static_cast<double>(f.game_peak_kib) / 1024), "<= 8 MB",
       Met(f.game_peak_kib <= 8 * 1024));
  Line("blathermill: peak resident memory",
       Format("%.1f MB", static_cast<double>(f.mill_peak_kib) / 1024), "<= 8 MB",
       Met(f.mill_peak_kib <= 8 * 1024));
  Line("gobrikboard: start to first complete frame", Format("%.1f ms", f.game_first_ms), "<= 50 ms",
       Met(f.game_first_ms <= 50));
  Line("blathermill: start to first complete frame", Format("%.1f ms", f.mill_first_ms), "<= 50 ms",
       Met(f.mill_first_ms <= 50));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s GOBRIKBOARD BLATHERMILL BOARD_DAT SAMPLE_BMD [STEPS]\n",
                 argv[0]);
    return 2;
  }
  try {
    // The programs start in scratch folders, so every path is made absolute first.
    auto full = [](const char* p) { return std::filesystem::absolute(p).string(); };
    Figures f;
    BenchGame(full(argv[1]), full(argv[3]), argc > 5 ? std::atoi(argv[5]) : 200, f);
    BenchMill(full(argv[2]), full(argv[4]), f);
    Print(f);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "programs_bench: %s\n", e.what());
    return 1;
  }
}
