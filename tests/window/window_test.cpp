// The window itself, on SDL's offscreen video driver (no display needed): every pixel of a table
// of cells against the font file's glyphs in the PC's colours, in both blink phases and scaled;
// keys, the break, closing the window, a termination signal and the clipboard through its
// events; and a wait that sleeps.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <thread>

#include "console.h"
#include "psf.h"
#include "screen_text.h"
#include "sdl_window.h"

namespace titscr {
namespace {

// The PC's colours, written out here rather than taken from the code under test.
constexpr uint32_t kColours[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                   0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                   0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// The cells drawn, with the code point each byte's glyph is looked up by in the font file.
struct Sample {
  int x, y;
  uint8_t ch;
  uint8_t attr;
  char32_t code_point;
};
const std::vector<Sample>& Samples() {
  static const std::vector<Sample> samples = [] {
    std::vector<Sample> s = {
        {2, 2, 0xDB, Cyan, U'\u2588'},           // a wall: the full block, ninth column too
        {3, 2, '.', White, U'.'},                // a dot
        {4, 2, 'O', Yellow + Blink, U'O'},       // a blinking pellet
        {5, 2, 0xC9, Green, U'\u2554'},          // a box corner: ninth column repeats
        {6, 2, 0xCD, Green, U'\u2550'},          // the double line it joins
        {7, 2, 0xB0, LightGray, U'\u2591'},      // shade, below the range: ninth stays blank
        {8, 2, 'G', LightRed, U'G'},             // a letter, under the cursor
        {9, 2, 0x01, White + Blink, U'\u263A'},  // a control byte's glyph, blinking
    };
    for (int c = 0; c < 16; ++c)
      s.push_back({10 + c, 4, 'A', static_cast<uint8_t>(c), U'A'});  // each colour
    for (int c = 0; c < 16; ++c) s.push_back({10 + c, 5, 0xDB, static_cast<uint8_t>(c), U'\u2588'});
    s.push_back({80, 24, 'Z', White, U'Z'});  // the last column (the last cell would scroll)
    return s;
  }();
  return samples;
}
constexpr int kCursorX = 8, kCursorY = 2;

Screen SampleScreen() {
  Screen s;
  for (const Sample& c : Samples()) {
    s.MoveTo(c.x, c.y);
    s.SetAttr(c.attr);
    s.PutGlyph(c.ch);
  }
  s.MoveTo(kCursorX, kCursorY);
  return s;
}

// The font file the glyphs come from, read on its own.
const PsfFont& FontFile() {
  static const PsfFont font = [] {
    auto f = LoadPsf("/usr/share/consolefonts/FullGreek-VGA16.psf.gz");
    if (!f) ADD_FAILURE() << f.why();
    return f ? *f : PsfFont{};
  }();
  return font;
}

// What pixel (px, py) of the unscaled screen must be.
uint32_t Expected(int px, int py, bool text_shown, bool cursor_shown) {
  static const std::map<std::pair<int, int>, Sample> at = [] {
    std::map<std::pair<int, int>, Sample> m;
    for (const Sample& c : Samples()) m[{c.x, c.y}] = c;
    return m;
  }();
  const int x = px / 9 + 1, y = py / 16 + 1, gx = px % 9, gy = py % 16;
  const auto it = at.find({x, y});
  const Sample c = it == at.end() ? Sample{x, y, ' ', LightGray, U' '} : it->second;
  const uint32_t fg = 0xFF000000 | kColours[c.attr & 15], black = 0xFF000000;
  if (x == kCursorX && y == kCursorY && cursor_shown && (gy == 13 || gy == 14)) return fg;
  if ((c.attr & Blink) && !text_shown) return black;
  const PsfFont& f = FontFile();
  const int g = f.Find(c.code_point);
  if (g < 0) {
    ADD_FAILURE() << "the font has no U+" << std::hex << static_cast<unsigned>(c.code_point);
    return 0;
  }
  const bool lit = gx < 8 ? f.Pixel(g, gx, gy) : c.ch >= 0xC0 && c.ch <= 0xDF && f.Pixel(g, 7, gy);
  return lit ? fg : black;
}

class Window : public ::testing::Test {
 public:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    window_ = TestClocked();
  }
  // A window whose clock the test turns.
  std::unique_ptr<SdlWindow> TestClocked() {
    return std::make_unique<SdlWindow>("window test", [this] { return now_.load(); });
  }
  void Open(int scale) {
    const Outcome opened = window_->OpenScaled(scale);
    ASSERT_TRUE(opened) << opened.why();
  }
  // Counts the pixels of the window that differ from the unscaled screen's, scaled by `scale`.
  int Wrong(int scale, bool text_shown, bool cursor_shown, std::string& first) {
    int w = 0, h = 0;
    const std::vector<uint32_t> px = window_->Pixels(w, h);
    EXPECT_EQ(w, 720 * scale);
    EXPECT_EQ(h, 400 * scale);
    int wrong = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint32_t want = Expected(x / scale, y / scale, text_shown, cursor_shown);
        const uint32_t got = px[static_cast<std::size_t>(y * w + x)];
        if (got == want) continue;
        if (wrong++ == 0)
          first = "pixel (" + std::to_string(x) + ", " + std::to_string(y) + "): got " +
                  std::to_string(got) + ", want " + std::to_string(want);
      }
    return wrong;
  }
  // Waits for what is queued; gives the keys that arrived.
  std::string Keys() {
    std::deque<char> keys;
    window_->Wait(0, screen_, keys);
    return {keys.begin(), keys.end()};
  }
  void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
  void PushKey(SDL_Keycode sym, uint16_t mod) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.windowID = window_->Id();
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    Push(e);
  }
  // The exit code of the Halt that the next wait ends with, or -1.
  int HaltCode() {
    try {
      Keys();
    } catch (const Halted& h) {
      EXPECT_TRUE(h.abandoned);
      return h.code;
    }
    return -1;
  }

