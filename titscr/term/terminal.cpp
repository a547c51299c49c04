// The terminal as the console's device: it takes the terminal (its modes through curses, which
// only describes it from terminfo, sets it up and gives it back), shows the screen model on it
// through the renderer, which writes every byte of it, and waits for keys, acting on what the
// signal handlers noted; it owns every change it makes to the terminal and undoes them on each way
// out, signals included. What it needs besides: the line and its answers (TerminalLink), the keys
// on their way (KeyDelivery), the stop for the shell (StopForShell), the notice for a window too
// small (TooSmallNotice).
//
// Frames go the paced way (TerminalLink::Send): the newest model goes out when the line is free,
// in parts small enough that a key never waits behind much output on a slow line, and frames the
// program makes meanwhile are not queued. The one bypass is for the bytes that give the terminal
// back (WriteAtOnce); the crash handler's reset is written by the handler.
#include "terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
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
#include "delivery.h"
#include "halt.h"
#include "handlers.h"
#include "input.h"
#include "jobcontrol.h"
#include "line.h"
#include "link.h"
#include "render.h"
#include "screen.h"
#include "signals.h"
#include "termcaps.h"
#include "too_small.h"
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

// How long the first frame waits for the answer to the queries sent at the start.
constexpr uint64_t kStartupWaitMs = 100;
// How long ending the program waits for the terminal to show the last frame.
constexpr uint64_t kFinishMs = 10000;
// How long the terminal may take the last bytes once the program is being ended from outside:
// whatever it does, the program is gone within half a second, its recovery file written.
constexpr uint64_t kEndingMs = 250;

class Terminal final : public DeviceBackend {
 public:
  // The last thing the program does: the quit key read as input ends the rest of the job (a
  // wrapper that started us) as the terminal would have, once our last words are out.
  ~Terminal() override {
    if (delivery_.quit_asked()) SignalRestOfJob(SIGQUIT);
  }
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
  bool Behind() const override { return !link_.Free() || link_.behind() || held_frame_; }
  bool Hidden() const override { return too_small_; }

 private:
  // The input modes: every key as typed, no echo, signals kept.
  void SetModes();
  // Shows what changed in the model (all of it after a resize), then the cursor.
  void Paint(Screen& s);
  // Gives the terminal back through curses, whose writes would wait for ever on a terminal that
  // takes nothing: after a write was abandoned they go nowhere and ours stand in.
  void EndCurses();
  // Shows the rest of the model and lets the terminal answer before it is given back.
  void Finish();
  // Appends the bytes that ask for a larger window, `rows` rows high, in place of the screen.
  void Notice(int rows, std::string& out);
  // Acts on what the handlers flagged: ends the program, suspends, resizes, repaints `s`.
  void HandleSignals(Screen& s);
  // Gives the terminal back, stops until continued, then takes it again showing `s`; stops the
  // whole job, as the terminal would have, when the suspend key asked for it (`job`).
  void Suspend(Screen& s, bool job);
  // Gives the terminal back to the shell for a stop, once no answer owed may still come.
  void GiveBack();
  // Takes the terminal again after a stop and shows `s` on it whole.
  void Resume(Screen& s);
  // Takes the window's new size and shows `s` on it whole.
  void Resize(Screen& s);
  // Shows `s` whole, or the notice when the window is too small for it.
  void RepaintWhole(Screen& s);
  // Reads what standard input has and decodes it; true when keys reached the queue.
  bool ReadInput(std::deque<char>& keys);
  // Ends the program as after a hang-up.
  [[noreturn]] void InputEnded();

