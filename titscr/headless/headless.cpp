// The headless backend: a script of timed keys and a virtual clock. A wait jumps the clock to the
// next scripted key or to its end; once the script is used up, input counts as ended.
#include "headless.h"

#include <algorithm>
#include <map>

#include "console.h"
#include "signals.h"
#include "the_console.h"

namespace titscr::headless {
namespace {

class Headless final : public Backend {
 public:
  explicit Headless(int max_rows) : max_rows_(max_rows) {}

  void Present(Screen& s) override {
    bells_ += s.bells();
    ++presents_;
    s.MarkShown();
  }

  void Wait(int ms, Screen&, std::deque<char>& keys) override {
    if (!script_.empty() && script_.begin()->first <= now_) return Deliver(keys);
    if (script_.empty()) {
      // Nothing more will ever arrive: a wait without end, or polling for too long, is the
      // end of input.
      if (ms < 0 || now_ - last_key_ >= idle_limit_) throw Halted{129, {}, true};
      now_ += static_cast<uint64_t>(ms);
      return;
    }
    const uint64_t next = script_.begin()->first;
    const uint64_t end = ms < 0 ? next : now_ + static_cast<uint64_t>(ms);
    now_ = std::max(now_, std::min(next, end));
    Deliver(keys);
  }

  uint64_t Now() override { return now_; }
  bool Hidden() const override { return now_ >= hidden_from_ && now_ < hidden_until_; }
  int MaxRows() override { return max_rows_; }
  void Uninterrupted(const std::function<void()>& work) override { HoldingEndingSignals(work); }

  void Add(uint64_t at, std::string_view bytes) {
    auto& q = script_[at];
    q.append(bytes);
  }

  std::size_t Left() const {
    std::size_t n = 0;
    for (const auto& [t, q] : script_) n += q.size();
    return n;
  }

  int max_rows_;
  uint64_t now_ = 0;
  uint64_t last_key_ = 0;
  uint64_t idle_limit_ = 10 * 60 * 1000;
  uint64_t hidden_from_ = 0, hidden_until_ = 0;  // the span the window is too small in
  int bells_ = 0;
  int presents_ = 0;
  std::map<uint64_t, std::string> script_;

 private:
  void Deliver(std::deque<char>& keys) {
    while (!script_.empty() && script_.begin()->first <= now_) {
      for (char c : script_.begin()->second) keys.push_back(c);
      script_.erase(script_.begin());
      last_key_ = now_;
    }
  }
};

Headless* current = nullptr;

// The headless backend in use, started on first use.
Headless& TheHeadless() {
  if (!current) Start();
  return *current;
}

}  // namespace

void Start(int max_rows) {
  static Headless* previous = nullptr;
  delete previous;
  current = previous = new Headless(max_rows);
  Attach(current);
  titscr::ch = 'Y';
}

void Keys(std::string_view bytes) {
  TheHeadless().Add(TheHeadless().now_, bytes);
}
void KeysAt(uint64_t at_ms, std::string_view bytes) {
  TheHeadless().Add(at_ms, bytes);
}
void KeysAfter(uint64_t after_ms, std::string_view bytes) {
  TheHeadless().Add(TheHeadless().now_ + after_ms, bytes);
}
std::size_t KeysLeft() {
  return TheHeadless().Left() + TheConsole().keys.size();
}
uint64_t Now() {
  return TheHeadless().now_;
}
void SetIdleLimit(uint64_t ms) {
  TheHeadless().idle_limit_ = ms;
}
void HiddenBetween(uint64_t from_ms, uint64_t until_ms) {
  TheHeadless().hidden_from_ = from_ms;
  TheHeadless().hidden_until_ = until_ms;
}

const Screen& Model() {
  return TheConsole().screen;
}

std::string Text(int x, int y, int n) {
  std::string s;
  for (int i = 0; i < n && x + i <= Screen::kCols; ++i)
    s.push_back(static_cast<char>(Model().at(x + i, y).ch));
  return s;
}

std::string Row(int y) {
  return Text(1, y, Screen::kCols);
}

std::string Dump() {
  std::string out;
  for (int y = 1; y <= Model().rows(); ++y) {
    std::string r = Row(y);
    r.erase(r.find_last_not_of(' ') + 1);
    out += r;
    out += '\n';
  }
  return out;
}

Cell At(int x, int y) {
  return Model().at(x, y);
}
int CursorX() {
  return Model().x();
}
int CursorY() {
  return Model().y();
}
int Bells() {
  return TheHeadless().bells_ + Model().bells();
}
int Presents() {
  return TheHeadless().presents_;
}

int RunProgram(const std::function<void()>& program) {
  Headless& h = TheHeadless();
  // RunOn detaches the console at the end; keep the model readable for the test afterwards.
  Screen kept;
  int code = RunOn(h, program, [&] { kept = TheConsole().screen; });
  Attach(current);
  TheConsole().screen = kept;
  return code;
}

}  // namespace titscr::headless
