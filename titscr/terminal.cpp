// The real terminal behind the console: it shows the screen model (code page 437 glyphs, the PC
// colours on black) through the renderer, which writes every byte of it, reads the keyboard
// itself from standard input through the key decoder, and owns every change it makes to the
// terminal, undoing them on each way out, signals included. Curses only describes the terminal
// (terminfo), sets its modes up and gives it back.
//
// Output is paced to how far the terminal has got: a frame ends with a device status query,
// which the terminal answers only once it has processed every byte before it, and no other
// frame goes out until the answer has come (or a short fallback has passed). Frames the program
// makes meanwhile are not queued: the newest model goes out when the line is free, in parts
// small enough that a key never waits behind much output on a slow line.
//
// Signal handlers only set a flag and write a byte to a pipe that the wait polls, so that all
// the real work (ending the program, resizing, suspending) happens in the wait, outside them.
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>

#include "backend.h"
#include "console.h"
#include "cp437.h"
#include "keydecode.h"
#include "render.h"
#include "screen.h"
#ifdef TITSCR_WINDOW
#include "window/window.h"
#endif

#define NCURSES_NOMACROS
#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>

namespace titscr {
namespace {

// --- What the signal handlers share with the rest: the flags, the wake-up pipe and what a
// crash handler needs to give the terminal back. Handlers may touch nothing else. ---

volatile sig_atomic_t halt_signal = 0;
volatile sig_atomic_t resized = 0;
volatile sig_atomic_t suspend_asked = 0;
volatile sig_atomic_t continued = 0;
int wake_pipe[2] = {-1, -1};

volatile sig_atomic_t have_termios = 0;
struct termios original_termios;
// The terminal's own strings for "attributes off", "cursor normal" and "leave the alternate
// screen", filled before the first crash handler can run.
char reset_bytes[256];
std::size_t reset_len = 0;

constexpr int kHaltSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kCrashSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
constexpr int kJobSignals[] = {SIGWINCH, SIGTSTP, SIGCONT};

// Wakes the wait from a handler; a full pipe already wakes it.
void Wake() {
  const int saved = errno;
  const char b = 0;
  if (write(wake_pipe[1], &b, 1) < 0) {
  }
  errno = saved;
}

// A break, termination or hang-up: the wait ends the program.
void OnHaltSignal(int sig) {
  if (!halt_signal) halt_signal = sig;
  Wake();
}

// A resize, a suspension or a continuation: the wait acts on it.
void OnJobSignal(int sig) {
  if (sig == SIGWINCH) resized = 1;
  if (sig == SIGTSTP) suspend_asked = 1;
  if (sig == SIGCONT) continued = 1;
  Wake();
}

// Gives the terminal back with async-signal-safe calls only, then dies of the signal as it
// would have without us.
void OnCrashSignal(int sig) {
  if (have_termios) tcsetattr(STDIN_FILENO, TCSANOW, &original_termios);
  if (write(STDOUT_FILENO, reset_bytes, reset_len) < 0) {
  }
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  raise(sig);
}

// Makes the descriptor non-blocking and closed on exec.
void SetPipeFlags(int fd) {
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  fcntl(fd, F_SETFD, FD_CLOEXEC);
}

// The name the program was started under, for its messages.
const char* ProgramName() {
#if defined(__APPLE__) || defined(__FreeBSD__)
  return getprogname();
#else
  return program_invocation_short_name;
#endif
}

// Whether characters are encoded in UTF-8 in the current locale.
bool Utf8Locale() {
  const char* cs = nl_langinfo(CODESET);
  return cs && (std::strcmp(cs, "UTF-8") == 0 || std::strcmp(cs, "utf8") == 0);
}

// The device status query, and the query for the default background colour.
constexpr std::string_view kStatusQuery = "\x1b[5n";
constexpr std::string_view kBackgroundQuery = "\x1b]11;?\x1b\\";
// How long the first frame waits for the answer to the queries sent at the start.
constexpr uint64_t kStartupWaitMs = 100;
// How long an answer may take beyond the line's own time before it counts as lost: shorter
// while the terminal has never answered.
constexpr uint64_t kFallbackMs = 1000, kUnprovenFallbackMs = 400;
// Queries lost in a row, with none ever answered, after which the terminal is not asked again.
constexpr int kLostBeforeGivingUp = 3;
// The output the line should carry in the time of one part of a frame, and the smallest part.
constexpr double kPartSeconds = 0.15;
constexpr std::size_t kSmallestPart = 64;
// An answer quicker than this, or to fewer bytes than the smallest part, says nothing of the
// line's speed but that it is fast enough.
constexpr uint64_t kQuickAnswerUs = 60000;
// How long ending the program waits for the terminal to show the last frame.
constexpr uint64_t kFinishMs = 10000;

uint64_t MicrosNow() {
  using namespace std::chrono;
  return static_cast<uint64_t>(
      duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

// Whether a colour is dark enough to stand for black (its luma, on the terminal's own scale).
bool Dark(const KeyDecoder::Rgb& c) {
  return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b < 0.15;
}

class Terminal final : public Backend {
 public:
  // Takes the terminal; returns what is missing when it cannot.
  std::string Open();
  // Gives the terminal back as it was found, then writes the `last` screen's text on it when the
  // program came to its end; does nothing the second time.
  void Close(const Screen* last = nullptr);

  void Present(Screen& s) override;
  void Wait(int ms, Screen& s, std::deque<char>& keys) override;
  uint64_t Now() override;
  int MaxRows() override { return LINES; }
  uint64_t ClockSeed() override;
  void Uninterrupted(const std::function<void()>& work) override;
  int PendingHalt() override { return halt_signal ? 128 + halt_signal : 0; }
  bool Behind() override { return !Free() || behind_ || held_frame_; }

 private:
  // The input modes: every key as typed, no echo, signals kept.
  void SetModes();
  // Our handlers for the ending, job-control and crash signals, the originals kept.
  void InstallHandlers();
  void RestoreHandlers();
  // What a crash handler writes to give the screen back.
  void PrepareResetBytes();
  // Shows what changed in the model (all of it after a resize), then the cursor.
  void Paint(Screen& s);
  // Writes bytes to the terminal, all of them.
  void Emit(const std::string& bytes);
  // Writes bytes followed by the status query (unless the terminal does not answer it), and
  // holds further frames until the answer comes.
  void Send(std::string bytes, bool query_alone = false);
  // Whether a frame may go out now: no query unanswered, or its fallback has passed.
  bool Free();
  // Takes the answers the decoder found in the input.
  void TakeAnswers();
  // The most bytes one part of a frame may take.
  std::size_t PartBudget() const;
  // Reads input until every query is answered or `deadline` passes; keys are kept for later and
  // nothing is thrown, for the ways out.
  void AwaitAnswer(uint64_t deadline);
  // Before the first frame: waits briefly for the answers to the start-up queries.
  void AwaitStartup();
  // Shows the rest of the model and lets the terminal answer before it is given back.
  void Finish();
  // Asks for a larger window in place of the screen.
  void ShowNotice(int rows);
  // Acts on what the handlers flagged: ends the program, suspends, resizes, repaints `s`.
  void HandleSignals(Screen& s);
  // Gives the terminal back, stops until continued, then takes it again showing `s`.
  void Suspend(Screen& s);
  // Takes the terminal again after a stop and shows `s` on it whole.
  void Resume(Screen& s);
  // Takes the window's new size and shows `s` on it whole.
  void Resize(Screen& s);
  // Shows `s` whole, or the notice when the window is too small for it.
  void RepaintWhole(Screen& s);
  // Whether the terminal's input is ours: under a wrapper, a Ctrl-Z hands it to the shell at
  // once, before we have stopped, and what arrives then (an answer) is the shell's.
  static bool OwnTerminal();
  // Reads standard input while it is ours; -1 (EIO) when it is not, instead of being stopped.
  static ssize_t ReadOwnInput(char* buf, std::size_t size);
  // Reads what standard input has and decodes it; true when keys reached the queue.
  bool ReadInput(std::deque<char>& keys);
  // Queues decoded keys, or holds them while the notice stands; true when queued.
  bool Deliver(const std::string& decoded, std::deque<char>& keys);
  // Ends the program as after a hang-up.
  [[noreturn]] void InputEnded();

  SCREEN* scr_ = nullptr;
  bool open_ = false;
  bool given_back_ = false;  // the terminal was given to the shell for a suspension
  bool whole_ = true;        // the next present clears the terminal and paints every row
  Renderer renderer_;
  int painted_rows_ = 0;    // rows of the model as last painted
  bool too_small_ = false;  // the notice stands instead of the screen
  int notice_rows_ = 0;     // the rows the notice asked for
  KeyDecoder decoder_;
  int escape_ms_ = KeyDecoder::kEscapeTimeoutMs;
  uint64_t escape_deadline_ = 0;
  bool in_tmux_ = false;  // for the notice: tmux's status line may take the missing row
  std::string held_;      // keys typed while the notice stands, given once the screen shows
  // Pacing: whether the terminal answers the status query at all.
  enum class Answers { Unproven, Yes, Never };
  Answers answers_ = Answers::Unproven;
  int lost_ = 0;                   // queries lost in a row while unproven
  bool in_flight_ = false;         // a query is out, unanswered, its fallback not passed
  int owed_ = 0;                   // queries not answered yet, those past their fallback too
  uint64_t sent_us_ = 0;           // when it went
  std::size_t flight_bytes_ = 0;   // the bytes it followed, itself included
  uint64_t fallback_at_ = 0;       // when it counts as lost (milliseconds)
  double rate_ = 0;                // bytes a second the line was seen to carry; 0: unknown
  bool behind_ = false;            // only part of the last frame went out
  bool held_frame_ = false;        // a frame waits for the line to be free
  bool started_ = false;           // the first frame went out
  bool finishing_ = false;         // the program ends: the last frame goes out whole
  bool background_asked_ = false;  // the background query waits for its answer
  uint64_t startup_deadline_ = 0;
  Screen* model_ = nullptr;  // the model last presented, for the frame at the end
  struct sigaction saved_halt_[std::size(kHaltSignals)] = {};
  struct sigaction saved_crash_[std::size(kCrashSignals)] = {};
  struct sigaction saved_job_[std::size(kJobSignals)] = {};
  stack_t saved_stack_ = {};
  bool handlers_ = false;
};

alignas(16) char crash_stack[64 * 1024];

std::string Terminal::Open() {
  if (!isatty(STDIN_FILENO)) return "standard input is not a terminal";
  if (!isatty(STDOUT_FILENO)) return "standard output is not a terminal";
  const char* term = std::getenv("TERM");
  if (!term || !*term) return "TERM is not set, so the kind of terminal is unknown";

  // Only the character type: numbers and the rest keep the C conventions the programs expect.
  std::setlocale(LC_CTYPE, "");
  if (!Utf8Locale() && !std::setlocale(LC_CTYPE, "C.UTF-8"))
    std::setlocale(LC_CTYPE, "en_US.UTF-8");

  if (tcgetattr(STDIN_FILENO, &original_termios) != 0)
    return std::string("the terminal's settings cannot be read: ") + std::strerror(errno);
  have_termios = 1;
  if (pipe(wake_pipe) != 0) return std::string("no pipe for signals: ") + std::strerror(errno);
  SetPipeFlags(wake_pipe[0]);
  SetPipeFlags(wake_pipe[1]);
  InstallHandlers();  // before curses, so that it leaves these signals to us

  // The size is the window's own, never a stale LINES or COLUMNS from the environment.
  use_env(FALSE);
  use_tioctl(TRUE);
  scr_ = newterm(nullptr, stdout, stdin);
  if (!scr_)
    return "the terminal type \"" + std::string(term) +
           "\" (TERM) is not known here; try TERM=xterm-256color, or install the terminal "
           "descriptions (the package ncurses-term)";
  open_ = true;
  if (TerminfoString("cup").empty())
    return "the terminal type \"" + std::string(term) + "\" (TERM) cannot place the cursor";
  PrepareResetBytes();
  InstallHandlers();  // again: curses may have put its own in place
  SetModes();
  TermCaps caps = TermCaps::Load();
  // Any value but an empty one asks for no colour (no-color.org).
  if (const char* no_color = std::getenv("NO_COLOR"); no_color && *no_color)
    caps.palette = Palette::None;
  escape_ms_ = KeyDecoder::EscapeTimeoutMs(std::getenv("ESCDELAY"));
  const char* tmux = std::getenv("TMUX");
  in_tmux_ = tmux && *tmux;
  // The default background matters where the terminal cannot erase in a colour of its own, and
  // saves colours after each reset elsewhere; only terminals that take the query are asked
  // (the Linux console would show its text).
  std::string queries;
  if (caps.palette != Palette::None && (!caps.bce || caps.xt)) {
    queries += kBackgroundQuery;
    background_asked_ = true;
  }
  renderer_ = Renderer(std::move(caps));
  Send(queries, true);
  startup_deadline_ = Now() + kStartupWaitMs;
  return {};
}

void Terminal::SetModes() {
  cbreak();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  curs_set(1);
  // On top of curses: every byte as typed (no CR to LF, no flow control, no literal-next or
  // discard keys), signals kept so that Ctrl-C, Ctrl-\ and Ctrl-Z act.
  struct termios t;
  if (tcgetattr(STDIN_FILENO, &t) == 0) {
    t.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
    t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
    t.c_lflag |= ISIG;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &t);
  }
  def_prog_mode();  // what curses puts back after a suspension
}

void Terminal::PrepareResetBytes() {
  std::string seq = TerminfoString("sgr0") + TerminfoString("cnorm") + TerminfoString("rmcup");
  reset_len = std::min(seq.size(), sizeof reset_bytes);
  std::memcpy(reset_bytes, seq.data(), reset_len);
}

void Terminal::InstallHandlers() {
  const bool first = !handlers_;
  if (first) {
    for (std::size_t i = 0; i < std::size(kHaltSignals); ++i)
      sigaction(kHaltSignals[i], nullptr, &saved_halt_[i]);
    for (std::size_t i = 0; i < std::size(kJobSignals); ++i)
      sigaction(kJobSignals[i], nullptr, &saved_job_[i]);
    for (std::size_t i = 0; i < std::size(kCrashSignals); ++i)
      sigaction(kCrashSignals[i], nullptr, &saved_crash_[i]);
    // A crash from a stack overflow needs a stack of its own to run the handler on.
    stack_t ss{};
    ss.ss_sp = crash_stack;
    ss.ss_size = sizeof crash_stack;
    sigaltstack(&ss, &saved_stack_);
  }
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  // An ending signal interrupts whatever call waits (a write to a pipe nobody reads, a read of
  // a silent FIFO), so that the program ends at once; the text files then end it.
  sa.sa_flags = 0;
  sa.sa_handler = OnHaltSignal;
  for (std::size_t i = 0; i < std::size(kHaltSignals); ++i) {
    // A signal the caller set to be ignored (nohup, a background job) stays ignored.
    if (saved_halt_[i].sa_handler != SIG_IGN) sigaction(kHaltSignals[i], &sa, nullptr);
  }
  // Interrupted file reads and writes carry on by themselves; the wait has its pipe.
  sa.sa_flags = SA_RESTART;
  sa.sa_handler = OnJobSignal;
  for (int sig : kJobSignals) sigaction(sig, &sa, nullptr);
  sa.sa_handler = OnCrashSignal;
  sa.sa_flags = SA_ONSTACK;
  for (int sig : kCrashSignals) sigaction(sig, &sa, nullptr);
  handlers_ = true;
}

void Terminal::RestoreHandlers() {
  if (!handlers_) return;
  for (std::size_t i = 0; i < std::size(kHaltSignals); ++i)
    sigaction(kHaltSignals[i], &saved_halt_[i], nullptr);
  for (std::size_t i = 0; i < std::size(kJobSignals); ++i)
    sigaction(kJobSignals[i], &saved_job_[i], nullptr);
  for (std::size_t i = 0; i < std::size(kCrashSignals); ++i)
    sigaction(kCrashSignals[i], &saved_crash_[i], nullptr);
  sigaltstack(&saved_stack_, nullptr);
  handlers_ = false;
}

void Terminal::Close(const Screen* last) {
  if (open_) {
    if (!given_back_) Finish();
    // Curses does not know the pen the renderer left, so it is reset here.
    std::string plain;
    renderer_.PlainPen(plain);
    Emit(plain);
    endwin();  // attributes off, cursor normal, alternate screen left, modes of the shell
    // The last words stay readable once the alternate screen has gone, as on a console.
    if (last) {
      std::string words;
      renderer_.Farewell(*last, words);
      Emit(words);
    }
    delscreen(scr_);
    scr_ = nullptr;
    open_ = false;
  }
  if (have_termios) {
    tcsetattr(STDIN_FILENO, TCSADRAIN, &original_termios);
    have_termios = 0;
  }
  RestoreHandlers();
  for (int& fd : wake_pipe) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  halt_signal = 0;
  resized = 0;
  suspend_asked = 0;
  continued = 0;
}

void Terminal::Emit(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p{STDOUT_FILENO, POLLOUT, 0};
      poll(&p, 1, 1000);
    } else {
      return;  // the terminal has gone; the next read of input ends the program
    }
  }
}

void Terminal::Send(std::string bytes, bool query_alone) {
  if (bytes.empty() && !query_alone) return;
  if (answers_ != Answers::Never) bytes += kStatusQuery;
  Emit(bytes);
  if (answers_ == Answers::Never) return;
  in_flight_ = true;
  ++owed_;
  sent_us_ = MicrosNow();
  flight_bytes_ = bytes.size();
  // The time the line needs for these bytes, as far as it is known, and a margin.
  const double line_ms = rate_ > 0 ? 1000.0 * static_cast<double>(bytes.size()) / rate_ : 0;
  fallback_at_ = Now() + (answers_ == Answers::Yes ? kFallbackMs : kUnprovenFallbackMs) +
                 static_cast<uint64_t>(3 * line_ms);
}

bool Terminal::Free() {
  if (in_flight_ && Now() >= fallback_at_) {
    // Late or lost: the next frame may go. A late answer still counts for its own query; so
    // many owed that they must be lost are forgotten.
    in_flight_ = false;
    if (owed_ >= kLostBeforeGivingUp) owed_ = 0;
    if (answers_ == Answers::Unproven && ++lost_ >= kLostBeforeGivingUp) answers_ = Answers::Never;
  }
  return !in_flight_;
}

void Terminal::TakeAnswers() {
  // Black and a dark default look the same, so a late answer may still switch between them.
  if (const auto bg = decoder_.TakeBackground(); bg && background_asked_)
    renderer_.SetDarkDefault(Dark(*bg));
  const int answers = decoder_.TakeStatusReports();
  if (answers == 0) return;
  background_asked_ = false;  // an answer to the background query comes before this one
  answers_ = Answers::Yes;
  lost_ = 0;
  owed_ = std::max(owed_ - answers, 0);
  if (!in_flight_ || owed_ > 0) return;  // an answer to an older query, come late
  in_flight_ = false;
  // What the line carried: a lower bound, for the answer's own trip counts in. A quick answer
  // only says the line is fast enough; a slow one is taken when it is faster than thought, or
  // when the bytes filled a part and so say how slow the line is.
  const uint64_t micros = std::max<uint64_t>(MicrosNow() - sent_us_, 100);
  const double seen = static_cast<double>(flight_bytes_) * 1e6 / static_cast<double>(micros);
  if (micros < kQuickAnswerUs || flight_bytes_ < kSmallestPart) {
    if (rate_ > 0) rate_ = std::max(rate_, seen);
  } else if (rate_ <= 0 || seen > rate_ || 2 * flight_bytes_ >= PartBudget()) {
    rate_ = seen;
  }
}

std::size_t Terminal::PartBudget() const {
  if (rate_ <= 0 || finishing_) return std::string::npos;
  return std::max(kSmallestPart, static_cast<std::size_t>(rate_ * kPartSeconds));
}

void Terminal::AwaitAnswer(uint64_t deadline) {
  while (owed_ > 0) {
    const uint64_t now = Now();
    if (now >= deadline) return;
    if (!OwnTerminal()) return;
    pollfd p{STDIN_FILENO, POLLIN, 0};
    const int r = poll(&p, 1, static_cast<int>(std::min<uint64_t>(deadline - now, 1000)));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) continue;
    if (!(p.revents & POLLIN)) return;  // hung up
    char buf[512];
    const ssize_t n = ReadOwnInput(buf, sizeof buf);
    if (n <= 0) return;
    std::string decoded;
    decoder_.Feed(std::string_view(buf, static_cast<std::size_t>(n)), decoded);
    held_ += decoded;
    TakeAnswers();
  }
}

