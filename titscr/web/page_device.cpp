// The page device: the canvas, the key events and the waits, through the few calls the page
// (page.js) answers.
#include "page_device.h"

#include <emscripten.h>

#include <algorithm>
#include <chrono>
#include <csignal>

#include "halt.h"
#include "page.h"
#include "page_font.h"
#include "page_keys.h"
#include "screen_codes.h"

namespace titscr {
namespace {

// The calls into the page. Each is one line of JavaScript that hands over to the page's own
// code, so that what the page does stays in one file.
// clang-format off
EM_JS(void, titscr_page_open, (), { Module.page.open(); });
// The canvas is w x h; the box at (x, y), bw x bh, is `rgba`'s pixels, row by row.
EM_JS(void, titscr_page_draw, (const uint8_t* rgba, int w, int h, int x, int y, int bw, int bh), {
  Module.page.draw(HEAPU8, rgba, w, h, x, y, bw, bh);
});
EM_JS(void, titscr_page_bell, (int n), { Module.page.bell(n); });
EM_JS(void, titscr_page_close, (int ended), { Module.page.close(!!ended); });
EM_JS(int, titscr_page_visible, (), { return Module.page.visible() ? 1 : 0; });
// The next event's key value into `buf`: its length, -1 when there is none, -2 for the hang-up.
EM_JS(int, titscr_page_take, (char* buf, int size), {
  var e = Module.page.take();
  if (e === null) return -1;
  if (e === false) return -2;
  return stringToUTF8(e, buf, size);
});
// Sleeps until an event comes or `ms` milliseconds pass (ms < 0: no limit), the program's stack
// unwound meanwhile so that the browser has its turn; `idle` when the program waits for a key
// alone, with no time of its own.
EM_JS(void, titscr_page_sleep, (int ms, int idle), {
  Asyncify.handleSleep(function(wakeUp) { Module.page.sleep(ms, !!idle, wakeUp); });
});
// clang-format on

}  // namespace

std::unique_ptr<DeviceBackend> MakePage() {
  return std::make_unique<PageDevice>();
}

Outcome PageDevice::Open() {
  const int w = CanvasWidth(), h = CanvasHeight(Screen::kMaxRows);
  canvas_.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), kOpaque);
  rgba_.assign(canvas_.size() * 4, 0);
  epoch_ = Now();
  titscr_page_open();
  open_ = true;
  return Outcome::Ok();
}

void PageDevice::Close(const Screen* last) {
  if (!open_) return;
  open_ = false;
  // The last screen stays on the canvas; the page offers to start again.
  titscr_page_close(last != nullptr);
}

Phase PageDevice::PhaseAt(uint64_t now) const {
  return PhaseAfter(now - epoch_);
}

uint64_t PageDevice::NextBlinkWake(uint64_t now) const {
  if (!drawn_ || !titscr_page_visible()) return UINT64_MAX;
  return epoch_ + NextBlinkTurn(now - epoch_);
}

void PageDevice::Draw(const Screen& s, bool whole) {
  const Phase now = PhaseAt(Now());
  whole = whole || !drawn_ || s.rows() != shown_.rows();
  const bool text_turned = now.text_shown != phase_.text_shown;
  const bool cursor_turned = now.cursor_shown != phase_.cursor_shown;
  const bool cursor_moved = s.x() != shown_.x() || s.y() != shown_.y();
  // The box of cells drawn anew, 1-based and inclusive.
  int left = Screen::kCols + 1, right = 0, top = s.rows() + 1, bottom = 0;
  for (int y = 1; y <= s.rows(); ++y)
    for (int x = 1; x <= Screen::kCols; ++x) {
      const Cell& c = s.at(x, y);
      const bool at_cursor = (x == s.x() && y == s.y()) || (x == shown_.x() && y == shown_.y());
      const bool changed = whole || !(c == shown_.at(x, y)) || (text_turned && (c.attr & Blink)) ||
                           (at_cursor && (cursor_turned || cursor_moved));
      if (!changed) continue;
      RasteriseAt(s, x, y, now, PageFont(), canvas_.data());
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  shown_ = s;
  phase_ = now;
  drawn_ = true;
  if (right == 0) return;
  const int w = CanvasWidth(), h = CanvasHeight(s.rows());
  const int bx = (left - 1) * kCellWidth, by = (top - 1) * kCellHeight;
  const int bw = (right - left + 1) * kCellWidth, bh = (bottom - top + 1) * kCellHeight;
  // The box alone goes to the page, as image data of its own size: a blink is one cell's pixels.
  uint8_t* out = rgba_.data();
  for (int py = by; py < by + bh; ++py)
    for (int px = bx; px < bx + bw; ++px) {
      const uint32_t v = canvas_[static_cast<std::size_t>(py) * static_cast<std::size_t>(w) +
                                 static_cast<std::size_t>(px)];
      *out++ = static_cast<uint8_t>(v >> 16);
      *out++ = static_cast<uint8_t>(v >> 8);
      *out++ = static_cast<uint8_t>(v);
      *out++ = 0xFF;
    }
  titscr_page_draw(rgba_.data(), w, h, bx, by, bw, bh);
}

void PageDevice::Present(Screen& s) {
  Draw(s, false);
  if (s.bells() > 0) titscr_page_bell(s.bells());
  s.MarkShown();
}

void PageDevice::Take(std::deque<char>& keys) {
  char buf[64];
  for (;;) {
    const int n = titscr_page_take(buf, sizeof buf);
    if (n == -1) return;
    // Closing or reloading the tab ends the program as a hang-up does.
    if (n == -2) throw Halted{128 + SIGHUP, {}, true};
    const std::string bytes = PageKeyBytes(std::string_view(buf, static_cast<std::size_t>(n)));
    keys.insert(keys.end(), bytes.begin(), bytes.end());
  }
}

void PageDevice::Wait(int ms, Screen& s, std::deque<char>& keys) {
  (void)s;  // the page shows the model as presented; the blink needs no newer one
  const uint64_t end = ms < 0 ? UINT64_MAX : Now() + static_cast<uint64_t>(ms);
  const std::size_t before = keys.size();
  bool looked = false;  // a wait of no time still takes the events once
  for (;;) {
    Take(keys);
    if (drawn_ && !(PhaseAt(Now()) == phase_) && titscr_page_visible()) Draw(shown_, false);
    if (keys.size() != before) return;
    const uint64_t now = Now();
    if (now >= end && looked) return;
    looked = true;
    const uint64_t until = std::min(end, NextBlinkWake(now));
    const int span =
        until == UINT64_MAX
            ? -1
            : static_cast<int>(std::min<uint64_t>(until - std::min(until, now), 60000));
    titscr_page_sleep(span, ms < 0);
  }
}

uint64_t PageDevice::Now() {
  return static_cast<uint64_t>(emscripten_get_now());
}

uint64_t PageDevice::ClockSeed() {
  using namespace std::chrono;
  return static_cast<uint64_t>(
             duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count()) ^
         static_cast<uint64_t>(emscripten_get_now() * 1000.0);
}

}  // namespace titscr
