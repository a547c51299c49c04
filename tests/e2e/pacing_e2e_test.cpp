// Output paced to the terminal: while the answer to a frame's status query is owed, no other frame
// goes out, a key is still acted on, and the newest screen follows the answer; a lost answer
// holds the output only briefly, and a terminal that never answers is soon no longer asked.
#include <chrono>
#include <memory>

#include "pty_session.h"

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

// The sentence generator at its title screen, which redraws its texts four times a second.
PtySession& AtTitle(std::unique_ptr<PtySession>& s) {
  Launch l;
  l.program = E2E_BLATHERMILL_PATH;
  l.env = {{"TITSCR_SEED", "3"}};
  s = std::make_unique<PtySession>(l);
  EXPECT_TRUE(s->WaitForText("Press any key to continue"));
  return *s;
}

// Reads output for `ms`; returns the bytes the program wrote meanwhile.
std::size_t PumpFor(PtySession& s, int ms) {
  const std::size_t from = s.BytesWritten();
  const auto until = Clock::now() + Ms(ms);
  while (Clock::now() < until) s.Pump(Ms(10));
  return s.BytesWritten() - from;
}

TEST(Pacing, FramesWaitForTheAnswerAndTheNewestScreenFollowsIt) {
  std::unique_ptr<PtySession> sp;
  PtySession& s = AtTitle(sp);
  PumpFor(s, 600);  // redrawing, each frame answered
  s.SetAnswers(PtySession::Answers::Held);
  const int made = s.AnswersMade();
  PumpFor(s, 700);
  // Almost three redraws' time, but one frame (the one the held answer is for) at most.
  EXPECT_LE(s.AnswersMade() - made, 1);

  s.Send("x");
  EXPECT_EQ(PumpFor(s, 300), 0u);  // the key was read, but its screen waits for the answer
  EXPECT_TRUE(s.screen().Contains("Press any key to continue"));
  s.SetAnswers(PtySession::Answers::Given);
  const auto answered = Clock::now();
  ASSERT_TRUE(s.WaitForText("Choose one of the following:", Ms(500)));
  EXPECT_LT(Clock::now() - answered, Ms(300));
  EXPECT_TRUE(s.WaitUntil([&] { return !s.screen().Contains("*"); }, "the title gone"));
  s.Send("14\r");
  const auto status = s.WaitExit();
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->exited && status->code == 0) << Describe(*status);
  EXPECT_TRUE(GaveTheTerminalBack(s));
}

TEST(Pacing, ALostAnswerHoldsTheOutputOnlyBriefly) {
  std::unique_ptr<PtySession> sp;
  PtySession& s = AtTitle(sp);
  s.SetAnswers(PtySession::Answers::Dropped);
  PumpFor(s, 300);
  const auto sent = Clock::now();
  s.Send("x");
  ASSERT_TRUE(s.WaitForText("Choose one of the following:", Ms(3000)));
  EXPECT_LT(Clock::now() - sent, Ms(2000));
}

TEST(Pacing, ATerminalThatNeverAnswersIsSoonNotAsked) {
  Launch l;
  l.program = E2E_BLATHERMILL_PATH;
  PtySession s(l);
  s.SetAnswers(PtySession::Answers::Dropped);
  ASSERT_TRUE(s.WaitForText("Press any key to continue", Ms(3000)));
  PumpFor(s, 2500);
  const int asked = s.AnswersMade();
  EXPECT_GE(asked, 2);
  // No longer asked, the title redraws at its own pace and a key acts at once.
  EXPECT_GT(PumpFor(s, 1000), 0u);
  EXPECT_EQ(s.AnswersMade(), asked);
  const auto sent = Clock::now();
  s.Send("x");
  ASSERT_TRUE(s.WaitForText("Choose one of the following:", Ms(1000)));
  EXPECT_LT(Clock::now() - sent, Ms(300));
  s.Send("14\r");
  const auto status = s.WaitExit();
  ASSERT_TRUE(status);
  EXPECT_TRUE(GaveTheTerminalBack(s));
}

}  // namespace
}  // namespace e2e