void Terminal::AwaitStartup() {
  AwaitAnswer(startup_deadline_);
  started_ = true;
  Free();
}

void Terminal::Finish() {
  if (model_ && (behind_ || held_frame_ || model_->dirty())) {
    AwaitAnswer(std::min(fallback_at_, Now() + kFinishMs));
    in_flight_ = false;
    // The rest of the last screen in one go: nothing comes after it to wait behind it.
    finishing_ = true;
    Present(*model_);
  }
  // Every answer still owed, a late one too, so that none reaches the shell.
  AwaitAnswer(std::min(std::max(fallback_at_, Now() + kFallbackMs), Now() + kFinishMs));
  in_flight_ = false;
  owed_ = 0;
}

void Terminal::Paint(Screen& s) {
  const bool whole = whole_ || s.rows() != painted_rows_;
  renderer_.SetSize(COLS, LINES);
  std::string out;
  behind_ = !renderer_.Frame(s, whole, out, PartBudget());
  for (int i = 0; i < s.bells(); ++i) renderer_.Bell(out);
  Send(std::move(out));
  whole_ = false;
  painted_rows_ = s.rows();
}

void Terminal::ShowNotice(int rows) {
  auto count = [](int n, const char* what) {
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
  };
  const int cols_missing = std::max(Screen::kCols - COLS, 0);
  const int rows_missing = std::max(rows - LINES, 0);
  std::string missing;
  if (cols_missing > 0) missing = count(cols_missing, "column");
  if (cols_missing > 0 && rows_missing > 0) missing += " and ";
  if (rows_missing > 0) missing += count(rows_missing, "row");
  std::string text = "Please make the window at least " + std::to_string(Screen::kCols) + "x" +
                     std::to_string(rows) + "\n" + missing +
                     (cols_missing + rows_missing == 1 ? " is" : " are") + " missing.";
  if (rows_missing > 0 && in_tmux_)
    text += "\nIn tmux, \"tmux set status off\" hides the status line.";
  renderer_.SetSize(COLS, LINES);
  std::string out;
  renderer_.Notice(text, out);
  Emit(out);
  notice_rows_ = rows;
}