  std::atomic<uint64_t> now_{0};
  std::unique_ptr<SdlWindow> window_;
  Screen screen_;
};

TEST_F(Window, EveryPixelIsTheFontsGlyphInItsColourInBothPhases) {
  Open(1);
  Screen s = SampleScreen();
  window_->Present(s);
  EXPECT_FALSE(s.dirty());
  std::string first;
  EXPECT_EQ(Wrong(1, true, true, first), 0) << "text and cursor shown: " << first;
  // Past the first half of the text's blink: the pellet and the face go dark; the cursor is in
  // its own third phase, shown again.
  now_ = kTextBlinkMs + 1;
  Keys();
  EXPECT_EQ(Wrong(1, false, true, first), 0) << "text hidden: " << first;
  now_ = 3 * kCursorBlinkMs + 1;
  Keys();
  EXPECT_EQ(Wrong(1, false, false, first), 0) << "text and cursor hidden: " << first;
  now_ = 5 * kCursorBlinkMs + 1;  // the text in its third phase, the cursor in its sixth
  Keys();
  EXPECT_EQ(Wrong(1, true, false, first), 0) << "text back, cursor hidden: " << first;
}

TEST_F(Window, AChangeRedrawsOnlyToMatchTheModel) {
  Open(1);
  Screen s;
  window_->Present(s);
  s = SampleScreen();
  window_->Present(s);  // drawn over a blank screen, not afresh
  std::string first;
  EXPECT_EQ(Wrong(1, true, true, first), 0) << first;
}

TEST_F(Window, ScaledTwiceEachPixelIsASquare) {
  Open(2);
  Screen s = SampleScreen();
  window_->Present(s);
  std::string first;
  EXPECT_EQ(Wrong(2, true, true, first), 0) << first;
}

