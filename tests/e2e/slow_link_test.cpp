// The slow line of the benchmarks and the answers its terminal gives: bytes arrive at the line's
// rate and in order, and an answer to a status query leaves only once the bytes before the query
// have arrived.
#include "slow_link.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "pty_session.h"

namespace e2e {
namespace {

using Clock = SlowLink::Clock;
using std::chrono::milliseconds;

TEST(SlowLinkTest, CarriesBytesAtItsRateInOrder) {
  SlowLink link(960);
  const auto t0 = Clock::now();
  std::string sent;
  for (int i = 0; i < 960; ++i) sent += static_cast<char>('a' + i % 26);
  link.Accept(sent, t0);
  EXPECT_EQ(link.Take(t0), "");
  std::string got = link.Take(t0 + milliseconds(500));
  EXPECT_NEAR(static_cast<double>(got.size()), 480, 1);
  EXPECT_NEAR(static_cast<double>(link.Queued()), 480, 1);
  got += link.Take(t0 + milliseconds(1000));
  EXPECT_EQ(got, sent);
  EXPECT_EQ(link.Queued(), 0u);
  EXPECT_EQ(link.PeakQueued(), 960u);

  // A line that stood idle carries new bytes at its rate, not faster for the time it waited.
  const auto t1 = t0 + milliseconds(5000);
  link.Accept(sent, t1);
  EXPECT_NEAR(static_cast<double>(link.Take(t1 + milliseconds(100)).size()), 96, 1);
  link.ResetPeak();
  EXPECT_EQ(link.PeakQueued(), link.Queued());
}

TEST(SlowLinkTest, TheTerminalAnswersQueries) {
  struct Case {
    const char* query;
    bool background;
    const char* answer;
  };
  const Case cases[] = {
      {"\x1b[5n", true, "\x1b[0n"},   {"\x1b[2;3H\x1b[6n", true, "\x1b[2;3R"},
      {"\x1b[c", true, "\x1b[?1;2c"}, {"\x1b]11;?\x1b\\", true, "\x1b]11;rgb:0000/0000/0000\x1b\\"},
      {"\x1b]11;?\x1b\\", false, ""},
  };
  for (const Case& c : cases) {
    for (const bool bytewise : {false, true}) {
      EmulatedScreen s(80, 25);
      std::string answer;
      s.OnReply([&](std::string_view a) { answer += a; });
      s.AnswerBackground(c.background);
      if (bytewise) {
        // As a slow line hands it over: a byte at a time.
        for (const char* b = c.query; *b; ++b) s.Feed(std::string_view(b, 1));
      } else {
        s.Feed(c.query);
      }
      EXPECT_EQ(answer, c.answer) << testing::PrintToString(std::string(c.query)) << bytewise;
    }
  }
  // Answers in the order of their queries.
  EmulatedScreen s(80, 25);
  std::string answers;
  s.OnReply([&](std::string_view a) { answers += a; });
  s.Feed("\x1b[5n\x1b]11;?\x07\x1b]11\x1b[5n");
  EXPECT_EQ(answers, "\x1b[0n\x1b]11;rgb:0000/0000/0000\x1b\\\x1b[0n");
  EXPECT_TRUE(s.ToldBackground());
}

TEST(SlowLinkTest, CountsCellsSentNotCellsScrolled) {
  EmulatedScreen s(10, 3);
  s.Feed("\x1b[1;1HAB\x1b[1;1HA\x1b[2;4H\x1b[K");
  EXPECT_EQ(s.Sends(1, 1), 2);
  EXPECT_EQ(s.Sends(2, 1), 1);
  EXPECT_EQ(s.Sends(3, 2), 0);
  EXPECT_EQ(s.Sends(4, 2), 1);
  EXPECT_EQ(s.Sends(10, 2), 1);
  s.ResetSends();
  s.Feed("\x1b[3;1H\n");  // scrolls: only the new bottom row is blanked
  EXPECT_EQ(s.Sends(1, 1), 0);
  EXPECT_EQ(s.Sends(1, 3), 1);
}

TEST(SlowLinkTest, AnAnswerLeavesOnlyAfterTheBytesBeforeTheQuery) {
  Launch l;
  l.program = "/bin/sh";
  // 480 blanks (half a second at 960 bytes a second), the status query, then "done" once the
  // answer has been read.
  l.args = {"-c",
            "stty raw -echo; printf '%480s\\033[5n' ''; dd bs=1 count=4 2>/dev/null >/dev/null; "
            "printf done; sleep 5"};
  l.link_bytes_per_second = 960;
  PtySession s(l);
  const auto start = Clock::now();
  const auto give_up = start + milliseconds(5000);
  while (s.BytesWritten() < 480 + 4 + 4 && Clock::now() < give_up) s.Pump(milliseconds(5));
  const double waited = std::chrono::duration<double>(Clock::now() - start).count();
  ASSERT_EQ(s.BytesWritten(), 488u) << s.Dump();
  EXPECT_GE(waited, 0.45);
  // The line had carried everything before "done" when the program wrote it.
  EXPECT_LE(s.link()->Queued(), 4u);
  EXPECT_TRUE(s.WaitForText("done"));
}

}  // namespace
}  // namespace e2e