void Terminal::Present(Screen& s) {
  model_ = &s;
  if (!started_) AwaitStartup();
  held_frame_ = !Free();
  if (held_frame_) return;  // the newest model goes out once the terminal has caught up
  if (LINES < s.rows() || COLS < Screen::kCols) {
    if (!too_small_ || notice_rows_ != s.rows()) ShowNotice(s.rows());
    too_small_ = true;
    whole_ = true;
    behind_ = false;  // the whole screen is painted once the window is large enough
    std::string bells;
    for (int i = 0; i < s.bells(); ++i) renderer_.Bell(bells);
    Emit(bells);
  } else {
    too_small_ = false;
    Paint(s);
  }
  s.MarkShown();
}

void Terminal::RepaintWhole(Screen& s) {
  whole_ = true;
  notice_rows_ = 0;
  s.MarkAllDirty();
  Present(s);
}

void Terminal::Resize(Screen& s) {
  struct winsize ws {};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
    resizeterm(ws.ws_row, ws.ws_col);
  RepaintWhole(s);
}

void Terminal::Suspend(Screen& s) {
  // Under a wrapper (`time`, a script without exec) the wrapper stops at once and the shell takes
  // the terminal back while we are still giving it back. Touching the modes of a terminal we no
  // longer own would stop us by SIGTTOU, and the stop below would then come after `fg` and stop
  // us again; held back, the modes are put back and we stop once.
  sigset_t ttou, before;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigaddset(&ttou, SIGTTIN);
  sigprocmask(SIG_BLOCK, &ttou, &before);
  continued = 0;
  // An answer still owed is read here rather than by the shell, while the terminal is still
  // ours (reading it afterwards would stop us as well); the whole screen is painted again on
  // return anyway.
  if (tcgetpgrp(STDIN_FILENO) == getpgrp())
    AwaitAnswer(std::min(fallback_at_, Now() + kFallbackMs));
  in_flight_ = false;
  owed_ = 0;
  behind_ = false;
  std::string plain;
  renderer_.PlainPen(plain);
  Emit(plain);
  endwin();
  given_back_ = true;
  tcsetattr(STDIN_FILENO, TCSADRAIN, &original_termios);
  sigprocmask(SIG_SETMASK, &before, nullptr);
  struct sigaction ours {};
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(SIGTSTP, &dfl, &ours);
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
  // Stops here until the shell continues us; not when it has done so already.
  if (!continued) raise(SIGTSTP);
  sigaction(SIGTSTP, &ours, nullptr);
  continued = 0;
  Resume(s);
}

