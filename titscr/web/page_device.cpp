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
#include "page_layers.h"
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
// The cursor's scan lines: `rgba`'s pixels, bw x bh, at (x, y) on the canvas.
EM_JS(void, titscr_page_cursor, (const uint8_t* rgba, int x, int y, int bw, int bh), {
  Module.page.cursor(HEAPU8, rgba, x, y, bw, bh);
});
// The boxes over the blinking cells: `n` of them at `boxes`, each x, y, w, h and 0xRRGGBB.
EM_JS(void, titscr_page_blinks, (const int32_t* boxes, int n), {
  Module.page.blinks(HEAP32, boxes >> 2, n);
});
EM_JS(void, titscr_page_bell, (int n), { Module.page.bell(n); });
EM_JS(void, titscr_page_close, (int ended), { Module.page.close(!!ended); });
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

// Copies the box (bx, by) bw x bh of `px` (`pitch` pixels a row, 0xAARRGGBB) into `rgba_` as
// the page's image data takes it, and gives its start.
const uint8_t* PageDevice::Rgba(const uint32_t* px, int pitch, int bx, int by, int bw, int bh) {
  rgba_.resize(static_cast<std::size_t>(bw) * static_cast<std::size_t>(bh) * 4);
  uint8_t* out = rgba_.data();
  for (int py = by; py < by + bh; ++py)
    for (int x = bx; x < bx + bw; ++x) {
      const uint32_t v = px[static_cast<std::size_t>(py) * static_cast<std::size_t>(pitch) +
                            static_cast<std::size_t>(x)];
      *out++ = static_cast<uint8_t>(v >> 16);
      *out++ = static_cast<uint8_t>(v >> 8);
      *out++ = static_cast<uint8_t>(v);
      *out++ = static_cast<uint8_t>(v >> 24);
    }
  return rgba_.data();
}

void PageDevice::Draw(const Screen& s, bool whole) {
  whole = whole || !drawn_ || s.rows() != shown_.rows();
  const int w = CanvasWidth(), h = CanvasHeight(s.rows());
  // The box of cells drawn anew, 1-based and inclusive.
  int left = Screen::kCols + 1, right = 0, top = s.rows() + 1, bottom = 0;
  bool blink_touched = whole;  // a blinking cell changed, or began or stopped blinking
  for (int y = 1; y <= s.rows(); ++y)
    for (int x = 1; x <= Screen::kCols; ++x) {
      const Cell& c = s.at(x, y);
      if (!whole && c == shown_.at(x, y)) continue;
      blink_touched = blink_touched || (c.attr & Blink) || (shown_.at(x, y).attr & Blink);
      RasteriseCanvasCell(c, PageFont(),
                          canvas_.data() + static_cast<std::ptrdiff_t>(y - 1) * kCellHeight * w +
                              (x - 1) * kCellWidth,
                          w);
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  shown_ = s;
  drawn_ = true;
  if (right != 0) {
    // The box alone goes to the page, as image data of its own size.
    const int bx = (left - 1) * kCellWidth, by = (top - 1) * kCellHeight;
    const int bw = (right - left + 1) * kCellWidth, bh = (bottom - top + 1) * kCellHeight;
    titscr_page_draw(Rgba(canvas_.data(), w, bx, by, bw, bh), w, h, bx, by, bw, bh);
  }
  if (blink_touched) {
    std::vector<BlinkBox> boxes = BlinkBoxes(s, PageFont());
    if (whole || boxes != blinks_) {
      blinks_ = std::move(boxes);
      std::vector<int32_t> flat;
      flat.reserve(blinks_.size() * 5);
      for (const BlinkBox& b : blinks_)
        flat.insert(flat.end(), {b.x, b.y, b.w, b.h, static_cast<int32_t>(b.colour & 0xFFFFFF)});
      titscr_page_blinks(flat.data(), static_cast<int>(blinks_.size()));
    }
  }
  const CursorLines cursor = CursorOf(s, PageFont());
  if (whole || !(cursor == cursor_)) {
    cursor_ = cursor;
    titscr_page_cursor(Rgba(cursor_.px.data(), kCellWidth, 0, 0, kCellWidth, kCursorLines),
                       cursor_.x, cursor_.y, kCellWidth, kCursorLines);
  }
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
  (void)s;  // the page shows the model as presented, and the browser plays the blink by itself
  const uint64_t end = ms < 0 ? UINT64_MAX : Now() + static_cast<uint64_t>(ms);
  const std::size_t before = keys.size();
  bool looked = false;  // a wait of no time still takes the events once
  for (;;) {
    Take(keys);
    if (keys.size() != before) return;
    const uint64_t now = Now();
    if (now >= end && looked) return;
    looked = true;
    const int span = end == UINT64_MAX
                         ? -1
                         : static_cast<int>(std::min<uint64_t>(end - std::min(end, now), 60000));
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