  SCREEN* scr_ = nullptr;
  bool open_ = false;
  struct termios original_ {};  // the terminal's settings as found
  bool have_original_ = false;
  SignalHandlers signals_;
  bool given_back_ = false;  // the terminal was given to the shell for a suspension
  bool whole_ = true;        // the next present clears the terminal and paints every row
  Renderer renderer_;
  int painted_rows_ = 0;    // rows of the model as last painted
  bool too_small_ = false;  // the notice stands instead of the screen
  int notice_rows_ = 0;     // the rows the notice asked for
  TerminalInput input_;
  bool in_tmux_ = false;           // for the notice: tmux's status line may take the missing row
  bool dark_when_silent_ = false;  // see BackgroundProbe::DarkWhenSilent
  KeyDelivery delivery_;
  Trace trace_;
  TerminalLink link_{input_, delivery_, renderer_, trace_};
  Pacer& pacer_ = link_.pacer();
  bool held_frame_ = false;  // a frame waits for the line to be free
  bool started_ = false;     // the first frame went out
  uint64_t startup_deadline_ = 0;
  Screen* model_ = nullptr;  // the model last presented, for the frame at the end
  TerminalOutput& out_ = link_.output();
  uint64_t ending_by_ = UINT64_MAX;  // once ended from outside, when waits give up
  std::string reset_;                // attributes off, cursor normal, alternate screen left
};

Outcome Terminal::Open() {
  if (!isatty(STDIN_FILENO)) return Failure{"standard input is not a terminal"};
  if (!isatty(STDOUT_FILENO)) return Failure{"standard output is not a terminal"};
  const char* term = std::getenv("TERM");
  if (!term || !*term) return Failure{"TERM is not set, so the kind of terminal is unknown"};
  out_.Open();
  trace_.Open(std::getenv("TITSCR_TRACE"));
  trace_.Event("start", "TERM=", Trace::Escaped(term));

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
  TermCaps caps = TermCaps::InUse(term);
  input_.SetEscapeTimeout(KeyDecoder::EscapeTimeoutMs(std::getenv("ESCDELAY")));
  // The pace for a terminal that never answers, where the system knows the line's speed.
  if (struct termios line; tcgetattr(STDOUT_FILENO, &line) == 0) {
    const double speed = LineBytesPerSecond(line, IsPseudoTerminal(STDOUT_FILENO));
    pacer_.SetLineSpeed(speed);
    trace_.Event("line-speed", static_cast<long>(speed), " bytes/s (0: not known)");
  }
  const char* tmux = std::getenv("TMUX");
  in_tmux_ = tmux && *tmux;
  dark_when_silent_ = BackgroundProbe::DarkWhenSilent(term, tmux, std::getenv("STY"));
  std::string queries;
  // Eight colours by the entry and nothing more said: the terminal's identity may say more.
  if (caps.palette == Palette::EightAndBold && WorthAskingWho(term, tmux, std::getenv("STY"))) {
    queries += IdentityProbe::kQuery;
    const char* palette = std::getenv("TITSCR_PALETTE");
    link_.identity().Asked(palette && std::strcmp(palette, "terminal") == 0);
  }
  if (BackgroundProbe::WorthAsking(caps)) {
    queries += BackgroundProbe::kQuery;
    link_.background().Asked();
  }
  renderer_ = Renderer(std::move(caps));
  link_.Send(queries, true);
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
  // discard keys), signals kept so that Ctrl-C acts at once, even amid long work. The suspend
  // key (Ctrl-Z) is read as input rather than left to the terminal, which would stop a wrapper
  // that started us at once, and the shell would take the terminal while answers we asked for
  // may still come: we stop only once none may, and then stop the whole job as the terminal
  // would have. Under a wrapper (we lead no process group of our own) the quit key (Ctrl-\) is
  // read so too, since the wrapper would die of it at once; alone we keep it a signal, which
  // acts amid long work too.
  struct termios t;
  if (tcgetattr(STDIN_FILENO, &t) == 0) {
    t.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
    t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
    t.c_lflag |= ISIG;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    const cc_t* cc = original_.c_cc;
    const int susp = KeyDelivery::ReadAsInput(cc[VSUSP], cc[VINTR], cc[VQUIT]);
    const bool wrapped = getpgrp() != getpid();
    const int quit = wrapped ? KeyDelivery::ReadAsInput(cc[VQUIT], cc[VINTR], cc[VSUSP]) : -1;
    delivery_.SetSuspendKey(susp);
    delivery_.SetQuitKey(quit);
    if (susp >= 0) t.c_cc[VSUSP] = _POSIX_VDISABLE;
    if (quit >= 0) t.c_cc[VQUIT] = _POSIX_VDISABLE;
    tcsetattr(STDIN_FILENO, TCSANOW, &t);
  }
  def_prog_mode();  // what curses puts back after a suspension
}