void Terminal::Resume(Screen& s) {
  // The shell may have changed the modes while we were stopped, and the size may differ.
  reset_prog_mode();
  if (given_back_) {
    std::string out;
    renderer_.Reenter(out);
    Emit(out);
    given_back_ = false;
  }
  Resize(s);
}

void Terminal::HandleSignals(Screen& s) {
  if (halt_signal) throw Halted{128 + halt_signal, {}, true};
  if (suspend_asked) {
    suspend_asked = 0;
    Suspend(s);
  }
  if (continued) {
    continued = 0;
    Resume(s);
  }
  if (resized) {
    resized = 0;
    Resize(s);
  }
}

void Terminal::InputEnded() {
  throw Halted{128 + SIGHUP, {}, true};
}

bool Terminal::Deliver(const std::string& decoded, std::deque<char>& keys) {
  if (decoded.empty()) return false;
  if (too_small_) {
    held_ += decoded;
    return false;
  }
  keys.insert(keys.end(), decoded.begin(), decoded.end());
  return true;
}

bool Terminal::OwnTerminal() {
  const pid_t owner = tcgetpgrp(STDIN_FILENO);
  return owner < 0 || owner == getpgrp();
}

ssize_t Terminal::ReadOwnInput(char* buf, std::size_t size) {
  sigset_t ttin, before;
  sigemptyset(&ttin);
  sigaddset(&ttin, SIGTTIN);
  pthread_sigmask(SIG_BLOCK, &ttin, &before);
  const ssize_t n = read(STDIN_FILENO, buf, size);
  const int saved = errno;
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  errno = saved;
  return n;
}