TEST_F(Window, KeysArriveAsTheTerminalGivesThem) {
  Open(1);
  PushKey(SDLK_UP, 0);
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  text.text.windowID = window_->Id();
  std::strcpy(text.text.text, "\xc3\xa9!");
  Push(text);
  PushKey(SDLK_RETURN, 0);
  PushKey(SDLK_F10, 0);
  EXPECT_EQ(Keys(), std::string("\0\x48\x82!\r\0\x44", 7));
}

TEST_F(Window, BreakQuitAndClosingEndTheProgram) {
  const struct {
    const char* what;
    std::function<void(Window&)> act;
    int code;
  } cases[] = {
      {"Ctrl-C", [](Window& t) { t.PushKey(SDLK_c, KMOD_LCTRL); }, 130},
      {"Ctrl-\\", [](Window& t) { t.PushKey(SDLK_BACKSLASH, KMOD_RCTRL); }, 131},
      {"close",
       [](Window& t) {
         SDL_Event e{};
         e.type = SDL_WINDOWEVENT;
         e.window.event = SDL_WINDOWEVENT_CLOSE;
         e.window.windowID = t.window_->Id();
         t.Push(e);
       },
       129},
  };
  for (const auto& c : cases) {
    window_ = TestClocked();
    Open(1);
    c.act(*this);
    EXPECT_EQ(HaltCode(), c.code) << c.what;
  }
}

TEST_F(Window, ATerminationSignalEndsAWaitWithoutLimit) {
  window_ =
      std::make_unique<SdlWindow>("window test");  // the real clock: the wait must really block
  Open(1);
  std::thread sender([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    kill(getpid(), SIGTERM);
  });
  int code = -1;
  try {
    std::deque<char> keys;
    window_->Wait(-1, screen_, keys);
  } catch (const Halted& h) {
    code = h.code;
  }
  sender.join();
  EXPECT_EQ(code, 128 + SIGTERM);
}

TEST_F(Window, CtrlShiftCCopiesTheScreensText) {
  Open(1);
  Screen s = SampleScreen();
  window_->Present(s);
  PushKey(SDLK_c, KMOD_LCTRL | KMOD_LSHIFT);
  EXPECT_EQ(Keys(), "");
  char* text = SDL_GetClipboardText();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::string(text), ScreenText(s));
  EXPECT_NE(std::string(text).find("\xe2\x95\x94\xe2\x95\x90"), std::string::npos) << text;
  SDL_free(text);
}

TEST_F(Window, AWaitSleepsUntilItsTimeIsUp) {
  window_ = std::make_unique<SdlWindow>("window test");
  Open(1);
  Screen s = SampleScreen();
  window_->Present(s);
  timespec cpu0{}, cpu1{};
  rusage use0{}, use1{};
  getrusage(RUSAGE_SELF, &use0);
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu0);
  const auto t0 = std::chrono::steady_clock::now();
  std::deque<char> keys;
  window_->Wait(600, s, keys);
  const auto waited = std::chrono::steady_clock::now() - t0;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu1);
  getrusage(RUSAGE_SELF, &use1);
  const double cpu_ms = (cpu1.tv_sec - cpu0.tv_sec) * 1e3 + (cpu1.tv_nsec - cpu0.tv_nsec) / 1e6;
  EXPECT_GE(waited, std::chrono::milliseconds(595));  // the clock counts whole milliseconds
  EXPECT_TRUE(keys.empty());
  // The blink redraws a few cells some ten times; a loop that polled would take the whole wait.
  EXPECT_LT(cpu_ms, 60) << "the wait used " << cpu_ms << " ms of processor time";
  // Each sleep is a switch away: the blink's five turns, and what its updates wait for. SDL's own
  // wait, which polls this driver every millisecond, slept some 600 times.
  const long sleeps = use1.ru_nvcsw - use0.ru_nvcsw;
  EXPECT_LT(sleeps, 30) << "the wait slept " << sleeps << " times";
}

}  // namespace
}  // namespace titscr
