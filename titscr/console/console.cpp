// The console operations on the model and the key queue, independent of what backend shows them.
#include "console.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "the_console.h"
#include "visible.h"

namespace titscr {

char ch = 'Y';

namespace {

// Stands in when no backend is attached: shows nothing and has no keys.
class NoBackend final : public Backend {
 public:
  void Present(Screen& s) override { s.MarkShown(); }
  void Wait(int, Screen&, std::deque<char>&) override { Halt(1, "no console is attached"); }
  uint64_t Now() override { return 0; }
  int MaxRows() override { return 50; }
  // A program that prints without the screen still draws new numbers on every run.
  uint64_t ClockSeed() override {
    using namespace std::chrono;
    return static_cast<uint64_t>(
        duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count());
  }
};

NoBackend no_backend;

// How long KeyPressed waits for input when it is called again and again with nothing queued (the
// dice, the screen saver): long enough that such a loop does not spin a core or wake more often
// than an eye can follow, while a key still ends the wait at once. A check after a pause of its
// own (the sentence stream) does not wait.
constexpr int kPollMs = 45;
// When KeyPressed last found nothing; a call soon after is part of a polling loop.
uint64_t last_empty_poll = 0;
bool polled_before = false;

// What OnAbandon was given last.
std::function<std::string()>& AbandonHandler() {
  static std::function<std::string()> handler;
  return handler;
}

// What SayAtEnd was given last.
std::string& EndWords() {
  static std::string words;
  return words;
}

// A small PCG32 generator: the same sequence for a seed on every platform.
struct Pcg32 {
  uint64_t state = 0x853c49e6748fea9bULL;
  uint64_t inc = 0xda3e39cb94b95bdbULL;
  void Seed(uint64_t s) {
    state = 0;
    inc = (0x5851f42d4c957f2dULL << 1) | 1;
    Next();
    state += s;
    Next();
  }
  uint32_t Next() {
    uint64_t old = state;
    state = old * 6364136223846793005ULL + inc;
    uint32_t xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    uint32_t rot = static_cast<uint32_t>(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((-rot) & 31));
  }
};

// The numbers Random gives.
Pcg32 generator;
// Draws that only decorate come from a stream of their own, so that how often they were drawn
// (which depends on the keys' timing) never moves the draws that count.
Pcg32 decor;
// Sets the decorative stream apart from the one that counts for the same seed.
constexpr uint64_t kDecorSalt = 0x9e3779b97f4a7c15ULL;

// 0..n-1 from `g`, uniformly (Lemire's unbiased bounded draw).
int Bounded(Pcg32& g, int n) {
  if (n < 1) return 0;
  const auto range = static_cast<uint32_t>(n);
  uint64_t m = uint64_t{g.Next()} * range;
  auto low = static_cast<uint32_t>(m);
  if (low < range) {
    const uint32_t threshold = (0u - range) % range;
    while (low < threshold) {
      m = uint64_t{g.Next()} * range;
      low = static_cast<uint32_t>(m);
    }
  }
  return static_cast<int>(m >> 32);
}

// The seed the streams were given last.
uint64_t last_seed = 0;

// Seeds both streams from `s`.
void SeedBoth(uint64_t s) {
  last_seed = s;
  generator.Seed(s);
  decor.Seed(s ^ kDecorSalt);
}

// The model every console operation acts on.
Screen& TheScreen() {
  return TheConsole().screen;
}

// Waits until the terminal shows the model, so that a pause is seen whole and paced output
// follows the line's speed instead of piling up on it; with `for_key`, a key ends it too.
void AwaitShown(bool for_key) {
  Console& c = TheConsole();
  while (c.backend->Behind() && !(for_key && !c.keys.empty()))
    c.backend->Wait(-1, c.screen, c.keys);
}

// Writes the blanks that right-align a value `len` characters long in `width` columns.
void PadTo(std::size_t len, int width) {
  for (int i = static_cast<int>(len); i < width; ++i) TheScreen().Put(' ');
}

}  // namespace

Console& TheConsole() {
  static Console console{Screen{}, {}, &no_backend};
  return console;
}

void Attach(Backend* backend) {
  Console& c = TheConsole();
  c.backend = backend ? backend : &no_backend;
  c.screen = Screen{};
  c.keys.clear();
  polled_before = false;
}

void Present() {
  Console& c = TheConsole();
  if (c.screen.dirty()) c.backend->Present(c.screen);
}

Charset Chars(std::string_view members) {
  Charset s;
  for (char c : members) s.set(static_cast<unsigned char>(c));
  return s;
}

Numset Nums(int lo, int hi) {
  Numset s;
  for (int n = std::max(lo, 0); n <= std::min(hi, 255); ++n) s.set(n);
  return s;
}

// --- Screen ---

void TextMode(int mode) {
  int rows = 25;
  if (mode & Font8x8) rows = TheConsole().backend->MaxRows() >= 50 ? 50 : 43;
  TheScreen().SetMode(rows);
}

void ClrScr() {
  TheScreen().Clear();
}
void GotoXY(int x, int y) {
  TheScreen().MoveTo(x, y);
}
int WhereX() {
  return TheScreen().x();
}
int WhereY() {
  return TheScreen().y();
}
int ScreenRows() {
  return TheScreen().rows();
}
void TextColor(int color) {
  TheScreen().SetAttr(static_cast<uint8_t>(color & 0x8F));
}

void Write(std::string_view s, int width) {
  PadTo(s.size(), width);
  TheScreen().PutText(s);
}
void Write(const char* s, int width) {
  Write(std::string_view(s), width);
}
void Write(const std::string& s, int width) {
  Write(std::string_view(s), width);
}
void Write(char c, int width) {
  Write(std::string_view(&c, 1), width);
}
void Write(int n, int width) {
  Write(static_cast<long long>(n), width);
}
void Write(long long n, int width) {
  Write(std::to_string(n), width);
}

void Write(double r, int width, int decimals) {
  decimals = std::clamp(decimals, 0, 11);
  const long double scale = std::pow(10.0L, decimals);
  const long double rounded = std::round(std::fabs(static_cast<long double>(r)) * scale);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s%.*Lf", (r < 0 && rounded != 0) ? "-" : "", decimals,
                rounded / scale);
  Write(std::string_view(buf), width);
}

