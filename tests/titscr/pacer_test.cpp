// The output pacer on a fake clock, fed the terminal's answers through the key decoder as the
// terminal backend feeds them: answers late, lost, split, out of order, a line that slows down,
// a long round trip, a terminal that stops answering and one that comes back, one that never
// answers on a line whose speed or queue the system knows; and the line's speed as the system
// reports it.
#include "pacer.h"

#include <gtest/gtest.h>
#include <termios.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "background.h"
#include "keydecode.h"
#include "line.h"

using titscr::BackgroundProbe;
using titscr::KeyDecoder;
using titscr::Pacer;

namespace {

constexpr std::size_t kNoLimit = std::string::npos;
const std::string kStatus = "\x1b[0n";
const std::string kDarkColour = "\x1b]11;rgb:1e1e/1e1e/1e1e\x1b\\";

enum class Op {
  Send,    // a frame of `bytes` bytes, its query included where the terminal is asked, goes out
  Input,   // the terminal's `input` arrives
  Tick,    // the backend looks whether the next frame may go
  Due,     // the backend asks whether an answer owed may still come
  Queued,  // the driver says it holds `bytes` bytes, and the backend looks as in Tick
};

struct Step {
  uint64_t at_ms;
  Op op;
  std::size_t bytes = 0;
  std::string input = {};
  // What the step finds. Input: how each answer was taken ("freed", "learnt", "late", "dark",
  // "light"), space-separated; Tick: "busy", "free", "lost", "gave up" or "quiet"; Due: "due" or
  // "not due"; Queued: "busy" or "free".
  std::string want = {};
};

struct Case {
  const char* what;
  bool colour_asked;
  std::vector<Step> steps;
  std::size_t budget;     // the part budget at the end
  bool asks;              // whether frames still end with the query at the end
  double line_speed = 0;  // the line's speed as the system knows it, bytes a second
};

Step Send(uint64_t at, std::size_t bytes) {
  return {at, Op::Send, bytes};
}
Step In(uint64_t at, std::string input, std::string want) {
  return {at, Op::Input, 0, std::move(input), std::move(want)};
}
Step Tick(uint64_t at, std::string want) {
  return {at, Op::Tick, 0, {}, std::move(want)};
}
Step Due(uint64_t at, std::string want) {
  return {at, Op::Due, 0, {}, std::move(want)};
}
Step Queued(uint64_t at, std::size_t bytes, std::string want) {
  return {at, Op::Queued, bytes, {}, std::move(want)};
}

// The terminal's side of one case: the pacer, the decoder its answers come through, the colour.
struct Line {
  Pacer pacer;
  KeyDecoder decoder;
  BackgroundProbe background;