bool Terminal::ReadInput(std::deque<char>& keys) {
  char buf[4096];
  const ssize_t n = ReadOwnInput(buf, sizeof buf);
  if (n == 0) InputEnded();
  if (n < 0) {
    if (errno == EINTR || errno == EAGAIN || !OwnTerminal()) return false;
    InputEnded();  // EIO after a hang-up, or a descriptor that went away
  }
  std::string decoded;
  decoder_.Feed(std::string_view(buf, static_cast<std::size_t>(n)), decoded);
  TakeAnswers();
  if (decoder_.Pending()) escape_deadline_ = Now() + static_cast<uint64_t>(escape_ms_);
  return Deliver(decoded, keys);
}

void Terminal::Wait(int ms, Screen& s, std::deque<char>& keys) {
  const uint64_t end = ms < 0 ? UINT64_MAX : Now() + static_cast<uint64_t>(ms);
  bool was_behind = Behind();
  for (;;) {
    HandleSignals(s);
    if (!too_small_ && !held_.empty()) {
      keys.insert(keys.end(), held_.begin(), held_.end());
      held_.clear();
      return;
    }
    // The terminal has caught up: what the program made meanwhile goes out, or the wait ends.
    if ((behind_ || held_frame_) && Free()) Present(s);
    if (was_behind && !Behind()) return;
    was_behind = Behind();
    const uint64_t now = Now();
    uint64_t until = end;
    if (decoder_.Pending()) until = std::min(until, escape_deadline_);
    if (in_flight_) until = std::min(until, fallback_at_);
    const int timeout = until == UINT64_MAX ? -1
                        : until > now ? static_cast<int>(std::min<uint64_t>(until - now, 60000))
                                      : 0;
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {wake_pipe[0], POLLIN, 0}};
    // Input that is not ours to read: only a signal (the stop on its way) or time ends the wait.
    const bool own = OwnTerminal();
    if (!own) fds[0].fd = -1;
    if (poll(fds, 2, own ? timeout : std::clamp(timeout, 0, 100)) < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      InputEnded();
    }
    if (fds[1].revents & POLLIN) {
      char drain[64];
      while (read(wake_pipe[0], drain, sizeof drain) > 0) {
      }
      // A signal first: a read from a terminal that a suspension has handed back to the shell
      // would stop us outside Suspend.
      continue;
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) {
      if (ReadInput(keys)) return;
    } else if (decoder_.Pending() && Now() >= escape_deadline_) {
      std::string decoded;
      decoder_.Timeout(decoded);
      if (Deliver(decoded, keys)) return;
    }
    if (Now() >= end) return;
  }
}