void Terminal::Close(const Screen* last) {
  if (open_) {
    if (!given_back_) Finish();
    // Curses does not know the pen the renderer left, so it is reset here.
    std::string leave;
    renderer_.Leave(leave);
    link_.WriteAtOnce(leave);
    EndCurses();  // attributes off, cursor normal, alternate screen left, modes of the shell
    // The last words stay readable once the alternate screen has gone, as on a console.
    if (last) {
      std::string words;
      renderer_.Farewell(*last, words);
      link_.WriteAtOnce(words);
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
  trace_.Event("end");
  trace_.Close();
  if (const std::string failure = trace_.TakeFailure(); !failure.empty()) Say(failure);
}

void Terminal::EndCurses() {
  if (!out_.abandoned()) {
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
  link_.WriteAtOnce(reset_);
}

void Terminal::Say(const std::string& line) {
  if (!out_.HoldsStandardError()) {
    std::cerr << line << '\n';
    return;
  }
  link_.Write(line + "\n");
}

void Terminal::Finish() {
  if (model_ && (link_.behind() || held_frame_ || model_->dirty())) {
    link_.AwaitAnswer(std::min({link_.FallbackMs(), Now() + kFinishMs, ending_by_}));
    pacer_.Release();
    // The rest of the last screen in one go: nothing comes after it to wait behind it.
    pacer_.Finishing();
    Present(*model_);
  }
  // Every answer that may still come, so that none reaches the shell; ended from outside, only
  // while the terminal takes output (one that does not may never answer, and the program must be
  // gone at once).
  const uint64_t answers_by = std::min(link_.OwedUntilMs(), Now() + kFinishMs);
  if (ending_by_ == UINT64_MAX || !out_.TakesOutput()) {
    link_.AwaitAnswer(std::min(answers_by, ending_by_));
  } else if (answers_by > ending_by_) {
    trace_.Event("ending-awaits-answers", pacer_.owed(), " owed");
    link_.AwaitAnswer(answers_by);
    // The terminal has shown it takes output: the bytes that give it back get their time.
    ending_by_ = std::max(ending_by_, Now() + kEndingMs);
    out_.EndBy(ending_by_);
  } else {
    link_.AwaitAnswer(ending_by_);
  }
  pacer_.Forget();
}

void Terminal::Paint(Screen& s) {
  const bool whole = whole_ || s.rows() != painted_rows_;
  renderer_.SetSize(COLS, LINES);
  std::string out;
  link_.SetBehind(!renderer_.Frame(s, whole, out, pacer_.PartBudget()));
  if (link_.behind())
    trace_.Event("frame-split", out.size(), " bytes now, the rest when the line is free");
  for (int i = 0; i < s.bells(); ++i) renderer_.Bell(out);
  link_.Send(std::move(out));
  whole_ = false;
  painted_rows_ = s.rows();
}

void Terminal::Notice(int rows, std::string& out) {
  std::string text = TooSmallNotice(COLS, LINES, rows);
  // tmux's status line takes a row of the window.
  if (LINES < rows && in_tmux_) text += "\nIn tmux, \"tmux set status off\" hides the status line.";
  renderer_.SetSize(COLS, LINES);
  renderer_.Notice(text, out);
  notice_rows_ = rows;
}

void Terminal::Present(Screen& s) {
  model_ = &s;
  if (!started_) {
    link_.AwaitStartup(startup_deadline_, dark_when_silent_);
    started_ = true;
  }
  link_.ExpireQuery();
  const bool was_held = held_frame_;
  held_frame_ = !link_.Free();
  if (held_frame_) {
    trace_.Event(was_held ? "frame-dropped" : "frame-held",
                 was_held ? "a newer model replaces the one waiting" : "the line is busy");
    return;  // the newest model goes out once the terminal has caught up
  }
  if (TooSmall(COLS, LINES, s.rows())) {
    std::string out;
    if (!too_small_ || notice_rows_ != s.rows()) Notice(s.rows(), out);
    too_small_ = true;
    whole_ = true;
    link_.SetBehind(false);  // the whole screen is painted once the window is large enough
    for (int i = 0; i < s.bells(); ++i) renderer_.Bell(out);
    link_.Send(std::move(out));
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
  StopForShell(job, [this] { GiveBack(); });
  Resume(s);
}

void Terminal::GiveBack() {
  // An answer still owed is read here rather than by the shell, while the terminal is still
  // ours (reading it afterwards would stop us as well); the whole screen is painted again on
  // return anyway.
  if (InForeground(STDIN_FILENO))
    link_.AwaitAnswer(std::min(link_.OwedUntilMs(), Now() + kFinishMs));
  pacer_.Forget();
  link_.SetBehind(false);
  std::string leave;
  renderer_.Leave(leave);
  link_.WriteAtOnce(leave);
  endwin();
  given_back_ = true;
  tcsetattr(STDIN_FILENO, TCSADRAIN, &original_);
}

void Terminal::Resume(Screen& s) {
  // The shell may have changed the modes while we were stopped, and the size may differ.
  reset_prog_mode();
  if (given_back_) {
    // Sent with the whole frame that follows.
    std::string reenter;
    renderer_.Reenter(reenter);
    link_.Prefix(std::move(reenter));
    given_back_ = false;
  }
  Resize(s);
}

void Terminal::HoldEnding() {
  HoldEndingSignalsToTheEnd();
  ending_by_ = Now() + kEndingMs;
  out_.EndBy(ending_by_);
}

void Terminal::HandleSignals(Screen& s) {
  if (delivery_.quit_asked() && !PendingHalt()) NoteHalt(SIGQUIT);
  if (const int code = PendingHalt()) {
    trace_.Event("halt", "exit code ", code);
    throw Halted{code, {}, true};
  }
  const bool by_key = delivery_.TakeSuspendAsked();
  if (SignalHandlers::TakeSuspendAsked() || by_key) {
    trace_.Event("suspend", by_key ? "the suspend key" : "SIGTSTP");
    Suspend(s, by_key);
  }
  if (SignalHandlers::TakeContinued()) {
    trace_.Event("continued");
    Resume(s);
  }
  if (SignalHandlers::TakeResized()) {
    trace_.Event("resized");
    Resize(s);
  }
}

void Terminal::InputEnded() {
  trace_.Event("input-ended");
  throw Halted{128 + SIGHUP, {}, true};
}

bool Terminal::ReadInput(std::deque<char>& keys) {
  std::string decoded;
  const ssize_t n = input_.Read(4096, Now(), decoded);
  if (n > 0) trace_.Bytes("received", input_.last_bytes());
  if (n == 0) InputEnded();
  if (n < 0) {
    if (errno == EINTR || errno == EAGAIN || !TerminalInput::Own()) return false;
    InputEnded();  // EIO after a hang-up, or a descriptor that went away
  }
  link_.TakeAnswers();
  return delivery_.Deliver(std::move(decoded), too_small_, keys);
}

void Terminal::Wait(int ms, Screen& s, std::deque<char>& keys) {
  const uint64_t end = ms < 0 ? UINT64_MAX : Now() + static_cast<uint64_t>(ms);
  bool was_behind = Behind();
  for (;;) {
    HandleSignals(s);
    if (delivery_.Release(too_small_, keys)) return;
    // The terminal has caught up: what the program made meanwhile goes out, or the wait ends.
    link_.ExpireQuery();
    if ((link_.behind() || held_frame_) && link_.Free()) Present(s);
    if (was_behind && !Behind()) return;
    was_behind = Behind();
    const uint64_t now = Now();
    uint64_t until = end;
    if (input_.pending())
      until = std::min(until, link_.HoldingAnswer() ? link_.DueMs() : input_.escape_deadline());
    if (pacer_.in_flight()) until = std::min(until, link_.FallbackMs());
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
      const bool queued = ReadInput(keys);
      if (delivery_.quit_asked()) continue;  // the end, before any key typed with it
      if (queued) return;
    } else if (input_.pending() && Now() >= input_.escape_deadline() && !link_.HoldingAnswer()) {
      std::string decoded;
      input_.Timeout(decoded);
      if (delivery_.Deliver(std::move(decoded), too_small_, keys)) return;
    }
    if (Now() >= end) return;
  }
}

uint64_t Terminal::Now() {
  return MonotonicMs();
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