  // Runs one step at its time; returns what it found, in the words of Step::want.
  std::string Run(const Step& s) {
    const uint64_t now = s.at_ms * 1000;
    if (s.op == Op::Send) {
      if (pacer.Asks()) {
        pacer.Sent(s.bytes, now);
      } else {
        pacer.Wrote(s.bytes, now);
      }
      return {};
    }
    if (s.op == Op::Queued) {
      pacer.Queued(s.bytes, now);
      return pacer.Free(now) ? "free" : "busy";
    }
    if (s.op == Op::Tick) {
      const Pacer::Expiry e = pacer.Expire(now);
      if (e == Pacer::Expiry::Lost) return "lost";
      if (e == Pacer::Expiry::GaveUp) return "gave up";
      if (e == Pacer::Expiry::Quiet) return "quiet";
      return pacer.Free(now) ? "free" : "busy";
    }
    if (s.op == Op::Due) return pacer.AnswerDue(now) ? "due" : "not due";
    std::string keys, found;
    decoder.Feed(s.input, keys);
    for (const KeyDecoder::Answer& a : decoder.TakeAnswers()) {
      if (!found.empty()) found += ' ';
      if (a.kind == KeyDecoder::Answer::Kind::Background) {
        const std::optional<bool> dark = background.Take(a.colour);
        found += !dark ? "unasked" : *dark ? "dark" : "light";
        continue;
      }
      const Pacer::Taken t = pacer.Answered(now);
      found += t == Pacer::Taken::Late ? "late" : t == Pacer::Taken::Freed ? "freed" : "learnt";
    }
    return found;
  }
};

// Three queries lost from the start at 0, 400 and 800 ms, each after a frame of `bytes`: the
// terminal is given up at 1200 ms.
std::vector<Step> NeverAnswered(std::size_t bytes, std::vector<Step> then) {
  std::vector<Step> steps = {Send(0, bytes),    Tick(400, "lost"), Send(400, bytes),
                             Tick(800, "lost"), Send(800, bytes),  Tick(1200, "gave up")};
  steps.insert(steps.end(), then.begin(), then.end());
  return steps;
}

const std::vector<Case>& Cases() {
  // At 1000 bytes in 300 ms the line carries 3333 bytes a second: a part is 500 bytes.
  static const std::vector<Case> cases = {
      {"a fast terminal answers at once: nothing learnt, no limit",
       false,
       {Send(0, 4000), Tick(1, "busy"), In(2, kStatus, "freed"), Tick(2, "free")},
       kNoLimit,
       true},
      {"a slow answer teaches the line's speed",
       false,
       {Send(0, 1000), Tick(299, "busy"), In(300, kStatus, "learnt"), Tick(300, "free")},
       500,
       true},
      {"a few bytes say nothing of the speed, however slow their answer",
       false,
       {Send(0, 40), In(300, kStatus, "freed")},
       kNoLimit,
       true},
      {"an answer split across reads frees the line when its last byte comes",
       false,
       {Send(0, 1000), In(100, "\x1b[", ""), Tick(200, "busy"), In(300, "0n", "learnt"),
        Tick(300, "free")},
       500,
       true},
      {"an answer late: the next frame goes, and the late answer frees only its own query",
       false,
       {Send(0, 1000), Tick(399, "busy"), Tick(400, "lost"), Send(450, 1000),
        In(500, kStatus, "late"), Tick(510, "busy"), In(750, kStatus, "learnt"), Tick(750, "free")},
       500,
       true},
      {"answers lost from the start: the terminal is given up after three",
       false,
       {Send(0, 100), Tick(400, "lost"), Send(400, 100), Tick(800, "lost"), Send(800, 100),
        Tick(1199, "busy"), Tick(1200, "gave up"), Send(1300, 100), Tick(1300, "free")},
       kNoLimit,
       false},
      {"the colour answer after the status answer (GNU screen) is taken",
       true,
       {Send(0, 20), In(5, kStatus, "freed"), In(8, kDarkColour, "dark"), Tick(8, "free")},
       kNoLimit,
       true},
      {"the colour answer before the status answer is taken",
       true,
       {Send(0, 20), In(5, kDarkColour + kStatus, "dark freed"), Tick(5, "free")},
       kNoLimit,
       true},
      {"a colour answer long after the start is taken",
       true,
       {Send(0, 20), In(5, kStatus, "freed"), Send(10, 500), In(20, kStatus, "freed"),
        In(3000, "\x1b]11;rgb:ffff/ffff/ffff\x07", "light")},
       kNoLimit,
       true},
      {"a colour nobody asked for changes nothing",
       false,
       {Send(0, 20), In(5, kDarkColour + kStatus, "unasked freed")},
       kNoLimit,
       true},
      {"the line slows down mid-stream: the slower speed is taken and the parts shrink",
       false,
       {Send(0, 1000), In(300, kStatus, "learnt"), Send(300, 500),
        // 500 bytes in a second: 500 bytes a second, a part of 75 bytes; a part then takes
        // as long as the line is slow, which teaches nothing new.
        Tick(1299, "busy"), In(1300, kStatus, "learnt"), Send(1300, 75), Tick(1449, "busy"),
        In(1450, kStatus, "freed")},
       75,
       true},
      {"a quicker answer on a learnt line raises the speed",
       false,
       {Send(0, 1000), In(300, kStatus, "learnt"), Send(300, 500), In(350, kStatus, "learnt")},
       1500,
       true},
      {"a terminal that answered and goes quiet is no longer asked once an answer is lost",
       false,
       {Send(0, 1000), In(300, kStatus, "learnt"),
        // 1000 bytes take 300 ms on this line: lost 1 s plus three times that after sending.
        Send(300, 1000), Tick(2199, "busy"), Tick(2200, "quiet"),
        // Frames go at once, none waits for an answer; a key is no sign of answers.
        Send(2200, 1000), Tick(2201, "free"), Send(2300, 1000), Tick(2301, "free"),
        In(2400, "x", ""), Send(2500, 1000), Tick(2501, "free"), Due(2502, "not due")},
       500,
       false},
      {"a quiet terminal is asked again once an answer shows it is back",
       false,
       {Send(0, 1000), In(300, kStatus, "learnt"), Send(300, 1000), Tick(2200, "quiet"),
        Send(2300, 1000), In(5000, kStatus, "late"), Send(5100, 1000), Tick(5101, "busy"),
        In(5400, kStatus, "freed"), Tick(5400, "free")},
       500,
       true},
      {"a long round trip: answers that take 1.2 s are neither lost nor keys, however split",
       false,
       {Send(0, 20), In(1200, kStatus, "freed"), Send(1300, 20),
        // A second and twice the round trip: lost only at 4.7 s, and due until then.
        Tick(2400, "busy"), Due(2400, "due"), In(2450, "\x1b[", ""), Tick(2500, "busy"),
        In(2510, "0n", "freed"), Tick(2510, "free"), Due(2510, "not due"), Send(2600, 20),
        // The round trip is now 1.21 s: lost at 2.6 + 1 + 2.42 s.
        Tick(6019, "busy"), Due(6019, "due"), Tick(6020, "quiet"), Due(6020, "not due")},
       kNoLimit,
       false},
      // At 960 bytes a second (9600 baud) a part is 144 bytes and takes 150 ms.
      {"never answering on a line of known speed: a part goes once the line carried the last",
       false,
       NeverAnswered(40,
                     {Send(1300, 144), Tick(1301, "busy"), Tick(1449, "busy"), Tick(1450, "free"),
                      Send(1450, 144), Tick(1599, "busy"), Tick(1600, "free")}),
       144, false, 960},
      {"never answering: what piled up while it was still asked is carried first", false,
       // Three frames of 960 bytes from 0 ms on: the line is busy until 3000 ms.
       NeverAnswered(960, {Tick(1300, "busy"), Tick(2999, "busy"), Tick(3000, "free")}), 144, false,
       960},
      {"never answering, and neither the line's speed nor its queue known: not held", false,
       NeverAnswered(960, {Send(1300, 5000), Tick(1301, "free"), Queued(1302, 0, "free")}),
       kNoLimit, false},
      {"a pseudo-terminal's queue, always empty, says nothing against the line's speed", false,
       NeverAnswered(40, {Send(1300, 144), Queued(1301, 0, "busy"), Tick(1450, "free")}), 144,
       false, 960},
      {"a driver that counts its queue is believed over the speed, both ways", false,
       // Held by flow control, the line still holds 300 bytes at 1310 ms: 312.5 ms more; then
       // its queue empties sooner than the speed says.
       NeverAnswered(40, {Send(1300, 144), Queued(1310, 300, "busy"), Tick(1450, "busy"),
                          Tick(1623, "free"), Send(1623, 144), Queued(1630, 0, "free")}),
       144, false, 960},
      {"a driver that counts its queue, the speed not known: the drain teaches it", false,
       // 100 bytes left the queue in 100 ms: 1000 bytes a second, the 380 left take 380 ms.
       NeverAnswered(40, {Send(1300, 500), Queued(1300, 480, "busy"), Tick(1399, "busy"),
                          Queued(1400, 380, "busy"), Tick(1779, "busy"), Tick(1780, "free")}),
       150, false},
  };
  return cases;
}

TEST(PacerTest, FollowsTheTerminalsAnswersOnAFakeClock) {
  for (const Case& c : Cases()) {
    Line line;
    if (c.colour_asked) line.background.Asked();
    line.pacer.SetLineSpeed(c.line_speed);
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const Step& s = c.steps[i];
      EXPECT_EQ(line.Run(s), s.want) << c.what << ", step " << i << " at " << s.at_ms << " ms";
    }
    EXPECT_EQ(line.pacer.PartBudget(), c.budget) << c.what;
    EXPECT_EQ(line.pacer.Asks(), c.asks) << c.what;
  }
}