uint64_t Terminal::Now() {
  using namespace std::chrono;
  return static_cast<uint64_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void Terminal::Uninterrupted(const std::function<void()>& work) {
  HoldingEndingSignals(work);
}

uint64_t Terminal::ClockSeed() {
  using namespace std::chrono;
  return static_cast<uint64_t>(
      duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count());
}

}  // namespace

void HoldingEndingSignals(const std::function<void()>& work) {
  sigset_t ending, old;
  sigemptyset(&ending);
  for (int sig : kHaltSignals) sigaddset(&ending, sig);
  sigprocmask(SIG_BLOCK, &ending, &old);
  work();
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

std::span<const int> EndingSignals() {
  return kHaltSignals;
}

// Whether the program shows its screen in a window: asked for, or started with no terminal on
// its input while a display is there.
bool InWindow(Display display) {
  if (display == Display::Window) return true;
#ifdef TITSCR_WINDOW
  const auto set = [](const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
  };
  return !isatty(STDIN_FILENO) && (set("DISPLAY") || set("WAYLAND_DISPLAY"));
#else
  return false;
#endif
}

int Run(const std::function<void()>& program, Display display) {
  if (InWindow(display)) {
#ifdef TITSCR_WINDOW
    return RunInWindow(program, ProgramName());
#else
    std::cerr << ProgramName() << ": this build has no window (it was built without SDL2)\n";
    return 2;
#endif
  }
  Terminal terminal;
  if (std::string missing = terminal.Open(); !missing.empty()) {
    terminal.Close();
    std::cerr << ProgramName() << ": cannot start: " << missing << '\n';
    return 1;
  }
  bool ended = false;  // the program came to its end, not to a Halt
  try {
    return RunOn(
        terminal,
        [&] {
          program();
          ended = true;
        },
        [&] { terminal.Close(ended ? &TheConsole().screen : nullptr); });
  } catch (const std::exception& e) {
    terminal.Close();
    Attach(nullptr);
    std::cerr << ProgramName() << ": " << e.what() << '\n';
  } catch (...) {
    terminal.Close();
    Attach(nullptr);
    std::cerr << ProgramName() << ": stopped by an unexpected error\n";
  }
  return 1;
}

}  // namespace titscr
