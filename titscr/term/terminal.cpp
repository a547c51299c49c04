// The real terminal behind the console: it shows the screen model (code page 437 glyphs, the PC
// colours on black) through the renderer, which writes every byte of it, reads the keyboard
// itself through its input, and owns every change it makes to the terminal, undoing them on
// each way out, signals included. Curses only describes the terminal (terminfo), sets its modes
// up and gives it back.
//
// Output takes one of two ways. Send is the paced one, for every frame: it ends the frame with a
// device status query and tells the pacer, and no other frame goes out until the pacer says the
// line is free. Frames the program makes meanwhile are not queued: the newest model goes out
// when the line is free, in parts small enough that a key never waits behind much output on a
// slow line. WriteAtOnce is the one bypass, for what must go out whatever the line's state: the
// bytes that give the terminal back. (The crash handler's reset is written by the handler.)
//
// Every write goes through a non-blocking description of the terminal of our own, so that a
// terminal that takes no output (a frozen link, a stopped reader) never holds the program: while
// it runs a halt abandons what waits to be written, and once it is ending every write gives up at
// the ending's deadline.
#include "terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "backend.h"
#include "background.h"
#include "console.h"
#include "handlers.h"
#include "input.h"
#include "line.h"
#include "pacer.h"
#include "render.h"
#include "screen.h"
#include "signals.h"
#include "termcaps.h"
#include "trace.h"

#define NCURSES_NOMACROS
#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>

