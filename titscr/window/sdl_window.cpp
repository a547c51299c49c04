// The SDL2 window backend.
#include "sdl_window.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string_view>

#include "cp437.h"
#include "halt.h"
#include "keymap.h"
#include "screen_codes.h"
#include "screen_text.h"
#include "sdl_api.h"
#include "signals.h"
#include "window.h"
#include "window_system.h"

namespace titscr {
namespace {

// The ending signals, blocked or unblocked in the calling thread.
void MaskEndingSignals(int how, sigset_t* before) {
  sigset_t set;
  sigemptyset(&set);
  AddEndingSignals(set);
  pthread_sigmask(how, &set, before);
}

// Whether the environment variable `name` is set and not empty.
bool Set(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

// Milliseconds on the steady clock.
uint64_t SteadyMs() {
  using namespace std::chrono;
  return static_cast<uint64_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Ends the program as signal `sig` would.
[[noreturn]] void EndAs(int sig) {
  throw Halted{128 + sig, {}, true};
}

// Whether the surface's pixels are 32-bit 0x??RRGGBB, as the canvas's, so that they are written
// in place.
bool SameLayout(const SDL_Surface* s) {
  const SDL_PixelFormat* f = s->format;
  return f->BytesPerPixel == 4 && f->Rmask == 0xFF0000 && f->Gmask == 0xFF00 && f->Bmask == 0xFF;
}

// Whether the current video driver has no input of its own: every event it sees was pushed by a
// thread, so the wait may sleep until one is.
bool DriverWithoutInput() {
  const char* name = Sdl().GetCurrentVideoDriver();
  const std::string_view d = name ? name : "";
  return d == "offscreen" || d == "dummy";
}

// Called by SDL in the thread that adds an event: a byte in the pipe wakes the wait.
int NoteEvent(void* pipe_in, SDL_Event*) {
  const char b = 0;
  if (write(*static_cast<int*>(pipe_in), &b, 1) < 0) {
    // Full: the wait has bytes to wake it already.
  }
  return 0;
}

}  // namespace

bool DisplayThere() {
  return Set("DISPLAY") || Set("WAYLAND_DISPLAY");
}

std::unique_ptr<DeviceBackend> MakeWindow(const std::string& title) {
  return std::make_unique<SdlWindow>(title);
}

SdlWindow::SdlWindow(std::string title, Clock clock)
    : title_(std::move(title)), clock_(clock ? std::move(clock) : Clock(SteadyMs)) {}

SdlWindow::~SdlWindow() {
  Close(nullptr);
}

Outcome SdlWindow::OpenScaled(int scale) {
  Result<PcFont> font = LoadPcFont();
  if (!font) return Failure{font.why()};
  font_ = *font;
  // Without a desktop SDL would take over the console's screen (or draw nowhere).
  if (!DisplayThere() && !Set("SDL_VIDEODRIVER"))
    return Failure{"no display for the window (neither DISPLAY nor WAYLAND_DISPLAY is set)"};
  if (Outcome loaded = LoadSdl(); !loaded) return loaded;
  // The ending signals are ours, not SDL's (which would turn them into a close of the window).
  Sdl().SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Threads SDL starts take the signals blocked, so that only the program's own thread and its
  // holds see them.
  sigset_t before;
  MaskEndingSignals(SIG_BLOCK, &before);
  const bool up = Sdl().Init(SDL_INIT_VIDEO) == 0;
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (!up) return Failure{std::string("no display for a window: ") + Sdl().GetError()};
  sdl_ = true;
  // The window's pixels stay in memory as the system's own window buffer: a text screen needs no
  // graphics renderer, which in software costs some 80 MB. Wayland has no such buffer.
  if (std::string_view(Sdl().GetCurrentVideoDriver()) != "wayland")
    Sdl().SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");

  const int w = CanvasWidth(), h = CanvasHeight(shown_.rows());
  if (scale <= 0) {
    scale = 1;
    SDL_Rect usable;
    // Room left for the window's frame and the desktop's panels.
    if (Sdl().GetDisplayUsableBounds(0, &usable) == 0)
      scale = std::clamp(std::min(usable.w / w, usable.h * 9 / 10 / h), 1, 2);
  }
  window_ = Sdl().CreateWindow(title_.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                               w * scale, h * scale, SDL_WINDOW_RESIZABLE);
  if (!window_) return Failure{std::string("the window cannot be made: ") + Sdl().GetError()};
  Sdl().SetWindowMinimumSize(window_, w, h);
  wake_event_ = Sdl().RegisterEvents(1);
  Sdl().StartTextInput();
  display_fd_ = DisplayFd(window_);
  // A lost display (the X server gone, the window killed, a dropped ssh -X) ends the program as
  // a hang-up does, keeping what it keeps then, instead of Xlib's exit with code 1.
  WatchForLoss(window_);
  if (display_fd_ < 0 && DriverWithoutInput()) {
    // SDL's own wait polls such a driver every millisecond: sleep on a pipe the pushes fill.
    if (pipe2(events_, O_NONBLOCK | O_CLOEXEC) != 0)
      return Failure{std::string("no pipe for events: ") + std::strerror(errno)};
    Sdl().AddEventWatch(NoteEvent, &events_[1]);
    display_fd_ = events_[0];
  }
  if (Outcome started = StartSignals(); !started) return started;
  epoch_ = Now();
  // Black until the first frame.
  canvas_.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), kOpaque);
  Show(true);
  return Outcome::Ok();
}

void SdlWindow::Close(const Screen* last) {
  StopSignals();
  // After the display's loss SDL is left as it is: closing the window waits for the display's
  // answer, which never comes. The process is ending.
  const bool lost = DisplayLost();
  if (sdl_) StopWatchingForLoss();
  if (window_) {
    if (!lost) {
      Sdl().StopTextInput();
      Sdl().DestroyWindow(window_);
    }
    window_ = nullptr;
  }
  if (events_[0] >= 0) Sdl().DelEventWatch(NoteEvent, &events_[1]);
  for (int& fd : events_) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  if (sdl_) {
    if (!lost) Sdl().Quit();
    sdl_ = false;
  }
  // The last words stay readable in the terminal the window was started from, as they do when
  // the program runs there.
  if (last && isatty(STDOUT_FILENO)) {
    const std::string words = ScreenText(*last);
    if (!words.empty()) std::cout << words << '\n' << std::flush;
  }
}

Outcome SdlWindow::StartSignals() {
  if (Outcome opened = handlers_.Open(); !opened) return opened;
  handlers_.Install();
  signals_ = true;
  // A wait that sleeps in poll sees the handlers' pipe itself; one that sleeps in SDL's wait
  // needs a thread to turn the pipe's bytes into events.
  if (display_fd_ >= 0) return Outcome::Ok();
  if (pipe(stop_) != 0) return Failure{std::string("no pipe for signals: ") + std::strerror(errno)};
  // The thread never takes a signal itself: they stay with the program's thread and its holds.
  sigset_t before;
  MaskEndingSignals(SIG_BLOCK, &before);
  const int wake = handlers_.wake_fd(), stop = stop_[0];
  const uint32_t type = wake_event_;
  SignalHandlers* handlers = &handlers_;
  waker_ = std::thread([wake, stop, type, handlers] {
    pollfd fds[2] = {{wake, POLLIN, 0}, {stop, POLLIN, 0}};
    for (;;) {
      if (poll(fds, 2, -1) < 0 && errno != EINTR) return;
      if (fds[1].revents) return;
      if (!fds[0].revents) continue;
      handlers->DrainWake();
      SDL_Event e{};
      e.type = type;
      Sdl().PushEvent(&e);
    }
  });
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return Outcome::Ok();
}

void SdlWindow::StopSignals() {
  if (!signals_) return;
  if (waker_.joinable()) {
    const char b = 0;
    if (write(stop_[1], &b, 1) < 0) {
    }
    waker_.join();
  }
  for (int& fd : stop_) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  handlers_.Close();
  signals_ = false;
}

void SdlWindow::HandleSignals() {
  if (const int code = PendingHalt()) throw Halted{code, {}, true};
  SignalHandlers::TakeResized();  // the window's size is its own, not the terminal's
  if (SignalHandlers::TakeSuspendAsked()) {
    // Ctrl-Z in the terminal the window was started from stops the program as it would any
    // other; the window shows the model whole again once it is continued.
    struct sigaction ours {};
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(SIGTSTP, &dfl, &ours);
    if (!SignalHandlers::TakeContinued()) raise(SIGTSTP);
    sigaction(SIGTSTP, &ours, nullptr);
  }
  if (SignalHandlers::TakeContinued() && drawn_) Draw(shown_, true);
}

Phase SdlWindow::PhaseAt(uint64_t now) const {
  return PhaseAfter(now - epoch_);
}

uint64_t SdlWindow::NextBlinkWake(uint64_t now) const {
  if (!visible_ || !drawn_) return UINT64_MAX;
  return epoch_ + NextBlinkTurn(now - epoch_);
}

void SdlWindow::Draw(const Screen& s, bool whole) {
  const Phase now = PhaseAt(Now());
  if (whole || !drawn_ || s.rows() != shown_.rows()) {
    canvas_.assign(
        static_cast<std::size_t>(CanvasWidth()) * static_cast<std::size_t>(CanvasHeight(s.rows())),
        kOpaque);
    Rasterise(s, now, font_, canvas_.data());
    shown_ = s;
    phase_ = now;
    drawn_ = true;
    Show(true);
    return;
  }
  const bool text_turned = now.text_shown != phase_.text_shown;
  const bool cursor_turned = now.cursor_shown != phase_.cursor_shown;
  const bool cursor_moved = s.x() != shown_.x() || s.y() != shown_.y();
  boxes_.clear();
  for (int y = 1; y <= s.rows(); ++y) {
    int first = 0, last = 0;  // the run of changed cells being gathered
    for (int x = 1; x <= Screen::kCols + kRunGap + 1; ++x) {
      bool changed = false;
      if (x <= Screen::kCols) {
        const Cell& c = s.at(x, y);
        const bool at_cursor = (x == s.x() && y == s.y()) || (x == shown_.x() && y == shown_.y());
        changed = !(c == shown_.at(x, y)) || (text_turned && (c.attr & Blink)) ||
                  (at_cursor && (cursor_turned || cursor_moved));
      }
      if (changed) {
        RasteriseAt(s, x, y, now, font_, canvas_.data());
        if (!first) first = x;
        last = x;
        continue;
      }
      // A run ends where a few cells stay as they were: the blinking frame's two sides go as
      // two cells, not as the row between them.
      if (!first || x - last <= kRunGap) continue;
      AddBox({(first - 1) * kCellWidth, (y - 1) * kCellHeight, (last - first + 1) * kCellWidth,
              kCellHeight});
      first = last = 0;
    }
  }
  shown_ = s;
  phase_ = now;
  if (!boxes_.empty()) Show(false);
}

void SdlWindow::AddBox(const Box& b) {
  // A change that runs down a column (a box's side) goes as one rectangle.
  for (auto it = boxes_.rbegin(); it != boxes_.rend() && it->y + it->h >= b.y; ++it) {
    if (it->y + it->h == b.y && it->x == b.x && it->w == b.w) {
      it->h += b.h;
      return;
    }
  }
  boxes_.push_back(b);
}

void SdlWindow::Show(bool whole) {
  if (!window_ || DisplayLost()) return;
  // Whatever SDL asks of the display may bring events along, into Xlib's queue: the next wait
  // takes them before it sleeps.
  pump_ = true;
  SDL_Surface* surface = Sdl().GetWindowSurface(window_);
  if (!surface) return;
  const int rows = static_cast<int>(canvas_.size()) / CanvasWidth() / kCellHeight;
  place_ = Fit(surface->w, surface->h, CanvasWidth(), CanvasHeight(rows));
  const Box all{0, 0, CanvasWidth(), CanvasHeight(rows)};
  if (SDL_MUSTLOCK(surface)) Sdl().LockSurface(surface);
  if (SameLayout(surface)) {
    auto* px = static_cast<uint32_t*>(surface->pixels);
    const int pitch = surface->pitch / 4;
    if (whole) {
      for (int y = 0; y < surface->h; ++y)
        std::fill(px + static_cast<std::ptrdiff_t>(y) * pitch,
                  px + static_cast<std::ptrdiff_t>(y) * pitch + surface->w, kOpaque);
      ScaleInto(canvas_.data(), CanvasWidth(), all, place_, px, pitch, surface->w, surface->h);
    } else {
      for (const Box& b : boxes_)
        ScaleInto(canvas_.data(), CanvasWidth(), b, place_, px, pitch, surface->w, surface->h);
    }
  } else {
    // Any other layout: the whole window through a buffer in ours.
    std::vector<uint32_t> buf(
        static_cast<std::size_t>(surface->w) * static_cast<std::size_t>(surface->h), kOpaque);
    ScaleInto(canvas_.data(), CanvasWidth(), all, place_, buf.data(), surface->w, surface->w,
              surface->h);
    Sdl().ConvertPixels(surface->w, surface->h, SDL_PIXELFORMAT_ARGB8888, buf.data(),
                        surface->w * 4, surface->format->format, surface->pixels, surface->pitch);
    whole = true;
  }
  if (SDL_MUSTLOCK(surface)) Sdl().UnlockSurface(surface);
  if (whole) {
    Sdl().UpdateWindowSurface(window_);
    return;
  }
  // Only the rectangles that changed go to the display: a blink is one cell, not the rows
  // between it and the cursor.
  rects_.clear();
  for (const Box& b : boxes_) {
    const Box d = Placed(b, place_);
    SDL_Rect r{std::max(d.x, 0), std::max(d.y, 0), 0, 0};
    r.w = std::min(d.x + d.w, surface->w) - r.x;
    r.h = std::min(d.y + d.h, surface->h) - r.y;
    if (r.w > 0 && r.h > 0) rects_.push_back(r);
  }
  if (!rects_.empty())
    Sdl().UpdateWindowSurfaceRects(window_, rects_.data(), static_cast<int>(rects_.size()));
}

void SdlWindow::Tick() {
  if (drawn_ && visible_ && !(PhaseAt(Now()) == phase_)) Draw(shown_, false);
}

void SdlWindow::Present(Screen& s) {
  Draw(s, false);
  if (window_ && s.bells() > 0 && !DisplayLost()) RingBell(window_, s.bells());
  s.MarkShown();
}

void SdlWindow::CopyScreen() {
  pump_ = true;
  Sdl().SetClipboardText(ScreenText(shown_).c_str());
}

void SdlWindow::Take(const SDL_Event& e, std::deque<char>& keys) {
  if (e.type == wake_event_) {
    HandleSignals();
    return;
  }
  switch (e.type) {
    case SDL_QUIT:
      EndAs(SIGHUP);
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          EndAs(SIGHUP);
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
          visible_ = false;
          return;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
          visible_ = true;
          // The window's surface is new after a resize; the blink may have moved on meanwhile.
          if (drawn_) Draw(shown_, true);
          return;
        default:
          return;
      }
    case SDL_KEYDOWN: {
      const KeyAction a = MapKey(e.key.keysym.sym, e.key.keysym.mod);
      switch (a.kind) {
        case KeyAction::Keys:
          keys.insert(keys.end(), a.keys.begin(), a.keys.end());
          return;
        case KeyAction::Break:
          EndAs(SIGINT);
        case KeyAction::Quit:
          EndAs(SIGQUIT);
        case KeyAction::ToggleFullScreen:
          if (e.key.repeat) return;
          full_screen_ = !full_screen_;
          pump_ = true;
          Sdl().SetWindowFullscreen(window_, full_screen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
          return;
        case KeyAction::CopyScreen:
          if (!e.key.repeat) CopyScreen();
          return;
        case KeyAction::Nothing:
          return;
      }
      return;
    }
    case SDL_TEXTINPUT: {
      const std::string typed = TextToCp437(e.text.text);
      keys.insert(keys.end(), typed.begin(), typed.end());
      return;
    }
    default:
      return;
  }
}

void SdlWindow::Wait(int ms, Screen& s, std::deque<char>& keys) {
  (void)s;  // the window shows the model as presented; the blink needs no newer one
  const uint64_t end = ms < 0 ? UINT64_MAX : Now() + static_cast<uint64_t>(ms);
  const std::size_t before = keys.size();
  // A wait of no time still looks at the display once.
  bool looked = false;
  for (;;) {
    if (PendingHalt()) HandleSignals();
    if (pump_ && display_fd_ >= 0) {
      pump_ = false;
      if (events_[0] >= 0) {
        char buf[256];
        while (read(events_[0], buf, sizeof buf) > 0) {
        }
      }
      Sdl().PumpEvents();
    }
    if (DisplayLost()) EndAs(SIGHUP);
    SDL_Event e;
    while (Sdl().PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
      landing_ = 0;
      Take(e, keys);
    }
    Tick();
    if (keys.size() != before) return;
    const uint64_t now = Now();
    // What the blink's update brought along is taken before the wait ends or sleeps.
    if (pump_ && display_fd_ >= 0) continue;
    if (now >= end && looked) return;
    const uint64_t until = std::min(end, NextBlinkWake(now));
    int span = until > now ? static_cast<int>(std::min<uint64_t>(until - now, 60000)) : 0;
    if (landing_ > 0) {
      // SDL tells its watchers of an event before it queues it: look again in a moment.
      --landing_;
      span = std::min(span, 1);
    }
    looked = true;
    if (display_fd_ < 0) {
      if (Sdl().WaitEventTimeout(&e, span)) Take(e, keys);
      continue;
    }
    // Asleep until the display or a signal has something, or the time is up; the connection is
    // read only when it has.
    pollfd fds[2] = {{display_fd_, POLLIN, 0}, {handlers_.wake_fd(), POLLIN, 0}};
    if (poll(fds, 2, span) <= 0) continue;
    if (fds[0].revents) {
      pump_ = true;
      if (events_[0] >= 0) landing_ = kLandingLooks;
    }
    if (fds[1].revents) {
      handlers_.DrainWake();
      HandleSignals();
    }
  }
}

uint64_t SdlWindow::Now() {
  return clock_();
}

uint64_t SdlWindow::ClockSeed() {
  using namespace std::chrono;
  return static_cast<uint64_t>(
      duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count());
}

void SdlWindow::Uninterrupted(const std::function<void()>& work) {
  HoldingEndingSignals(work);
}

std::vector<uint32_t> SdlWindow::Pixels(int& w, int& h) {
  w = h = 0;
  SDL_Surface* surface = window_ ? Sdl().GetWindowSurface(window_) : nullptr;
  if (!surface) return {};
  w = surface->w;
  h = surface->h;
  std::vector<uint32_t> out(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  if (SDL_MUSTLOCK(surface)) Sdl().LockSurface(surface);
  Sdl().ConvertPixels(w, h, surface->format->format, surface->pixels, surface->pitch,
                      SDL_PIXELFORMAT_ARGB8888, out.data(), w * 4);
  if (SDL_MUSTLOCK(surface)) Sdl().UnlockSurface(surface);
  return out;
}

uint32_t SdlWindow::Id() const {
  return window_ ? Sdl().GetWindowID(window_) : 0;
}

}  // namespace titscr
