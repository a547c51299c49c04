// What the two programs cost on a real terminal: both run in a pseudo-terminal read back through
// a terminal emulator, driven through scripted sessions with a fixed seed, and one table of
// figures is printed beside their targets, a column for each terminal type.
//
//   programs_bench GOBRIKBOARD BLATHERMILL BOARD_DAT SAMPLE_BMD [--steps=N] [--terms=all|T,T..]
//                  [--slow-link=SECONDS]
//
// --terms: the terminal types to measure (default xterm-256color; all: the nine of the table in
// the performance notes); "tmux:T" and "screen:T" run the programs inside a real tmux or GNU
// screen that declares type T, itself in the emulated xterm-256color; "T+V" is type T with
// XTERM_VERSION=V, as xterm tells its shell ("xterm+XTerm(379)"), "T+NAME=V" type T with NAME=V
// in the environment, "T@P;V;C" type T in a terminal that answers "P;V;C" when asked who it is
// ("xterm@0;115;0": cool-retro-term over ssh); "M:T/silent" has the terminal
// around the multiplexer answer no colour query (as tmux 3.3a around GNU screen). --slow-link: also
// run each program over a 9600-baud line (straight in the emulator only), waiting this long in each
// state before the key that leaves it (default 0: not at all).
//
// The game is played on the shipped board with two changes that keep every move free of events
// that stop it for a while: the Gobrik's row is swept of dots and the ghosts start on a row of
// their own, so the pieces never meet and walk to and fro along their rows.
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "pty_session.h"

namespace {

using Clock = std::chrono::steady_clock;
using e2e::Ms;
using e2e::PtySession;

// The rows the pieces walk along, and the board's open columns.
constexpr int kGobrikRow = 20, kGhostRow = 5, kFirstCol = 2, kLastCol = 49;
// 9600 baud: ten bits a byte on the line.
constexpr int kSlowLinkBytesPerSecond = 960;
// How long a step of the scripted sessions may wait for the screen over the slow line.
constexpr Ms kSlowTimeout(180000);

const char* const kAllTerms[] = {"xterm-256color", "xterm", "screen",      "tmux-256color",
                                 "linux",          "vt100", "tmux:screen", "tmux:tmux-256color",
                                 "screen:screen"};

// Stops the bench with what went wrong.
void Need(const testing::AssertionResult& r) {
  if (!r) throw std::runtime_error(r.message());
}

double Since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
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

// A column of the table: a terminal type straight in the emulated terminal ("xterm"), or one
// inside a real multiplexer that runs in it ("tmux:tmux-256color", "screen:screen").
struct Column {
  std::string multiplexer;  // empty, "tmux" or "screen"
  std::string term;         // the type the program is told it runs on
  bool silent = false;      // the terminal around the multiplexer answers no colour query
};

Column ColumnOf(const std::string& name) {
  const auto colon = name.find(':');
  if (colon == std::string::npos) return {"", name};
  Column c{name.substr(0, colon), name.substr(colon + 1)};
  if (const auto slash = c.term.find("/silent"); slash != std::string::npos) {
    c.term.erase(slash);
    c.silent = true;
  }
  if (c.multiplexer != "tmux" && c.multiplexer != "screen")
    throw std::runtime_error("no multiplexer \"" + c.multiplexer + "\" (tmux or screen)");
  return c;
}

// Tells the program its terminal type `term`; "T+V" is type T in an xterm that exports
// XTERM_VERSION=V to its shell, as xterm does ("xterm+XTerm(379)": xterm as Debian starts it);
// "T+NAME=V" is type T with NAME=V in the environment ("xterm+COLORTERM=truecolor":
// cool-retro-term as it starts its shell); "T@P;V;C" is type T in a terminal that says it is
// "P;V;C" when asked who it is ("xterm@0;115;0": cool-retro-term over ssh, where COLORTERM stays
// behind).
void SetTerm(e2e::Launch& l, const std::string& term) {
  const auto at = term.find('@');
  if (at != std::string::npos) l.identity = term.substr(at + 1);
  const std::string type = term.substr(0, at);
  const auto plus = type.find('+');
  l.term = type.substr(0, plus);
  if (plus == std::string::npos) return;
  const std::string said = type.substr(plus + 1);
  const auto equals = said.find('=');
  if (equals == std::string::npos) {
    l.env.emplace_back("XTERM_VERSION", said);
  } else {
    l.env.emplace_back(said.substr(0, equals), said.substr(equals + 1));
  }
}

// Whether a column runs inside a real multiplexer.
bool Inside(const std::string& column) {
  return !ColumnOf(column).multiplexer.empty();
}

// A program under measurement. Inside a multiplexer the pseudo-terminal holds the multiplexer's
// client, and tally stands between the multiplexer and the program to count the program's own
// bytes; its process id and peak memory come from tally's files.
class Run {
 public:
  Run(const e2e::Launch& program, const std::string& column, const TempDir& dir)
      : column_(ColumnOf(column)), folder_(dir.path) {
    e2e::Launch l = program;
    if (column_.multiplexer.empty()) {
      SetTerm(l, column_.term);
      pty_ = std::make_unique<PtySession>(l);
      return;
    }
    log_ = (folder_ / "tally.log").string();
    std::vector<std::string> inner = {TALLY_PROGRAM, log_, program.program};
    inner.insert(inner.end(), program.args.begin(), program.args.end());
    l.term = "xterm-256color";  // the emulator the multiplexer draws on
    l.answers_background = !column_.silent;
    if (column_.multiplexer == "tmux") {
      const std::string conf = (folder_ / "tmux.conf").string();
      // The program through /bin/sh whatever the user's login shell (a system account's refuses).
      std::ofstream(conf) << "set -g status off\nset -g default-shell /bin/sh\n"
                          << "set -g default-terminal " << column_.term << "\n";
      l.program = "/usr/bin/tmux";
      l.args = {"-f", conf, "-S", Socket(), "new-session", "-x", "80", "-y", "25"};
    } else {
      const std::string rc = (folder_ / "screenrc").string();
      std::ofstream(rc) << "startup_message off\nterm " << column_.term << "\n";
      std::filesystem::create_directory(folder_ / "screens");
      std::filesystem::permissions(folder_ / "screens", std::filesystem::perms::owner_all);
      l.env.emplace_back("SCREENDIR", (folder_ / "screens").string());
      l.program = "/usr/bin/screen";
      l.args = {"-c", rc, "-S", "bench"};
    }
    l.args.insert(l.args.end(), inner.begin(), inner.end());
    pty_ = std::make_unique<PtySession>(l);
  }
  ~Run() {
    pty_.reset();
    // A multiplexer's server outlives its client: ended here with whatever it still runs.
    if (column_.multiplexer == "tmux") {
      std::system(("/usr/bin/tmux -S " + Socket() + " kill-server 2>/dev/null").c_str());
    } else if (!column_.multiplexer.empty()) {
      std::system(("SCREENDIR=" + (folder_ / "screens").string() +
                   " /usr/bin/screen -S bench -X quit >/dev/null 2>&1")
                      .c_str());
    }
  }
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  PtySession& pty() { return *pty_; }
  // The bytes the program has written so far.
  std::size_t Bytes() const {
    if (log_.empty()) return pty_->BytesWritten();
    std::error_code e;
    const auto n = std::filesystem::file_size(log_, e);
    return e ? 0 : static_cast<std::size_t>(n);
  }
  // The program's process id (waiting for tally to start it).
  pid_t Pid() {
    if (log_.empty()) return pty_->pid();
    if (pid_ > 0) return pid_;
    Need(pty_->WaitUntil([&] { return std::filesystem::exists(log_ + ".pid"); }, "the program"));
    pid_ = std::stoi(ReadAll(log_ + ".pid"));
    return pid_;
  }
  // The peak resident memory in KiB once the program has ended cleanly.
  long EndedPeakKiB(const char* name) {
    const auto end = pty_->WaitExit(Ms(10000));
    if (!end || !end->exited || end->code != 0)
      throw std::runtime_error(std::string(name) + " did not end cleanly: " +
                               (end ? e2e::Describe(*end) : "still running"));
    if (log_.empty()) return end->usage.ru_maxrss;
    Need(pty_->WaitUntil([&] { return std::filesystem::exists(log_ + ".rss"); }, "the end"));
    return std::stol(ReadAll(log_ + ".rss"));
  }