namespace titscr {
namespace {

// Whether characters are encoded in UTF-8 in the current locale.
bool Utf8Locale() {
  const char* cs = nl_langinfo(CODESET);
  return cs && (std::strcmp(cs, "UTF-8") == 0 || std::strcmp(cs, "utf8") == 0);
}

// The device status query.
constexpr std::string_view kStatusQuery = "\x1b[5n";
// How long the first frame waits for the answer to the queries sent at the start.
constexpr uint64_t kStartupWaitMs = 100;
// How long, once the status answer is in, the first frame waits on for a colour answer still
// owed: GNU screen answers the status query itself and passes the colour query on to the
// terminal around it, whose answer comes a moment later.
constexpr uint64_t kColourGraceMs = 20;
// How long ending the program waits for the terminal to show the last frame.
constexpr uint64_t kFinishMs = 10000;
// How long the terminal may take the last bytes once the program is being ended from outside:
// whatever it does, the program is gone within half a second, its recovery file written.
constexpr uint64_t kEndingMs = 250;
// How often a write waiting for the terminal looks at the halt flag at most.
constexpr uint64_t kRoomCheckMs = 50;

// Microseconds on the monotonic clock, the pacer's.
uint64_t MicrosNow() {
  using namespace std::chrono;
  return static_cast<uint64_t>(
      duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

// A time of the pacer's in milliseconds, rounded up so that a wait until then finds it passed.
uint64_t UpToMs(uint64_t micros) {
  return (micros + 999) / 1000;
}

// Whether two descriptors stand for the same terminal.
bool SameTerminal(int a, int b) {
  struct stat sa {
  }, sb{};
  return isatty(a) && isatty(b) && fstat(a, &sa) == 0 && fstat(b, &sb) == 0 &&
         sa.st_rdev == sb.st_rdev;
}

// A non-blocking description of the terminal on standard output, of our own (the shell's keeps
// its flags); standard output itself when it cannot be opened.
int OpenOutput() {
  char name[256];
  if (ttyname_r(STDOUT_FILENO, name, sizeof name) != 0) return STDOUT_FILENO;
  const int fd = open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0 && SameTerminal(fd, STDOUT_FILENO)) return fd;
  if (fd >= 0) close(fd);
  return STDOUT_FILENO;
}

class Terminal final : public DeviceBackend {
 public:
  ~Terminal() override;
  Outcome Open() override;
  void Close(const Screen* last) override;

  void Present(Screen& s) override;
  void Wait(int ms, Screen& s, std::deque<char>& keys) override;
  uint64_t Now() override;
  int MaxRows() override { return LINES; }
  uint64_t ClockSeed() override;
  void Uninterrupted(const std::function<void()>& work) override { HoldingEndingSignals(work); }
  void HoldEnding() override;
  void Say(const std::string& line) override;
  bool Behind() const override { return !pacer_.Free(MicrosNow()) || behind_ || held_frame_; }
  bool Hidden() const override { return too_small_; }

 private:
  // The input modes: every key as typed, no echo, signals kept.
  void SetModes();
  // Shows what changed in the model (all of it after a resize), then the cursor.
  void Paint(Screen& s);
  // The paced way out: writes `bytes` (after what taking the terminal again left to send)
  // followed by the status query, unless the terminal does not answer it, and tells the pacer;
  // with `query_alone`, the query goes out with no bytes too.
  void Send(std::string bytes, bool query_alone = false);
  // The one bypass of the pacing: writes `bytes` at once, for giving the terminal back.
  void WriteAtOnce(const std::string& bytes);
  // Writes bytes to the terminal, all of them unless they are abandoned (see AwaitRoom).
  void Write(const std::string& bytes);
  // Waits until the terminal takes output again; false when what is left is to be abandoned: a
  // halt came in while the program runs, or the ending's deadline has passed.
  bool AwaitRoom();
  // Gives the terminal back through curses, whose writes would wait for ever on a terminal that
  // takes nothing: after a write was abandoned they go nowhere and ours stand in.
  void EndCurses();
  // Counts the query out as lost once its fallback has passed; for a terminal that never answers,
  // tells the pacer what the driver still holds.
  void ExpireQuery();
  // Takes the answers the input found: the status answers to the pacer, the colour to the
  // renderer.
  void TakeAnswers();
  // Traces bytes that went out or came in under `event`.
  void Traced(std::string_view event, std::string_view bytes);
  // Reads input until every status query is answered (and with `colour`, the colour query too)
  // or `deadline` passes; keys are kept for later and nothing is thrown, for the ways out.
  void AwaitAnswer(uint64_t deadline, bool colour = false);
  // When the query out counts as lost, in milliseconds.
  uint64_t FallbackMs() const { return UpToMs(pacer_.fallback_at()); }
  // Until when the answers owed may still come, in milliseconds: a bound that follows the line's
  // round trip.
  uint64_t DueMs() const { return UpToMs(pacer_.due_until()); }
  // Before the first frame: waits briefly for the answers to the start-up queries.
  void AwaitStartup();
  // Shows the rest of the model and lets the terminal answer before it is given back.
  void Finish();
  // Appends the bytes that ask for a larger window, `rows` rows high, in place of the screen.
  void Notice(int rows, std::string& out);
  // Acts on what the handlers flagged: ends the program, suspends, resizes, repaints `s`.
  void HandleSignals(Screen& s);
  // Gives the terminal back, stops until continued, then takes it again showing `s`; stops the
  // whole job, as the terminal would have, when the suspend key asked for it (`job`).
  void Suspend(Screen& s, bool job);
  // Takes the terminal again after a stop and shows `s` on it whole.
  void Resume(Screen& s);
  // Takes the window's new size and shows `s` on it whole.
  void Resize(Screen& s);
  // Shows `s` whole, or the notice when the window is too small for it.
  void RepaintWhole(Screen& s);
  // Reads what standard input has and decodes it; true when keys reached the queue.
  bool ReadInput(std::deque<char>& keys);
  // Queues decoded keys, or holds them while the notice stands; true when queued. The suspend
  // key asks for a suspension; what follows it is held until the return.
  bool Deliver(std::string decoded, std::deque<char>& keys);
  // Cuts `decoded` at its first suspend key, moving what follows the key to `after`; true when
  // there was one.
  bool CutAtSuspendKey(std::string& decoded, std::string& after) const;
  // Whether the input waiting could be the start of an answer that is still due: it must not
  // become keys at the escape timeout.
  bool HoldingAnswer() { return input_.may_be_answer() && pacer_.AnswerDue(MicrosNow()); }
  // Ends the program as after a hang-up.
  [[noreturn]] void InputEnded();

  SCREEN* scr_ = nullptr;
  bool open_ = false;
  struct termios original_ {};  // the terminal's settings as found
  bool have_original_ = false;
  SignalHandlers signals_;
  bool given_back_ = false;  // the terminal was given to the shell for a suspension
  std::string reenter_;      // what takes the terminal again, sent before the next frame
  bool whole_ = true;        // the next present clears the terminal and paints every row
  Renderer renderer_;
  int painted_rows_ = 0;    // rows of the model as last painted
  bool too_small_ = false;  // the notice stands instead of the screen
  int notice_rows_ = 0;     // the rows the notice asked for
  TerminalInput input_;
  bool in_tmux_ = false;  // for the notice: tmux's status line may take the missing row
  std::string held_;      // keys typed while the notice stands, given once the screen shows
  Pacer pacer_;
  BackgroundProbe background_;
  Trace trace_;
  bool behind_ = false;      // only part of the last frame went out
  bool held_frame_ = false;  // a frame waits for the line to be free
  bool started_ = false;     // the first frame went out
  uint64_t startup_deadline_ = 0;
  Screen* model_ = nullptr;          // the model last presented, for the frame at the end
  int out_ = STDOUT_FILENO;          // where the terminal's bytes are written (see OpenOutput)
  uint64_t ending_by_ = UINT64_MAX;  // once ended from outside, when writes give up
  int suspend_key_ = -1;             // the terminal's suspend key, read as input; -1: none
  bool suspend_typed_ = false;       // the suspend key came in
  bool abandoned_ = false;           // bytes were abandoned: the terminal takes nothing
  std::string reset_;                // attributes off, cursor normal, alternate screen left
};

Terminal::~Terminal() {
  if (out_ != STDOUT_FILENO) close(out_);
}

Outcome Terminal::Open() {
  if (!isatty(STDIN_FILENO)) return Failure{"standard input is not a terminal"};
  if (!isatty(STDOUT_FILENO)) return Failure{"standard output is not a terminal"};
  const char* term = std::getenv("TERM");
  if (!term || !*term) return Failure{"TERM is not set, so the kind of terminal is unknown"};
  out_ = OpenOutput();
  trace_.Open(std::getenv("TITSCR_TRACE"), MicrosNow());
  if (trace_.on()) trace_.Event(MicrosNow(), "start", std::string("TERM=") + term);

  // Only the character type: numbers and the rest keep the C conventions the programs expect.
  std::setlocale(LC_CTYPE, "");
  if (!Utf8Locale() && !std::setlocale(LC_CTYPE, "C.UTF-8"))
    std::setlocale(LC_CTYPE, "en_US.UTF-8");

  if (tcgetattr(STDIN_FILENO, &original_) != 0)
    return Failure{std::string("the terminal's settings cannot be read: ") + std::strerror(errno)};
  have_original_ = true;
  SignalHandlers::SetCrashSettings(original_);
  if (Outcome opened = signals_.Open(); !opened) return opened;
  signals_.Install();  // before curses, so that it leaves these signals to us

  // The size is the window's own, never a stale LINES or COLUMNS from the environment.
  use_env(FALSE);
  use_tioctl(TRUE);
  scr_ = newterm(nullptr, stdout, stdin);
  if (!scr_)
    return Failure{"the terminal type \"" + std::string(term) +
                   "\" (TERM) is not known here; try TERM=xterm-256color, or install the "
                   "terminal descriptions (the package ncurses-term)"};
  open_ = true;
  if (TerminfoString("cup").empty())
    return Failure{"the terminal type \"" + std::string(term) +
                   "\" (TERM) cannot place the cursor"};
  reset_ = TerminfoString("sgr0") + TerminfoString("cnorm") + TerminfoString("rmcup");
  SignalHandlers::SetCrashReset(reset_);
  signals_.Install();  // again: curses may have put its own in place
  SetModes();
  TermCaps caps = TermCaps::Load();
  if (InsideTmux(term, std::getenv("TMUX"), std::getenv("STY"))) caps.bce = true;
  // Any value but an empty one asks for no colour (no-color.org).
  if (const char* no_color = std::getenv("NO_COLOR"); no_color && *no_color)
    caps.palette = Palette::None;
  caps.shades =
      ChosenShades(caps.shades, term, std::getenv("COLORTERM"), std::getenv("TITSCR_PALETTE"));
  input_.SetEscapeTimeout(KeyDecoder::EscapeTimeoutMs(std::getenv("ESCDELAY")));
  // The pace for a terminal that never answers, where the system knows the line's speed.
  if (struct termios line; tcgetattr(STDOUT_FILENO, &line) == 0) {
    const double speed = LineBytesPerSecond(line, IsPseudoTerminal(STDOUT_FILENO));
    pacer_.SetLineSpeed(speed);
    if (trace_.on())
      trace_.Event(MicrosNow(), "line-speed",
                   std::to_string(static_cast<long>(speed)) + " bytes/s (0: not known)");
  }
  const char* tmux = std::getenv("TMUX");
  in_tmux_ = tmux && *tmux;
  std::string queries;
  if (BackgroundProbe::WorthAsking(caps)) {
    queries += BackgroundProbe::kQuery;
    background_.Asked();
  }
  renderer_ = Renderer(std::move(caps));
  Send(queries, true);
  startup_deadline_ = Now() + kStartupWaitMs;
  return Outcome::Ok();
}

void Terminal::SetModes() {
  cbreak();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  curs_set(1);
  // On top of curses: every byte as typed (no CR to LF, no flow control, no literal-next or
  // discard keys), signals kept so that Ctrl-C and Ctrl-\ act. The suspend key (Ctrl-Z) is read
  // as input rather than left to the terminal: the program then stops only once no answer it
  // asked for may still come, which would otherwise reach the shell that takes the terminal.
  struct termios t;
  if (tcgetattr(STDIN_FILENO, &t) == 0) {
    t.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
    t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
    t.c_lflag |= ISIG;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    const int susp = original_.c_cc[VSUSP];
    // Only a control key that is no other key of the programs and no other signal key.
    if (susp > 0 && susp < 32 && susp != 27 && susp != 13 && susp != 10 && susp != 9 && susp != 8 &&
        susp != original_.c_cc[VINTR] && susp != original_.c_cc[VQUIT]) {
      suspend_key_ = susp;
      t.c_cc[VSUSP] = _POSIX_VDISABLE;
    }
    tcsetattr(STDIN_FILENO, TCSANOW, &t);
  }
  def_prog_mode();  // what curses puts back after a suspension
}

void Terminal::Close(const Screen* last) {
  if (open_) {
    if (!given_back_) Finish();
    // Curses does not know the pen the renderer left, so it is reset here.
    std::string plain;
    renderer_.PlainPen(plain);
    WriteAtOnce(plain);
    EndCurses();  // attributes off, cursor normal, alternate screen left, modes of the shell
    // The last words stay readable once the alternate screen has gone, as on a console.
    if (last) {
      std::string words;
      renderer_.Farewell(*last, words);
      WriteAtOnce(words);
    }
    delscreen(scr_);
    scr_ = nullptr;
    open_ = false;
  }
  if (have_original_) {
    tcsetattr(STDIN_FILENO, TCSADRAIN, &original_);
    have_original_ = false;
    SignalHandlers::ForgetCrashSettings();
  }
  signals_.Close();
  if (trace_.on()) trace_.Event(MicrosNow(), "end");
  trace_.Close();
}

void Terminal::Write(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(out_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    // Anything else: the terminal has gone; the next read of input ends the program.
    if (n < 0 && errno != EINTR && errno != EAGAIN) return;
    if (!AwaitRoom()) {
      abandoned_ = true;
      if (trace_.on())
        trace_.Event(MicrosNow(), "write-abandoned",
                     std::to_string(bytes.size() - done) + " bytes the terminal did not take");
      return;
    }
  }
}

bool Terminal::AwaitRoom() {
  for (;;) {
    const uint64_t now = Now();
    if (ending_by_ == UINT64_MAX ? PendingHalt() != 0 : now >= ending_by_) return false;
    // A signal interrupts the poll; the short timeout covers one that came just before it. The
    // wake-up pipe is left for the wait, which acts on what the handlers noted.
    pollfd p{out_, POLLOUT, 0};
    const int timeout = static_cast<int>(std::min<uint64_t>(kRoomCheckMs, ending_by_ - now));
    if (poll(&p, 1, timeout) < 0 && errno != EINTR) return false;
    if (p.revents & (POLLOUT | POLLERR | POLLHUP | POLLNVAL)) return true;
  }
}

void Terminal::EndCurses() {
  if (!abandoned_) {
    endwin();
    return;
  }
  const int saved = dup(STDOUT_FILENO);
  const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (saved >= 0 && nowhere >= 0 && dup2(nowhere, STDOUT_FILENO) >= 0) {
    endwin();
    dup2(saved, STDOUT_FILENO);
  } else {
    endwin();
  }
  if (saved >= 0) close(saved);
  if (nowhere >= 0) close(nowhere);
  WriteAtOnce(reset_);
}

void Terminal::Say(const std::string& line) {
  if (out_ == STDOUT_FILENO || !SameTerminal(STDERR_FILENO, out_)) {
    std::cerr << line << '\n';
    return;
  }
  Write(line + "\n");
}

void Terminal::WriteAtOnce(const std::string& bytes) {
  if (trace_.on() && !bytes.empty()) Traced("sent-at-once", bytes);
  Write(bytes);
}

void Terminal::Traced(std::string_view event, std::string_view bytes) {
  trace_.Event(MicrosNow(), event, std::to_string(bytes.size()) + " " + Trace::Escaped(bytes));
}

void Terminal::Send(std::string bytes, bool query_alone) {
  if (bytes.empty() && !query_alone) return;
  if (!reenter_.empty()) bytes.insert(0, std::exchange(reenter_, {}));
  const bool asks = pacer_.Asks();
  if (asks) bytes += kStatusQuery;
  if (trace_.on()) Traced(asks ? "sent" : "sent-unasked", bytes);
  Write(bytes);
  if (asks) {
    pacer_.Sent(bytes.size(), MicrosNow());
  } else {
    pacer_.Wrote(bytes.size(), MicrosNow());
  }
}

void Terminal::ExpireQuery() {
  if (pacer_.answers() == Pacer::Answers::Never)
    pacer_.Queued(DriverQueued(STDOUT_FILENO), MicrosNow());
  const Pacer::Expiry e = pacer_.Expire(MicrosNow());
  if (e == Pacer::Expiry::None || !trace_.on()) return;
  trace_.Event(MicrosNow(), "query-lost",
               e == Pacer::Expiry::GaveUp  ? "the terminal never answers: not asked again"
               : e == Pacer::Expiry::Quiet ? "the terminal has gone quiet: not asked until it "
                                             "answers again"
                                           : "owed " + std::to_string(pacer_.owed()));
}

void Terminal::TakeAnswers() {
  for (const KeyDecoder::Answer& a : input_.TakeAnswers()) {
    if (a.kind == KeyDecoder::Answer::Kind::Background) {
      // Black and a dark default look the same, so a late answer may still switch them.
      const auto dark = background_.Take(a.colour);
      // Light after a stand-in said dark: the whole screen goes out again.
      if (dark && renderer_.SetDarkDefault(*dark)) behind_ = true;
      if (trace_.on())
        trace_.Event(MicrosNow(), "answer-colour",
                     !dark   ? "not asked for"
                     : *dark ? "dark"
                             : "light");
      continue;
    }
    const Pacer::Taken t = pacer_.Answered(MicrosNow());
    if (!trace_.on()) continue;
    if (t == Pacer::Taken::Late) {
      trace_.Event(MicrosNow(), "answer-status", "late, owed " + std::to_string(pacer_.owed()));
    } else if (t == Pacer::Taken::Freed) {
      trace_.Event(MicrosNow(), "answer-status", "line free");
    } else {
      trace_.Event(MicrosNow(), "answer-status",
                   "line free; speed learnt " + std::to_string(static_cast<long>(pacer_.rate())) +
                       " bytes/s, parts of " + std::to_string(pacer_.PartBudget()) + " bytes");
    }
  }
}

void Terminal::AwaitAnswer(uint64_t deadline, bool colour) {
  while (pacer_.owed() > 0 || (colour && background_.Awaited())) {
    const uint64_t now = Now();
    if (now >= deadline) return;
    if (!TerminalInput::Own()) return;
    pollfd p{STDIN_FILENO, POLLIN, 0};
    const int r = poll(&p, 1, static_cast<int>(std::min<uint64_t>(deadline - now, 1000)));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) continue;
    if (!(p.revents & POLLIN)) return;  // hung up
    std::string decoded;
    if (input_.Read(512, Now(), decoded) <= 0) return;
    if (trace_.on()) Traced("received", input_.last_bytes());
    // A suspend key now comes while ending or suspending already: it asks for nothing more.
    for (std::string after; CutAtSuspendKey(decoded, after); after.clear()) decoded += after;
    held_ += decoded;
    TakeAnswers();
  }
}

void Terminal::AwaitStartup() {
  AwaitAnswer(startup_deadline_);
  // Where erasing does not fill with black, the colour answer saves most of the first frame,
  // and COLORFGBG stands in for one that does not come. Elsewhere black drawn as black is right
  // whatever the theme, and a stale COLORFGBG could only make it wrong.
  if (background_.Awaited() && !renderer_.ErasesInPen())
    AwaitAnswer(std::min(startup_deadline_, Now() + kColourGraceMs), true);
  if (background_.Awaited() && !renderer_.ErasesInPen()) {
    const auto dark = BackgroundProbe::DarkByColorFgBg(std::getenv("COLORFGBG"));
    if (dark && *dark) renderer_.SetDarkDefault(true);
    if (trace_.on())
      trace_.Event(MicrosNow(), "colour-unanswered",
                   !dark   ? "COLORFGBG says nothing: black stays black"
                   : *dark ? "COLORFGBG says dark"
                           : "COLORFGBG says light");
  }
  started_ = true;
  ExpireQuery();
}

void Terminal::Finish() {
  if (model_ && (behind_ || held_frame_ || model_->dirty())) {
    AwaitAnswer(std::min({FallbackMs(), Now() + kFinishMs, ending_by_}));
    pacer_.Release();
    // The rest of the last screen in one go: nothing comes after it to wait behind it.
    pacer_.Finishing();
    Present(*model_);
  }
  // Every answer that may still come, so that none reaches the shell.
  AwaitAnswer(std::min({DueMs(), Now() + kFinishMs, ending_by_}));
  pacer_.Forget();
}

void Terminal::Paint(Screen& s) {
  const bool whole = whole_ || s.rows() != painted_rows_;
  renderer_.SetSize(COLS, LINES);
  std::string out;
  behind_ = !renderer_.Frame(s, whole, out, pacer_.PartBudget());
  if (behind_ && trace_.on())
    trace_.Event(MicrosNow(), "frame-split",
                 std::to_string(out.size()) + " bytes now, the rest when the line is free");
  for (int i = 0; i < s.bells(); ++i) renderer_.Bell(out);
  Send(std::move(out));
  whole_ = false;
  painted_rows_ = s.rows();
}

void Terminal::Notice(int rows, std::string& out) {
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
  renderer_.Notice(text, out);
  notice_rows_ = rows;
}

void Terminal::Present(Screen& s) {
  model_ = &s;
  if (!started_) AwaitStartup();
  ExpireQuery();
  const bool was_held = held_frame_;
  held_frame_ = !pacer_.Free(MicrosNow());
  if (held_frame_) {
    if (trace_.on())
      trace_.Event(MicrosNow(), was_held ? "frame-dropped" : "frame-held",
                   was_held ? "a newer model replaces the one waiting" : "the line is busy");
    return;  // the newest model goes out once the terminal has caught up
  }
  if (LINES < s.rows() || COLS < Screen::kCols) {
    std::string out;
    if (!too_small_ || notice_rows_ != s.rows()) Notice(s.rows(), out);
    too_small_ = true;
    whole_ = true;
    behind_ = false;  // the whole screen is painted once the window is large enough
    for (int i = 0; i < s.bells(); ++i) renderer_.Bell(out);
    Send(std::move(out));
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

void Terminal::Suspend(Screen& s, bool job) {
  // Under a wrapper (`time`, a script without exec) the wrapper stops at once and the shell takes
  // the terminal back while we are still giving it back. Touching the modes of a terminal we no
  // longer own would stop us by SIGTTOU, and the stop below would then come after `fg` and stop
  // us again; held back, the modes are put back and we stop once.
  sigset_t ttou, before;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigaddset(&ttou, SIGTTIN);
  sigprocmask(SIG_BLOCK, &ttou, &before);
  SignalHandlers::TakeContinued();
  // An answer still owed is read here rather than by the shell, while the terminal is still
  // ours (reading it afterwards would stop us as well); the whole screen is painted again on
  // return anyway.
  if (tcgetpgrp(STDIN_FILENO) == getpgrp()) AwaitAnswer(std::min(DueMs(), Now() + kFinishMs));
  pacer_.Forget();
  behind_ = false;
  std::string plain;
  renderer_.PlainPen(plain);
  WriteAtOnce(plain);
  endwin();
  given_back_ = true;
  tcsetattr(STDIN_FILENO, TCSADRAIN, &original_);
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
  // Stops here until the shell continues us; not when it has done so already. The suspend key
  // stops the whole job (a wrapper too), as the terminal does.
  if (!SignalHandlers::TakeContinued()) {
    if (job) {
      kill(0, SIGTSTP);
    } else {
      raise(SIGTSTP);
    }
  }
  sigaction(SIGTSTP, &ours, nullptr);
  SignalHandlers::TakeContinued();
  Resume(s);
}

void Terminal::Resume(Screen& s) {
  // The shell may have changed the modes while we were stopped, and the size may differ.
  reset_prog_mode();
  if (given_back_) {
    // Sent with the whole frame that follows.
    renderer_.Reenter(reenter_);
    given_back_ = false;
  }
  Resize(s);
}

void Terminal::HoldEnding() {
  HoldEndingSignalsToTheEnd();
  ending_by_ = Now() + kEndingMs;
}

void Terminal::HandleSignals(Screen& s) {
  if (const int code = PendingHalt()) {
    if (trace_.on()) trace_.Event(MicrosNow(), "halt", "exit code " + std::to_string(code));
    throw Halted{code, {}, true};
  }
  const bool by_key = std::exchange(suspend_typed_, false);
  if (SignalHandlers::TakeSuspendAsked() || by_key) {
    if (trace_.on()) trace_.Event(MicrosNow(), "suspend", by_key ? "the suspend key" : "SIGTSTP");
    Suspend(s, by_key);
  }
  if (SignalHandlers::TakeContinued()) {
    if (trace_.on()) trace_.Event(MicrosNow(), "continued");
    Resume(s);
  }
  if (SignalHandlers::TakeResized()) {
    if (trace_.on()) trace_.Event(MicrosNow(), "resized");
    Resize(s);
  }
}

void Terminal::InputEnded() {
  if (trace_.on()) trace_.Event(MicrosNow(), "input-ended");
  throw Halted{128 + SIGHUP, {}, true};
}

bool Terminal::CutAtSuspendKey(std::string& decoded, std::string& after) const {
  if (suspend_key_ < 0) return false;
  for (std::size_t i = 0; i < decoded.size(); ++i) {
    if (decoded[i] == '\0') {
      ++i;  // an extended key's scan code is no key of its own
    } else if (decoded[i] == static_cast<char>(suspend_key_)) {
      after = decoded.substr(i + 1);
      decoded.resize(i);
      return true;
    }
  }
  return false;
}

bool Terminal::Deliver(std::string decoded, std::deque<char>& keys) {
  // The keys typed after the suspend key wait for the return from the suspension.
  std::string after;
  if (CutAtSuspendKey(decoded, after)) suspend_typed_ = true;
  bool queued = false;
  if (too_small_) {
    held_ += decoded;
  } else if (!decoded.empty()) {
    keys.insert(keys.end(), decoded.begin(), decoded.end());
    queued = true;
  }
  held_ += after;
  return queued;
}

bool Terminal::ReadInput(std::deque<char>& keys) {
  std::string decoded;
  const ssize_t n = input_.Read(4096, Now(), decoded);
  if (n > 0 && trace_.on()) Traced("received", input_.last_bytes());
  if (n == 0) InputEnded();
  if (n < 0) {
    if (errno == EINTR || errno == EAGAIN || !TerminalInput::Own()) return false;
    InputEnded();  // EIO after a hang-up, or a descriptor that went away
  }
  TakeAnswers();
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
    ExpireQuery();
    if ((behind_ || held_frame_) && pacer_.Free(MicrosNow())) Present(s);
    if (was_behind && !Behind()) return;
    was_behind = Behind();
    const uint64_t now = Now();
    uint64_t until = end;
    if (input_.pending())
      until = std::min(until, HoldingAnswer() ? DueMs() : input_.escape_deadline());
    if (pacer_.in_flight()) until = std::min(until, FallbackMs());
    // A frame waits for the line to carry what went before.
    if (Behind()) until = std::min(until, std::max(UpToMs(pacer_.FreeAt()), now + 1));
    const int timeout = until == UINT64_MAX ? -1
                        : until > now ? static_cast<int>(std::min<uint64_t>(until - now, 60000))
                                      : 0;
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {signals_.wake_fd(), POLLIN, 0}};
    // Input that is not ours to read: only a signal (the stop on its way) or time ends the wait.
    const bool own = TerminalInput::Own();
    if (!own) fds[0].fd = -1;
    if (poll(fds, 2, own ? timeout : std::clamp(timeout, 0, 100)) < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      InputEnded();
    }
    if (fds[1].revents & POLLIN) {
      signals_.DrainWake();
      // A signal first: a read from a terminal that a suspension has handed back to the shell
      // would stop us outside Suspend.
      continue;
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) {
      if (ReadInput(keys)) return;
    } else if (input_.pending() && Now() >= input_.escape_deadline() && !HoldingAnswer()) {
      std::string decoded;
      input_.Timeout(decoded);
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

uint64_t Terminal::ClockSeed() {
  using namespace std::chrono;
  return static_cast<uint64_t>(
      duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count());
}

}  // namespace

std::unique_ptr<DeviceBackend> MakeTerminal() {
  return std::make_unique<Terminal>();
}

}  // namespace titscr
