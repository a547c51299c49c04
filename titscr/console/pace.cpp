// A console nobody sees and a clock that runs faster, each a backend put in front of the console
// for the time a piece of work runs.
#include "pace.h"

#include <algorithm>
#include <utility>

#include "backend.h"
#include "console.h"
#include "the_console.h"

namespace titscr {

namespace {

// Shows nothing and has no keys; its clock moves on by every wait at once.
class Unseen final : public Backend {
 public:
  void Present(Screen& s) override { s.MarkShown(); }
  void Wait(int ms, Screen&, std::deque<char>&) override {
    if (ms < 0) Halt(1, "a key was waited for where nobody can type");
    now_ += static_cast<uint64_t>(ms);
  }
  uint64_t Now() override { return now_; }
  int MaxRows() override { return 50; }

 private:
  uint64_t now_ = 0;
};

// The backend `inner` with a clock `times` times faster: every wait is that much shorter.
class Faster final : public Backend {
 public:
  Faster(Backend& inner, int times)
      : inner_(inner), times_(static_cast<uint64_t>(times)), from_(inner.Now()) {}
  void Present(Screen& s) override { inner_.Present(s); }
  void Wait(int ms, Screen& s, std::deque<char>& keys) override {
    const int t = static_cast<int>(times_);
    inner_.Wait(ms < 0 ? ms : (ms + t - 1) / t, s, keys);
  }
  bool Behind() const override { return inner_.Behind(); }
  bool Hidden() const override { return inner_.Hidden(); }
  uint64_t Now() override { return from_ + (inner_.Now() - from_) * times_; }
  int MaxRows() override { return inner_.MaxRows(); }
  uint64_t ClockSeed() override { return inner_.ClockSeed(); }
  void Uninterrupted(const std::function<void()>& work) override { inner_.Uninterrupted(work); }

 private:
  Backend& inner_;
  uint64_t times_;
  uint64_t from_;  // the inner clock when the faster one started, where both agree
};

// Puts a backend in front of the console while it lives.
class InFront {
 public:
  explicit InFront(Backend* b) : was_(TheConsole().backend) { TheConsole().backend = b; }
  ~InFront() { TheConsole().backend = was_; }
  InFront(const InFront&) = delete;
  InFront& operator=(const InFront&) = delete;

 private:
  Backend* was_;
};

}  // namespace

std::optional<Halted> RunUnseen(const std::function<void()>& work) {
  Console& c = TheConsole();
  Screen screen = std::move(c.screen);
  std::deque<char> keys = std::move(c.keys);
  c.screen = Screen{};
  c.keys.clear();
  Unseen unseen;
  std::optional<Halted> halted;
  {
    InFront front(&unseen);
    try {
      work();
    } catch (const Halted& h) {
      halted = h;
    }
  }
  c.screen = std::move(screen);
  c.keys = std::move(keys);
  return halted;
}

void AtSpeed(int times, const std::function<void()>& work) {
  Faster faster(*TheConsole().backend, std::max(times, 1));
  InFront front(&faster);
  work();
}

}  // namespace titscr