TEST(PacerTest, FreeIsAQuestionAndExpireTheOperation) {
  Pacer p;
  p.Sent(100, 0);
  // Asking, however often and however late, changes nothing: the loss is counted by Expire.
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(p.Free(10'000'000));
  EXPECT_TRUE(p.in_flight());
  EXPECT_EQ(p.owed(), 1);
  EXPECT_EQ(p.Expire(10'000'000), Pacer::Expiry::Lost);
  EXPECT_FALSE(p.in_flight());
  EXPECT_EQ(p.Expire(10'000'000), Pacer::Expiry::None);
}

TEST(PacerTest, TheLastFrameGoesOutWhole) {
  Pacer p;
  p.Sent(1000, 0);
  p.Answered(300'000);
  ASSERT_EQ(p.PartBudget(), 500u);
  p.Finishing();
  EXPECT_EQ(p.PartBudget(), kNoLimit);

  // On a terminal that never answers, whatever the line still has to carry.
  Pacer never;
  never.SetLineSpeed(960);
  for (int i = 0; i < Pacer::kLostBeforeGivingUp; ++i) {
    never.Sent(2000, 0);
    never.Expire(Pacer::kFallbackUs);
  }
  ASSERT_FALSE(never.Asks());
  ASSERT_FALSE(never.Free(Pacer::kFallbackUs));
  never.Finishing();
  EXPECT_TRUE(never.Free(Pacer::kFallbackUs));
  EXPECT_EQ(never.PartBudget(), kNoLimit);
}

TEST(LineTest, TheSpeedCountsWhereTheSystemKnowsIt) {
  struct Case {
    speed_t speed;
    tcflag_t frame;  // character size, parity, stop bits
    bool pty;
    double bytes_per_second;
  };
  const Case cases[] = {
      {B9600, CS8, false, 960},
      {B9600, CS7 | PARENB, false, 960},
      {B9600, CS8 | CSTOPB, false, 9600.0 / 11},
      {B9600, CS8 | PARENB | CSTOPB, false, 800},
      {B115200, CS8, false, 11520},
      // A real line at 38400 is believed; a pseudo-terminal says 38400 whatever stands behind it,
      // but a speed set on it on purpose (by stty, or carried over by ssh) is believed.
      {B38400, CS8, false, 3840},
      {B38400, CS8, true, 0},
      {B9600, CS8, true, 960},
      {B0, CS8, false, 0},
  };
  for (const Case& c : cases) {
    struct termios t {};
    t.c_cflag = c.frame;
    cfsetospeed(&t, c.speed);
    EXPECT_DOUBLE_EQ(titscr::LineBytesPerSecond(t, c.pty), c.bytes_per_second)
        << "speed code " << c.speed << " frame " << c.frame << (c.pty ? " pty" : "");
  }
  EXPECT_FALSE(titscr::IsPseudoTerminal(-1));
}

}  // namespace
