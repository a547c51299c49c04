// Output paced to the terminal: while the answer to a frame's status query is owed, no other frame
// goes out, a key is still acted on, and the newest screen follows the answer; a lost answer
// holds the output only briefly, a terminal that never answers is soon no longer asked but still
// paced where the line's speed is known, and one that answered and went quiet is no longer waited
// for. The trace written for bug reports records it.
#include <termios.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "pty_session.h"
#include "support/scratch_folder.h"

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

TEST(Pacing, ATerminalThatAnsweredAndWentQuietIsNotWaitedForAgain) {
  std::unique_ptr<PtySession> sp;
  PtySession& s = AtTitle(sp);
  PumpFor(s, 600);  // answered
  s.SetAnswers(PtySession::Answers::Dropped);
  PumpFor(s, 1500);  // an answer lost
  const int asked = s.AnswersMade();
  // Every key's echo at once, none behind a lost answer; the quit too.
  for (const auto& [key, shows] :
       std::vector<std::pair<std::string, std::string>>{{"x", "Choose one of the following:"},
                                                        {"1", "Your Choice:  1"},
                                                        {"4", "Your Choice:  14"}}) {
    const auto sent = Clock::now();
    s.Send(key);
    ASSERT_TRUE(s.WaitForText(shows, Ms(2000)));
    EXPECT_LT(Clock::now() - sent, Ms(250)) << key;
  }
  EXPECT_EQ(s.AnswersMade(), asked);
  const auto sent = Clock::now();
  s.Send("\r");
  const auto status = s.WaitExit();
  ASSERT_TRUE(status);
  EXPECT_LT(Clock::now() - sent, Ms(300));
  EXPECT_TRUE(status->exited && status->code == 0) << Describe(*status);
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

TEST(Pacing, ATerminalThatNeverAnswersOnASerialLineIsPacedAtTheLinesSpeed) {
  // 9600 baud, as the line's driver reports it; the title redraws some 1,500 bytes a second,
  // more than the line carries.
  Launch l;
  l.program = E2E_BLATHERMILL_PATH;
  l.env = {{"TITSCR_SEED", "3"}};
  l.link_bytes_per_second = 960;
  l.line_speed = B9600;
  l.answers_background = false;
  PtySession s(l);
  s.SetAnswers(PtySession::Answers::Dropped);
  ASSERT_TRUE(s.WaitForText("Press any key to continue", Ms(5000)));
  PumpFor(s, 6000);
  EXPECT_LE(s.link()->Queued(), 480u);
  const auto sent = Clock::now();
  s.Send("x");
  ASSERT_TRUE(s.WaitForText("Choose one of the following:", Ms(5000)));
  EXPECT_LT(Clock::now() - sent, Ms(1000));
}

TEST(Pacing, TheTraceRecordsWhatWentOutCameInAndWasDecided) {
  support::ScratchFolder dir;
  const std::string trace = dir / "trace.txt";
  Launch l;
  l.program = E2E_BLATHERMILL_PATH;
  l.env = {{"TITSCR_SEED", "3"}, {"TITSCR_TRACE", trace}};
  PtySession s(l);
  ASSERT_TRUE(s.WaitForText("Press any key to continue"));
  PumpFor(s, 300);
  s.SetAnswers(PtySession::Answers::Held);
  PumpFor(s, 300);
  s.Send("x");       // its screen held behind the answer owed
  PumpFor(s, 1500);  // the query lost meanwhile; the screen goes
  s.SetAnswers(PtySession::Answers::Given);
  ASSERT_TRUE(s.WaitForText("Choose one of the following:"));
  s.Send("14\r");
  const auto status = s.WaitExit();
  ASSERT_TRUE(status);
  ASSERT_TRUE(status->exited && status->code == 0) << Describe(*status);

  std::ifstream in(trace);
  ASSERT_TRUE(in) << trace;
  std::vector<std::string> events;
  const std::regex line(R"((\d+)\.(\d{3}) ([a-z-]+)( .*)?)");
  long last_ms = 0;
  bool key_received = false, answer_received = false;
  for (std::string text; std::getline(in, text);) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(text, m, line)) << text;
    const long ms = std::stol(m[1]);
    EXPECT_GE(ms, last_ms) << text;
    last_ms = ms;
    events.push_back(m[3]);
    if (m[3] == "received") {
      key_received = key_received || text.find(" x") != std::string::npos;
      answer_received = answer_received || text.find("\\e[0n") != std::string::npos;
    }
  }
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front(), "start");
  EXPECT_EQ(events.back(), "end");
  auto count = [&](const char* e) { return std::count(events.begin(), events.end(), e); };
  for (const char* e : {"sent", "received", "answer-status", "answer-colour", "query-lost",
                        "frame-held", "sent-at-once"})
    EXPECT_GT(count(e), 0) << e;
  EXPECT_TRUE(key_received);
  EXPECT_TRUE(answer_received);
}

TEST(Pacing, ATraceThatIsNotWrittenIsSaidInOneLineOnceTheProgramEnds) {
  // Another's link in a shared folder, to a file the trace must not reach.
  support::ScratchFolder dir;
  const std::string target = dir / "target.txt", link = dir / "trace.txt";
  { std::ofstream(target) << "precious\n"; }
  std::filesystem::create_symlink(target, link);
  Launch l;
  l.program = E2E_BLATHERMILL_PATH;
  l.env = {{"TITSCR_TRACE", link}};
  l.cols = 200;  // the line on one row
  PtySession s(l);
  ASSERT_TRUE(s.WaitForText("Press any key to continue"));
  s.Send(" ");
  ASSERT_TRUE(s.WaitForText("Your Choice:"));
  s.Send("14\r");
  const auto status = s.WaitExit();
  ASSERT_TRUE(status && status->exited && status->code == 0);
  EXPECT_TRUE(s.screen().Contains("TITSCR_TRACE: no trace written to \"" + link +
                                  "\": it is a symbolic link, which is not followed"))
      << s.Dump();
  std::ifstream in(target);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "precious\n");
}

TEST(Pacing, ATraceNamesTheTerminalWithItsControlBytesVisible) {
  // A TERM that would retitle the window and clear the screen of whoever reads the trace.
  support::ScratchFolder dir;
  const std::string trace = dir / "trace.txt";
  Launch l;
  l.program = E2E_BLATHERMILL_PATH;
  l.term = "xterm\x1b]2;owned\x07\x1b[2J";
  l.env = {{"TITSCR_TRACE", trace}};
  PtySession s(l);
  const auto status = s.WaitExit();
  ASSERT_TRUE(status && status->exited && status->code == 1) << s.Dump();
  std::ifstream in(trace);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("TERM=xterm\\e]2;owned\\x07\\e[2J"), std::string::npos) << text;
  for (const char c : text) EXPECT_TRUE(c == '\n' || (c >= ' ' && c < 127)) << int(c);
}

}  // namespace
}  // namespace e2e