void WriteGlyph(char c) {
  TheScreen().PutGlyph(static_cast<uint8_t>(c));
}

void WriteLn() {
  TheScreen().NewLine();
}

// --- Keyboard ---

bool KeyPressed() {
  Console& c = TheConsole();
  if (!c.keys.empty()) return true;
  Present();
  const bool looping = polled_before && c.backend->Now() - last_empty_poll < kPollMs;
  c.backend->Wait(looping ? kPollMs : 0, c.screen, c.keys);
  if (!c.keys.empty()) return true;
  last_empty_poll = c.backend->Now();
  polled_before = true;
  return false;
}

char ReadKey() {
  Console& c = TheConsole();
  while (c.keys.empty()) {
    Present();
    c.backend->Wait(-1, c.screen, c.keys);
  }
  char k = c.keys.front();
  c.keys.pop_front();
  return k;
}

void DiscardKeys() {
  Console& c = TheConsole();
  c.backend->Wait(0, c.screen, c.keys);
  c.keys.clear();
}

std::string ReadLine() {
  constexpr std::size_t kMaxLine = 126;
  std::string line;
  auto rub_out = [&] {
    line.pop_back();
    if (TheScreen().x() == 1 && TheScreen().y() > 1) {
      TheScreen().MoveTo(Screen::kCols, TheScreen().y() - 1);
      TheScreen().Put(' ');
      TheScreen().MoveTo(Screen::kCols, TheScreen().y() - 1);
    } else {
      TheScreen().Put(control::Back);
      TheScreen().Put(' ');
      TheScreen().Put(control::Back);
    }
  };
  for (;;) {
    char k = ReadKey();
    auto u = static_cast<unsigned char>(k);
    if (u == 0) {
      ReadKey();  // an extended key means nothing here
    } else if (u == 13) {
      TheScreen().NewLine();
      return line;
    } else if (u == 8) {
      if (!line.empty()) rub_out();
    } else if (u == 27) {
      while (!line.empty()) rub_out();
    } else if (u < 32) {
      // other control keys are ignored
    } else if (line.size() < kMaxLine) {
      line.push_back(k);
      TheScreen().Put(u);
    }
  }
}

bool ReadLnNumber(int16_t& n) {
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  std::string line;
  std::size_t p = 0;
  for (;;) {
    line = ReadLine();
    p = 0;
    while (p < line.size() && blank(line[p])) ++p;
    if (p < line.size()) break;
  }
  std::size_t e = p;
  while (e < line.size() && !blank(line[e])) ++e;
  std::string_view tok(line.data() + p, e - p);
  bool neg = false;
  if (!tok.empty() && (tok[0] == '+' || tok[0] == '-')) {
    neg = tok[0] == '-';
    tok.remove_prefix(1);
  }
  if (tok.empty() || tok.size() > 6) return false;
  long v = 0;
  for (char c : tok) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (neg) v = -v;
  if (v < INT16_MIN || v > INT16_MAX) return false;
  n = static_cast<int16_t>(v);
  return true;
}