 private:
  std::string Socket() const { return (folder_ / "tmux.socket").string(); }

  Column column_;
  std::filesystem::path folder_;
  std::string log_;  // the program's bytes, logged by tally; empty: counted by the session
  std::unique_ptr<PtySession> pty_;
  pid_t pid_ = 0;
};

// Reads output until none has come for `quiet`; gives up after `limit`.
void Settle(PtySession& s, Ms quiet = Ms(40), Ms limit = Ms(5000)) {
  const auto give_up = Clock::now() + limit;
  while (s.Pump(quiet) > 0 && Clock::now() < give_up) {
  }
}

// What the scheduler and the kernel have counted for a process so far.
struct ProcessCounts {
  double run_seconds = 0;         // on a CPU
  unsigned long long runs = 0;    // times it was put on a CPU: its wake-ups
  unsigned long long writes = 0;  // write calls
};

ProcessCounts Counts(pid_t pid) {
  const std::string proc = "/proc/" + std::to_string(pid);
  std::ifstream sched(proc + "/schedstat");
  unsigned long long ns = 0, queued_ns = 0;
  ProcessCounts c;
  if (!(sched >> ns >> queued_ns >> c.runs))
    throw std::runtime_error("no /proc/PID/schedstat to read CPU time from");
  c.run_seconds = static_cast<double>(ns) / 1e9;
  std::ifstream io(proc + "/io");
  for (std::string name; io >> name;) {
    unsigned long long v = 0;
    io >> v;
    if (name == "syscw:") c.writes = v;
  }
  return c;
}

// A wait with nothing typed: the program's share of one core in per cent, and per second its
// bytes, write calls and wake-ups.
struct Wait {
  double share = 0, bytes = 0, writes = 0, wakeups = 0;
};

Wait Idle(Run& r, int ms) {
  PtySession& s = r.pty();
  const ProcessCounts from = Counts(r.Pid());
  const std::size_t bytes_from = r.Bytes();
  const auto start = Clock::now();
  const auto until = start + Ms(ms);
  while (Clock::now() < until) s.Pump(Ms(20));
  const ProcessCounts to = Counts(r.Pid());
  const double t = Since(start);
  return {100 * (to.run_seconds - from.run_seconds) / t,
          static_cast<double>(r.Bytes() - bytes_from) / t,
          static_cast<double>(to.writes - from.writes) / t,
          static_cast<double>(to.runs - from.runs) / t};
}

// Starts a program and returns the milliseconds from the start to the end of its first burst of
// output (its first complete frame): the last byte before a quiet spell.
double FirstFrame(std::unique_ptr<Run>& r, const e2e::Launch& l, const std::string& column,
                  const TempDir& dir) {
  const auto start = Clock::now();
  r = std::make_unique<Run>(l, column, dir);
  PtySession& s = r->pty();
  if (s.Pump(Ms(5000)) == 0) throw std::runtime_error(l.program + " wrote nothing");
  auto last = Clock::now();
  while (s.Pump(Ms(15)) > 0) last = Clock::now();
  return std::chrono::duration<double, std::milli>(last - start).count();
}

std::string Trimmed(std::string t) {
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

// Waits for `text`, then types `keys`.
void Answer(PtySession& s, std::string_view text, std::string_view keys, Ms timeout = Ms(5000)) {
  Need(s.WaitForText(text, timeout));
  s.Send(keys);
}

// How often each cell has been sent so far, row by row.
std::vector<int> Sends(const PtySession& s) {
  std::vector<int> v;
  for (int y = 1; y <= s.screen().rows(); ++y)
    for (int x = 1; x <= s.screen().cols(); ++x) v.push_back(s.screen().Sends(x, y));
  return v;
}

// The cells sent more than once since `mark`.
int SentTwice(const PtySession& s, const std::vector<int>& mark) {
  const std::vector<int> now = Sends(s);
  int n = 0;
  for (std::size_t i = 0; i < now.size() && i < mark.size(); ++i) n += now[i] - mark[i] >= 2;
  return n;
}

// Resizes the window to `cols` x 25 and waits until the program has painted its screen again
// and written nothing more for a while (a multiplexer may pass the new size on later).
void Repaint(Run& r, int cols) {
  PtySession& s = r.pty();
  const std::size_t from = r.Bytes();
  s.Resize(cols, 25);
  Need(s.WaitUntil([&] { return r.Bytes() > from; }, "the repaint"));
  for (std::size_t seen = 0; seen != r.Bytes();) {
    seen = r.Bytes();
    Settle(s, Ms(60));
  }
}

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

// A key over the slow line: how long its effect took to show, and the bytes queued on the line
// ahead of it when it was typed and at most in the wait before it.
struct SlowKey {
  double seconds = 0;
  std::size_t ahead = 0, most = 0;
  bool taken = false;
};

// The states timed over the slow line; the last two on a terminal that never answers a query.
enum Slow { kTitle, kDice, kStream, kSaver, kSilentTitle, kSilentStream, kSlowCount };

// Everything the bench measures on one terminal type.
struct Figures {
  std::string term;
  double game_first_ms = 0, mill_first_ms = 0;
  std::size_t title_paint = 0;
  long game_peak_kib = 0, mill_peak_kib = 0;
  Wait title, prompt, dice, pause, saver;
  double stream_share = 0;
  std::vector<std::size_t> turn_bytes, move_end_bytes, repaint_bytes;
  std::vector<int> turn_twice;
  std::vector<int> turn_roll;  // the dice of each counted turn: their total, and whether a double
  std::vector<double> step_ms;
  std::vector<long> sentence_bytes, sentence_len;
  int unmatched_sentences = 0;
  std::array<SlowKey, kSlowCount> slow{};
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

e2e::Launch GameLaunch(const std::string& program, const TempDir& dir) {
  e2e::Launch l;
  l.program = program;
  l.env = {{"TITSCR_SEED", "2024"}};
  l.cwd = dir.path.string();
  return l;
}

void WriteBoard(const TempDir& dir, const std::string& shipped_board) {
  std::ofstream(dir.path / "board.dat", std::ios::binary) << BenchBoard(ReadAll(shipped_board));
}

// From the title through the players' names to the first roll of the roll-off.
void ToRollOff(PtySession& s, Ms timeout) {
  Answer(s, "Press any key to continue", " ", timeout);
  Answer(s, "How many players?", "2\r", timeout);
  Answer(s, "Player 1?", "Ann\r", timeout);
  Answer(s, "Player 2?", "Bob\r", timeout);
}

bool RollOffRoll(const PtySession& s, int roll) {
  return s.screen().Row(6 + 3 * roll) == "Press key to stop dice";
}

// Plays the game from the title through `steps` steps of moves to the final scores.
void BenchGame(const std::string& program, const std::string& shipped_board, int steps,
               Figures& f) {
  TempDir dir;
  WriteBoard(dir, shipped_board);
  std::unique_ptr<Run> run;
  f.game_first_ms = FirstFrame(run, GameLaunch(program, dir), f.term, dir);
  Run& r = *run;
  PtySession& s = r.pty();
  Need(s.WaitForText("Press any key to continue"));
  f.title_paint = r.Bytes();
  f.title = Idle(r, 3000);
  s.Send(" ");
  Need(s.WaitForText("How many players?"));
  Settle(s);
  f.prompt = Idle(r, 3000);
  s.Send("2\r");
  Answer(s, "Player 1?", "Ann\r");
  Answer(s, "Player 2?", "Bob\r");
  for (int roll = 1; roll <= 2; ++roll) {
    Need(s.WaitUntil([&] { return RollOffRoll(s, roll); }, "a roll of the roll-off"));
    if (roll == 1) {
      Settle(s);
      f.dice = Idle(r, 3000);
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
  // A turn runs from the key that stops the dice to the next "Press key to stop dice"; the end
  // of a move from the key of its last step. Cells are counted per answer to one key.
  bool counting = false;
  std::size_t turn_from = 0, move_end_from = 0;
  int twice = 0, roll_key = 0;
  std::vector<int> mark;
  for (;;) {
    // The panel names the mover and the dice spin.
    Need(s.WaitUntil(
        [&] {
          return Trimmed(s.screen().Ascii(55, 15, 12)) == names[mover] &&
                 s.screen().Ascii(55, 16, 22) == "Press key to stop dice";
        },
        "the next turn"));
    Settle(s);
    if (counting) {
      f.turn_bytes.push_back(r.Bytes() - turn_from);
      f.turn_roll.push_back(roll_key);
      f.move_end_bytes.push_back(r.Bytes() - move_end_from);
      f.turn_twice.push_back(twice + SentTwice(s, mark));
      counting = false;
      // A whole repaint of this same screen: a resize makes the terminal backend paint all of
      // it again from a cleared terminal; the repaint back at 80x25 is the one counted.
      const std::string before = s.Dump();
      Repaint(r, 81);
      const std::size_t from = r.Bytes();
      Repaint(r, 80);
      f.repaint_bytes.push_back(r.Bytes() - from);
      if (s.Dump() != before)
        throw std::runtime_error("the repaint changed the screen from\n" + before + "to\n" +
                                 s.Dump());
    }
    const bool done = static_cast<int>(f.step_ms.size()) >= steps;
    turn_from = r.Bytes();
    twice = 0;
    mark = Sends(s);
    s.Send(" ");
    Need(s.WaitUntil([&] { return s.screen().Ascii(55, 18, 13) == "You rolled a "; }, "the roll"));
    const std::string roll = s.screen().Ascii(68, 18, 3);
    const int total = (roll[0] - '0') + (roll[2] - '0');
    roll_key = 2 * total + (roll[0] == roll[2]);
    if (mover != gobrik && total == 7) {
      mover = 3 - mover;  // the ghost stands still
      continue;
    }
    Need(s.WaitUntil([&] { return s.screen().Ascii(55, 20, 8) == "Move Guy"; }, "Move Guy"));
    if (done) break;
    Walker& w = pieces[mover];
    for (int k = 1; k <= total; ++k) {
      Settle(s, Ms(10));
      const int to = w.Next();
      if (k == total) {
        counting = true;
        move_end_from = r.Bytes();
      }
      twice += SentTwice(s, mark);
      mark = Sends(s);
      const char32_t digit = U'0' + mover;
      char left[3];
      std::snprintf(left, sizeof left, "%2d", total - k);
      const auto sent = Clock::now();
      s.Send(w.dir > 0 ? e2e::key::Right : e2e::key::Left);
      // Finished: the piece shows on its new cell and, within the move, the count of steps left.
      Need(s.WaitUntil(
          [&] {
            return s.screen().Glyph(to, w.row) == digit &&
                   (k == total || s.screen().Ascii(70, 20, 2) == left);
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
  f.game_peak_kib = r.EndedPeakKiB("gobrikboard");
}

// The rows of the emulator's screen, 1 to 25.
std::vector<std::string> Rows(const PtySession& s) {
  std::vector<std::string> rows(26);
  for (int y = 1; y <= 25; ++y) rows[y] = s.screen().Row(y);
  return rows;
}

// Runs the sentence stream until `count` sentences have scrolled the screen, counting each one's
// bytes beside its length.
void BenchSentences(Run& r, int count, Figures& f) {
  PtySession& s = r.pty();
  // Each sentence is one burst of output, a pause of 100 ms apart.
  const auto give_up = Clock::now() + Ms(30000);
  std::vector<std::string> prev = Rows(s);
  int prev_y = s.screen().CursorY();
  const double run_from = Counts(r.Pid()).run_seconds;
  std::optional<Clock::time_point> stream_from;
  double stream_run_from = run_from;
  while (static_cast<int>(f.sentence_bytes.size()) < count) {
    if (Clock::now() > give_up) throw std::runtime_error("the sentences stopped coming");
    const std::size_t from = r.Bytes();
    if (s.Pump(Ms(1000)) == 0) continue;
    while (s.Pump(Ms(30)) > 0) {
    }
    const std::size_t bytes = r.Bytes() - from;
    std::vector<std::string> cur = Rows(s);
    if (prev_y == 25) {
      if (!stream_from) {
        stream_from = Clock::now();
        stream_run_from = Counts(r.Pid()).run_seconds;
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
    f.stream_share = 100 * (Counts(r.Pid()).run_seconds - stream_run_from) / Since(*stream_from);
}

e2e::Launch MillLaunch(const std::string& program, const TempDir& dir, const std::string& sample) {
  std::filesystem::copy_file(sample, dir.path / "SAMPLE.BMD");
  e2e::Launch l;
  l.program = program;
  l.env = {{"TITSCR_SEED", "42"}};
  l.cwd = dir.path.string();
  return l;
}

// From the title to the sample file's sentences at `delay`.
void ToSentences(PtySession& s, const char* delay, bool load, Ms timeout) {
  if (load) {
    Answer(s, "Press any key to continue", " ", timeout);
    Answer(s, "Your Choice:", "10\r", timeout);
    Answer(s, "Enter the filename without extension:", "SAMPLE\r", timeout);
    Answer(s, "File Loaded:  SAMPLE.BMD", "7\r", timeout);
  } else {
    Answer(s, "Your Choice:", "7\r", timeout);
  }
  Answer(s, "Enter delay time:", std::string(delay) + "\r", timeout);
  Answer(s, "Do you want to have the data in a file also?", "n\r", timeout);
  Need(s.WaitUntil([&] { return !s.screen().Contains("Enter delay time:"); }, "the sentences",
                   timeout));
}

// Runs the sentence generator: the sentences at delay 100, a long pause between two sentences,
// the screen saver.
void BenchMill(const std::string& program, const std::string& sample, Figures& f) {
  TempDir dir;
  std::unique_ptr<Run> run;
  f.mill_first_ms = FirstFrame(run, MillLaunch(program, dir, sample), f.term, dir);
  Run& r = *run;
  PtySession& s = r.pty();
  ToSentences(s, "100", true, Ms(5000));
  BenchSentences(r, 40, f);
  s.Send("x");
  Answer(s, "Press a key to return to menu", " ");
  Need(s.WaitForText("Choose one of the following:"));

  ToSentences(s, "5000", false, Ms(5000));
  Settle(s);
  f.pause = Idle(r, 3000);
  s.Send("x");
  Answer(s, "Press a key to return to menu", " ");
  Need(s.WaitForText("Choose one of the following:"));

  Answer(s, "Your Choice:", "13\r");
  Need(s.WaitForText("SCREEN SAVER"));
  Need(s.WaitUntil([&] { return !s.screen().Contains("SCREEN SAVER"); }, "the saver's digits",
                   Ms(10000)));
  f.saver = Idle(r, 3000);
  s.Send(" ");
  Need(s.WaitForText("Choose one of the following:"));
  Answer(s, "Your Choice:", "14\r");
  f.mill_peak_kib = r.EndedPeakKiB("blathermill");
}

// Waits `wait_s` in the state reached (and then until `ready`, when given), then types `key` and
// times it until `effect` shows.
SlowKey TimeKey(PtySession& s, double wait_s, std::string_view key,
                const std::function<bool()>& effect, std::string_view what,
                const std::function<bool()>& ready = {}) {
  s.link()->ResetPeak();
  const auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                        std::chrono::duration<double>(wait_s));
  while (Clock::now() < until) s.Pump(Ms(20));
  if (ready) Need(s.WaitUntil(ready, "the moment to type", kSlowTimeout));
  s.Pump();
  SlowKey k;
  k.most = s.link()->PeakQueued();
  k.ahead = s.link()->Queued();
  const auto sent = Clock::now();
  s.Send(key);
  Need(s.WaitUntil(effect, what, kSlowTimeout));
  k.seconds = Since(sent);
  k.taken = true;
  return k;
}

// One state of a program over the slow line, in a session of its own.
SlowKey SlowRun(Slow which, const std::string& game, const std::string& board,
                const std::string& mill, const std::string& sample, const std::string& term,
                double wait_s) {
  const bool silent = which == kSilentTitle || which == kSilentStream;
  if (silent) which = which == kSilentTitle ? kTitle : kStream;
  TempDir dir;
  e2e::Launch l;
  if (which == kTitle || which == kDice) {
    WriteBoard(dir, board);
    l = GameLaunch(game, dir);
  } else {
    l = MillLaunch(mill, dir, sample);
  }
  SetTerm(l, term);
  l.link_bytes_per_second = kSlowLinkBytesPerSecond;
  // Neither the Linux console nor a VT100 answers the colour query.
  l.answers_background = !silent && term != "linux" && term != "vt100";
  // A terminal that never answers stands on a serial line, whose driver reports its speed.
  if (silent) l.line_speed = B9600;
  PtySession s(l);
  if (silent) s.SetAnswers(PtySession::Answers::Dropped);
  switch (which) {
    case kTitle:
      Need(s.WaitForText("Press any key to continue", kSlowTimeout));
      return TimeKey(
          s, wait_s, " ", [&] { return s.screen().Contains("How many players?"); },
          "the players' question");
    case kDice:
      ToRollOff(s, kSlowTimeout);
      Need(s.WaitUntil([&] { return RollOffRoll(s, 1); }, "the roll-off", kSlowTimeout));
      return TimeKey(
          s, wait_s, " ", [&] { return s.screen().Contains("You rolled a "); }, "the roll");
    case kStream:
      ToSentences(s, "100", true, kSlowTimeout);
      return TimeKey(
          s, wait_s, "x", [&] { return s.screen().Contains("Press a key to return to menu"); },
          "the end of the sentences");
    default:
      Answer(s, "Press any key to continue", " ", kSlowTimeout);
      Answer(s, "Your Choice:", "13\r", kSlowTimeout);
      Need(s.WaitForText("SCREEN SAVER", kSlowTimeout));
      Need(s.WaitUntil([&] { return !s.screen().Contains("SCREEN SAVER"); }, "the saver's digits",
                       kSlowTimeout));
      break;
  }
  // The key is typed just as a new digit shows: the longest a key can wait in the saver.
  std::string shown;
  return TimeKey(
      s, wait_s, " ", [&] { return s.screen().Contains("Choose one of the following:"); },
      "the menu",
      [&] {
        std::string now;
        for (int y = 1; y <= 25; ++y) now += s.screen().Row(y) + "\n";
        const bool fresh =
            !shown.empty() && now != shown && now.find_first_not_of('\n') != std::string::npos;
        shown = now;
        return fresh;
      });
}

// Every state on every terminal type at once, each in a thread of its own: the line's pace, not
// the machine, sets how long they take.
void BenchSlow(const std::string& game, const std::string& board, const std::string& mill,
               const std::string& sample, double wait_s, std::vector<Figures>& all) {
  std::vector<std::thread> threads;
  std::vector<std::exception_ptr> errors(all.size() * kSlowCount);
  for (std::size_t t = 0; t < all.size(); ++t) {
    // Inside a multiplexer the slow line would stand between it and the emulator, where the
    // multiplexer and not the program sets the pace.
    if (Inside(all[t].term)) continue;
    for (int w = 0; w < kSlowCount; ++w) {
      threads.emplace_back([&, t, w] {
        try {
          all[t].slow[static_cast<std::size_t>(w)] =
              SlowRun(static_cast<Slow>(w), game, board, mill, sample, all[t].term, wait_s);
        } catch (const std::exception& e) {
          errors[t * kSlowCount + static_cast<std::size_t>(w)] = std::make_exception_ptr(
              std::runtime_error("TERM=" + all[t].term + " over the slow line: " + e.what()));
        }
      });
    }
  }
  for (auto& th : threads) th.join();
  for (auto& e : errors)
    if (e) std::rethrow_exception(e);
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

std::string Format(const char* fmt, double a, double b = 0) {
  char buf[64];
  std::snprintf(buf, sizeof buf, fmt, a, b);
  return buf;
}

// A figure on one terminal type, and whether it meets its target (always when it has none).
struct Cell {
  std::string text;
  bool met = true;
};

// The table: a row for each figure, a column for each terminal type, then the target. A figure
// that misses its target is marked with a star.
class Table {
 public:
  explicit Table(const std::vector<Figures>& all) : all_(all) {
    std::string header = "| Figure |";
    std::string rule = "|---|";
    for (const Figures& f : all) header += " " + f.term + " |", rule += "---|";
    std::printf("%s Target |\n%s---|\n", header.c_str(), rule.c_str());
  }
  void Row(const std::string& what, const std::function<Cell(const Figures&)>& figure,
           const char* target = "") {
    std::string line = "| " + what + " |";
    for (const Figures& f : all_) {
      const Cell c = figure(f);
      line += " " + c.text + (c.met ? "" : " *") + " |";
    }
    std::printf("%s %s |\n", line.c_str(), target);
  }

 private:
  const std::vector<Figures>& all_;
};

double WorstMoveEnd(const Figures& f) {
  double worst = 0;
  for (std::size_t i = 0; i < f.move_end_bytes.size(); ++i)
    worst = std::max(worst, 100.0 * static_cast<double>(f.move_end_bytes[i]) /
                                static_cast<double>(f.repaint_bytes[i]));
  return worst;
}

std::vector<long> BeyondLength(const Figures& f) {
  std::vector<long> over;
  for (std::size_t i = 0; i < f.sentence_bytes.size(); ++i)
    over.push_back(f.sentence_bytes[i] - f.sentence_len[i]);
  return over;
}

// Whether a column is one of `terms`; every column inside a real multiplexer counts among them.
bool Among(const std::string& term, std::initializer_list<const char*> terms) {
  return Inside(term) || std::find(terms.begin(), terms.end(), term) != terms.end();
}

void Print(const std::vector<Figures>& all, bool slow) {
  const Figures* base = nullptr;
  for (const Figures& f : all)
    if (f.term == "xterm-256color") base = &f;
  auto d = [](auto v) { return static_cast<double>(v); };
  // Against xterm-256color's median, for the terminal types that have a target for it.
  auto ratio = [&](const Figures& f, const std::vector<std::size_t> Figures::*v,
                   std::initializer_list<const char*> bound) -> Cell {
    if (!base || Median(base->*v) == 0) return {"-"};
    const double r = d(Median(f.*v)) / d(Median(base->*v));
    return {Format("%.2f", r), !Among(f.term, bound) || r <= 1.1};
  };
  // Games differ between runs, so each turn is held against xterm-256color's turns with the same
  // dice (their median); the median and the largest of those ratios.
  auto turn_ratio = [&](const Figures& f) -> Cell {
    if (!base) return {"-"};
    std::vector<double> ratios;
    for (std::size_t i = 0; i < f.turn_bytes.size(); ++i) {
      std::vector<std::size_t> same;
      for (std::size_t j = 0; j < base->turn_bytes.size(); ++j)
        if (base->turn_roll[j] == f.turn_roll[i]) same.push_back(base->turn_bytes[j]);
      if (!same.empty()) ratios.push_back(d(f.turn_bytes[i]) / d(Median(same)));
    }
    if (ratios.empty()) return {"-"};
    const double m = Median(ratios);
    return {Format("%.2f / %.2f", m, Max(ratios)) + " (" + std::to_string(ratios.size()) + ")",
            !Among(f.term, {"screen", "tmux-256color", "vt100"}) || m <= 1.1};
  };

  Table t(all);
  t.Row("title screen: first paint, bytes",
        [&](const Figures& f) { return Cell{std::to_string(f.title_paint)}; });
  t.Row(
      "title screen: first paint over 9600 baud (its bytes at 960 a second)",
      [&](const Figures& f) {
        const double s = d(f.title_paint) / kSlowLinkBytesPerSecond;
        return Cell{Format("%.2f s", s), !Inside(f.term) || s <= 1.0};
      },
      "<= 1.0 s (inside tmux and screen)");
  t.Row("title screen: bytes a second",
        [&](const Figures& f) { return Cell{Format("%.0f", f.title.bytes)}; });
  t.Row("game turn, end of the dice spin to the next, bytes (median / max)", [&](const Figures& f) {
    return Cell{Format("%.0f / %.0f", d(Median(f.turn_bytes)), d(Max(f.turn_bytes)))};
  });
  t.Row("game turn against xterm-256color's with the same dice (median / max, turns)", turn_ratio,
        "median <= 1.1 (screen, tmux, vt100)");
  t.Row("game turns counted",
        [&](const Figures& f) { return Cell{std::to_string(f.turn_bytes.size())}; });
  t.Row("end of a move, last step to the next dice, bytes (median / max)", [&](const Figures& f) {
    return Cell{Format("%.0f / %.0f", d(Median(f.move_end_bytes)), d(Max(f.move_end_bytes)))};
  });
  t.Row("full repaint of the same screen, bytes (median)",
        [&](const Figures& f) { return Cell{Format("%.0f", d(Median(f.repaint_bytes)))}; });
  t.Row(
      "full repaint against xterm-256color (medians)",
      [&](const Figures& f) {
        return ratio(f, &Figures::repaint_bytes, {"screen", "tmux-256color", "vt100", "xterm"});
      },
      "<= 1.1 (screen, tmux, vt100, xterm)");
  t.Row(
      "end of a move / full repaint, worst turn",
      [&](const Figures& f) {
        const double w = WorstMoveEnd(f);
        return Cell{Format("%.1f %%", w), !f.move_end_bytes.empty() && w <= 10};
      },
      "<= 10 %");
  t.Row(
      "cells sent twice in the answer to one key, a turn (median / max)",
      [&](const Figures& f) {
        return Cell{Format("%.0f / %.0f", d(Median(f.turn_twice)), d(Max(f.turn_twice))),
                    !f.turn_twice.empty() && Max(f.turn_twice) == 0};
      },
      "0");
  t.Row("dice spin: bytes a frame", [&](const Figures& f) {
    return Cell{f.dice.writes > 0 ? Format("%.1f", f.dice.bytes / f.dice.writes) : "-"};
  });
  t.Row(
      "dice spin: frames a second",
      [&](const Figures& f) {
        return Cell{Format("%.1f", f.dice.writes), f.dice.writes <= 25};
      },
      "<= 25");
  t.Row(
      "dice spin: wake-ups a second",
      [&](const Figures& f) {
        return Cell{Format("%.1f", f.dice.wakeups), f.dice.wakeups <= 25};
      },
      "<= 25");
  t.Row("scrolled sentence, bytes (median / max)", [&](const Figures& f) {
    return Cell{Format("%.0f / %.0f", d(Median(f.sentence_bytes)), d(Max(f.sentence_bytes)))};
  });
  t.Row("scrolled sentence, its own length (median)",
        [&](const Figures& f) { return Cell{Format("%.0f", d(Median(f.sentence_len)))}; });
  t.Row(
      "scrolled sentence, bytes beyond its length (max)",
      [&](const Figures& f) {
        const std::vector<long> over = BeyondLength(f);
        return Cell{
            Format("%+.0f", d(Max(over))) +
                (f.unmatched_sentences
                     ? " (" + std::to_string(f.unmatched_sentences) + " unmatched)"
                     : ""),
            !over.empty() && Max(over) <= (Inside(f.term) ? 40 : 32) && f.unmatched_sentences == 0};
      },
      "<= +32 (+40 inside tmux and screen)");
  const std::pair<const char*, Wait Figures::*> waits[] = {
      {"wait 3 s: title screen, share of one core", &Figures::title},
      {"wait 3 s: number prompt, share of one core", &Figures::prompt},
      {"wait 3 s: pause between sentences, share of one core", &Figures::pause},
      {"wait 3 s: screen saver, share of one core", &Figures::saver},
  };
  for (const auto& [what, wait_field] : waits)
    t.Row(
        what,
        [&, w = wait_field](const Figures& f) {
          return Cell{Format("%.2f %%", (f.*w).share), (f.*w).share <= 1};
        },
        "<= 1 %");
  t.Row(
      "wait 3 s: spinning dice, share of one core",
      [&](const Figures& f) {
        return Cell{Format("%.2f %%", f.dice.share), f.dice.share <= 0.2};
      },
      "<= 0.2 %");
  t.Row("sentence stream at delay 100, share of one core",
        [&](const Figures& f) { return Cell{Format("%.2f %%", f.stream_share)}; });
  t.Row("screen saver: bytes a second",
        [&](const Figures& f) { return Cell{Format("%.0f", f.saver.bytes)}; });
  t.Row(
      "key to finished update, median",
      [&](const Figures& f) {
        const double m = Median(f.step_ms);
        return Cell{Format("%.2f ms", m), !f.step_ms.empty() && m <= 2};
      },
      "<= 2 ms");
  t.Row("key to finished update, 99th percentile",
        [&](const Figures& f) { return Cell{Format("%.2f ms", Percentile(f.step_ms, 99))}; });
  t.Row("key to finished update, steps counted",
        [&](const Figures& f) { return Cell{std::to_string(f.step_ms.size())}; });
  const std::pair<const char*, long Figures::*> peaks[] = {
      {"gobrikboard: peak resident memory", &Figures::game_peak_kib},
      {"blathermill: peak resident memory", &Figures::mill_peak_kib},
  };
  for (const auto& [what, peak_field] : peaks)
    t.Row(
        what,
        [&, kib = peak_field](const Figures& f) {
          return Cell{Format("%.1f MB", d(f.*kib) / 1024), f.*kib <= 8 * 1024};
        },
        "<= 8 MB");
  const std::pair<const char*, double Figures::*> firsts[] = {
      {"gobrikboard: start to first complete frame", &Figures::game_first_ms},
      {"blathermill: start to first complete frame", &Figures::mill_first_ms},
  };
  for (const auto& [what, first_field] : firsts)
    t.Row(
        what,
        [&, ms = first_field](const Figures& f) {
          return Cell{Format("%.1f ms", f.*ms), f.*ms <= 50};
        },
        "<= 50 ms");
  if (!slow) return;
  const char* const states[kSlowCount] = {"title screen",
                                          "dice spin",
                                          "sentences at delay 100",
                                          "screen saver",
                                          "never answering, title screen",
                                          "never answering, sentences at delay 100"};
  for (int w = 0; w < kSlowCount; ++w) {
    const auto k = static_cast<std::size_t>(w);
    const bool silent = w == kSilentTitle || w == kSilentStream;
    const double most_s = silent ? 1.0 : 0.5;
    const std::size_t most_ahead = silent ? 480 : 240;
    t.Row(
        std::string("9600 baud, ") + states[w] + ": key to its effect",
        [&](const Figures& f) {
          if (!f.slow[k].taken) return Cell{"-"};
          return Cell{Format("%.2f s", f.slow[k].seconds), f.slow[k].seconds <= most_s};
        },
        silent ? "<= 1.0 s" : "<= 0.5 s");
    t.Row(
        std::string("9600 baud, ") + states[w] + ": bytes queued ahead of the key / most before",
        [&](const Figures& f) {
          if (!f.slow[k].taken) return Cell{"-"};
          return Cell{Format("%.0f / %.0f", d(f.slow[k].ahead), d(f.slow[k].most)),
                      f.slow[k].ahead <= most_ahead};
        },
        silent ? "<= 480 ahead" : "<= 240 ahead");
  }
}

// The terminal types named by --terms.
std::vector<std::string> Terms(const std::string& list) {
  if (list == "all") return {std::begin(kAllTerms), std::end(kAllTerms)};
  std::vector<std::string> out;
  std::stringstream in(list);
  for (std::string t; std::getline(in, t, ',');)
    if (!t.empty()) out.push_back(t);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> files;
  int steps = 200;
  std::string terms = "xterm-256color";
  double slow_wait = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--steps=", 0) == 0) {
      steps = std::atoi(a.c_str() + 8);
    } else if (a.rfind("--terms=", 0) == 0) {
      terms = a.substr(8);
    } else if (a.rfind("--slow-link=", 0) == 0) {
      slow_wait = std::atof(a.c_str() + 12);
    } else {
      files.push_back(a);
    }
  }
  if (files.size() != 4 || Terms(terms).empty()) {
    std::fprintf(stderr,
                 "usage: %s GOBRIKBOARD BLATHERMILL BOARD_DAT SAMPLE_BMD [--steps=N] "
                 "[--terms=all|TERM,TERM...] [--slow-link=SECONDS]\n",
                 argv[0]);
    return 2;
  }
  try {
    // The programs start in scratch folders, so every path is made absolute first.
    for (auto& p : files) p = std::filesystem::absolute(p).string();
    std::vector<Figures> all;
    for (const std::string& term : Terms(terms)) {
      Figures f;
      f.term = term;
      try {
        BenchGame(files[0], files[2], steps, f);
        BenchMill(files[1], files[3], f);
      } catch (const std::exception& e) {
        throw std::runtime_error("TERM=" + term + ": " + e.what());
      }
      all.push_back(std::move(f));
    }
    // After the others: the slow line's sessions run side by side.
    if (slow_wait > 0) BenchSlow(files[0], files[2], files[1], files[3], slow_wait, all);
    Print(all, slow_wait > 0);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "programs_bench: %s\n", e.what());
    return 1;
  }
}