char ReadLnChar() {
  std::string line = ReadLine();
  return line.empty() ? char(13) : line[0];
}

std::string ReadLnString(std::size_t capacity) {
  std::string line = ReadLine();
  if (line.size() > capacity) line.resize(capacity);
  return line;
}

// --- Clock and chance ---

void Delay(int ms) {
  Console& c = TheConsole();
  Present();
  AwaitShown(false);
  const uint64_t end = c.backend->Now() + static_cast<uint64_t>(std::max(ms, 0));
  for (uint64_t now = c.backend->Now(); now < end; now = c.backend->Now()) {
    c.backend->Wait(static_cast<int>(end - now), c.screen, c.keys);
    Present();  // a resize or a return from suspension may have asked for a repaint
  }
}

void WaitUntilSeen() {
  // A window made large again ends the wait within this long; the wait itself sleeps.
  constexpr int kLookMs = 100;
  Console& c = TheConsole();
  Present();
  while (c.backend->Hidden()) {
    c.backend->Wait(kLookMs, c.screen, c.keys);
    Present();
  }
}

bool WaitForKey(int ms) {
  Console& c = TheConsole();
  Present();
  AwaitShown(true);
  const uint64_t end = c.backend->Now() + static_cast<uint64_t>(std::max(ms, 0));
  for (uint64_t now = c.backend->Now(); c.keys.empty() && now < end; now = c.backend->Now()) {
    c.backend->Wait(static_cast<int>(end - now), c.screen, c.keys);
    Present();
  }
  return !c.keys.empty();
}

int Random(int n) {
  return Bounded(generator, n);
}

int DecorRandom(int n) {
  return Bounded(decor, n);
}

namespace {

// TITSCR_SEED as a whole number of 64 bits (a sign allowed); false when it is unset or empty,
// and `bad` true when it is set but no such number.
bool SeedFromEnvironment(int64_t& seed, bool& bad) {
  const char* env = std::getenv("TITSCR_SEED");
  bad = false;
  if (env == nullptr || *env == '\0') return false;
  std::string_view text(env);
  const bool plus = text.front() == '+';
  if (plus) text.remove_prefix(1);
  const auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), seed);
  bad = text.empty() || (plus && text.front() == '-') || err != std::errc() ||
        end != text.data() + text.size();
  return !bad;
}

}  // namespace

Outcome CheckSeed() {
  int64_t seed = 0;
  bool bad = false;
  SeedFromEnvironment(seed, bad);
  if (!bad) return Outcome::Ok();
  return Failure{"TITSCR_SEED is not a whole number of 64 bits: '" +
                 Visible(std::getenv("TITSCR_SEED")) + "'"};
}

void Randomize() {
  int64_t seed = 0;
  bool bad = false;
  if (SeedFromEnvironment(seed, bad)) {
    SeedBoth(static_cast<uint64_t>(seed));
    return;
  }
  // The programs refuse such a seed before they start; one that reaches here would otherwise
  // pass for a repeatable run.
  if (bad) Halt(kBadSeedExit, CheckSeed().why());
  SeedBoth(TheConsole().backend->ClockSeed());
}

void RandomizeFrom(uint64_t seed) {
  SeedBoth(seed);
}

uint64_t RandomSeed() {
  return last_seed;
}

// --- Running a program ---

void SayAtEnd(std::string text) {
  EndWords() = std::move(text);
}

void OnAbandon(std::function<std::string()> handler) {
  AbandonHandler() = std::move(handler);
}

int RunOn(Backend& backend, const std::function<void()>& program,
          const std::function<void()>& restore) {
  Attach(&backend);
  EndWords().clear();
  ch = 'Y';
  int code = 0;
  std::string message;
  bool abandoned = false;
  try {
    program();
    Present();
  } catch (const Halted& h) {
    code = h.code;
    message = h.message;
    abandoned = h.abandoned;
  }
  // From here a second break or hang-up waits until what must not be lost is kept: giving the
  // terminal back puts the default handlers back, which would let it end the program at once.
  if (abandoned) backend.HoldEnding();
  if (restore) restore();
  Attach(nullptr);
  std::string kept;
  if (abandoned && AbandonHandler()) backend.Uninterrupted([&] { kept = AbandonHandler()(); });
  // The lines name files and folders, which may hold anything.
  if (!kept.empty()) backend.Say(Visible(kept));
  if (!message.empty()) backend.Say(Visible(message));
  if (!EndWords().empty()) backend.Say(std::exchange(EndWords(), {}));
  return code;
}

}  // namespace titscr
