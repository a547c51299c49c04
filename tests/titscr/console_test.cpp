/*
 * Checks the console calls against a headless screen, keyboard and clock. The fixture starts a
 * fresh console for each test, the test writes or queues keys, and then it reads back cells,
 * cursor, bells or virtual time. Table tests start the console again for each row, so that the
 * rows do not affect each other. The random seed variable, the abandon handler and the action for
 * SIGTERM outlive a console, so the tests that set them also put them back.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include "headless.h"
#include "support/text.h"
#include "titscr.h"

using namespace titscr;
namespace hl = titscr::headless;
using support::Trim;

namespace {

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override { hl::Start(); }
};

TEST_F(ConsoleTest, FieldWidthsRightAlignAndNeverCut) {
  // The width is a minimum: shorter text is padded on the left, longer text is shown whole.
  // Decimals round half away from zero (1.25 gives 1.3, -1.25 gives -1.3), and a value that rounds
  // to zero loses its sign.
  struct Case {
    std::function<void()> write;
    std::string shown;
  } cases[] = {
      {[] { Write("ab", 5); }, "   ab"},
      {[] { Write("abcdef", 3); }, "abcdef"},
      {[] { Write(125, 8); }, "     125"},
      {[] { Write(-42, 2); }, "-42"},
      {[] { Write(7LL * 1000 * 1000 * 1000, 0); }, "7000000000"},
      {[] { Write('x', 3); }, "  x"},
      {[] { Write(1.1, 3, 1); }, "1.1"},
      {[] { Write(2.0, 3, 1); }, "2.0"},
      {[] { Write(1.25, 0, 1); }, "1.3"},
      {[] { Write(-1.25, 0, 1); }, "-1.3"},
      {[] { Write(-0.04, 5, 1); }, "  0.0"},
      {[] { Write(3.14159, 8, 3); }, "   3.142"},
  };
  for (const auto& c : cases) {
    hl::Start();
    c.write();
    // Trim cuts only trailing blanks, so the padding on the left is still compared.
    EXPECT_EQ(Trim(hl::Row(1)), c.shown);
  }
}

TEST_F(ConsoleTest, WrapsAtColumn80AndScrollsBelowTheLastRow) {
  // Columns 79 and 80 take "ab". The "c" wraps to column 1 of row 4 and leaves the cursor in
  // column 2.
  GotoXY(79, 3);
  Write("abc");
  EXPECT_EQ(hl::Text(79, 3, 2), "ab");
  EXPECT_EQ(hl::Text(1, 4, 1), "c");
  EXPECT_EQ(WhereX(), 2);

  ClrScr();
  Write("top");
  GotoXY(1, 25);
  Write("bottom");
  // A line end on row 25 moves everything up by one: "bottom" goes to row 24 and "top" leaves the
  // screen.
  WriteLn();
  EXPECT_EQ(Trim(hl::Row(24)), "bottom");
  EXPECT_EQ(Trim(hl::Row(25)), "");
  EXPECT_EQ(Trim(hl::Row(1)), "");
  EXPECT_EQ(WhereY(), 25);
  EXPECT_EQ(WhereX(), 1);
}

TEST_F(ConsoleTest, TheBottomRightCellScrollsAtOnce) {
  GotoXY(1, 1);
  Write("first");
  GotoXY(80, 25);
  TextColor(Red + Blink);
  Write('*');
  // The star was written on row 25 but is found on row 24, because filling the last cell scrolls
  // without waiting for another character.
  EXPECT_EQ(hl::At(80, 24).ch, '*');
  EXPECT_EQ(hl::At(80, 24).attr, Red + Blink);
  EXPECT_EQ(Trim(hl::Row(25)), "");
  EXPECT_EQ(Trim(hl::Row(1)), "");
  EXPECT_EQ(hl::CursorX(), 1);
  EXPECT_EQ(hl::CursorY(), 25);
}

TEST_F(ConsoleTest, ControlCharacters) {
  Write("abc");
  // Backspace only moves the cursor. Two of them after "abc" lead to column 2, where X replaces
  // the b and the c stays.
  Write(char(8));
  Write(char(8));
  Write("X");
  EXPECT_EQ(Trim(hl::Row(1)), "aXc");
  Write(char(13));
  Write("Z");
  EXPECT_EQ(Trim(hl::Row(1)), "ZXc");
  // A line feed keeps the column: Z left the cursor in column 2, so L appears there, one row down.
  Write(char(10));
  Write("L");
  EXPECT_EQ(hl::Text(2, 2, 1), "L");
  GotoXY(1, 3);
  // In column 1 a backspace has nowhere to go and does not climb to the row above.
  Write(char(8));
  EXPECT_EQ(WhereX(), 1);
  Write(control::Bell);
  Write(control::Bell);
  EXPECT_EQ(hl::Bells(), 2);
  EXPECT_EQ(hl::At(1, 3).ch, ' ');
}

TEST_F(ConsoleTest, AGlyphIsStoredWhateverTheByteAndNothingActs) {
  GotoXY(77, 25);
  TextColor(Cyan);
  // Sent through Write, these bytes would ring or move the cursor, as ControlCharacters shows.
  for (char c : {control::Bell, control::Back, control::LineFeed, control::Return}) WriteGlyph(c);
  // The four cells hold the bytes, and the last cell scrolled the screen as any byte would.
  EXPECT_EQ(hl::Text(77, 24, 4), "\a\b\n\r");
  EXPECT_EQ(hl::At(80, 24).attr, Cyan);
  EXPECT_EQ(hl::CursorX(), 1);
  EXPECT_EQ(hl::CursorY(), 25);
  EXPECT_EQ(hl::Bells(), 0);
}

TEST_F(ConsoleTest, GotoXYOffTheScreenIsIgnored) {
  GotoXY(10, 5);
  // Columns run from 1 to 80 and rows from 1 to 25. The first four pairs miss by one on each side
  // in turn.
  for (auto [x, y] : {std::pair{0, 5}, {81, 5}, {10, 0}, {10, 26}, {-3, -3}}) {
    GotoXY(x, y);
    EXPECT_EQ(WhereX(), 10);
    EXPECT_EQ(WhereY(), 5);
  }
}

TEST_F(ConsoleTest, TextModeSetsRowsClearsAndResetsColour) {
  TextColor(14);
  Write("x");
  TextMode(CO80 + Font8x8);
  EXPECT_EQ(ScreenRows(), 50);
  EXPECT_EQ(hl::At(1, 1).ch, ' ');
  Write("y");
  EXPECT_EQ(hl::At(1, 1).attr, LightGray);
  // The same mode on a console started with 45 gives 43 rows instead of 50.
  hl::Start(45);
  TextMode(CO80 + Font8x8);
  EXPECT_EQ(ScreenRows(), 43);
  TextMode(CO80);
  EXPECT_EQ(ScreenRows(), 25);
}

TEST_F(ConsoleTest, ColoursKeepOnlyTheColourAndBlinkBits) {
  // The kept bits are 15 for the colour and 128 for blinking, together 143. So 20 becomes 4, 255
  // becomes 143, and 132 (128 + 4) stays.
  for (auto [given, kept] : {std::pair{15, 15}, {132, 132}, {142, 142}, {16 + 4, 4}, {255, 143}}) {
    TextColor(given);
    Write("c");
    // The cursor has moved on, so the character just written is one column to its left.
    EXPECT_EQ(hl::At(WhereX() - 1, 1).attr, kept) << given;
  }
}

TEST_F(ConsoleTest, LineInputEditsWithEcho) {
  // Escape drops the line so far, a backspace on an empty line does nothing, and Tab, byte 1 and
  // the Left key add nothing, while byte 127 is kept. A line takes at most 126 characters: 80 fill
  // row 1, 46 go to row 2, and Enter leaves the cursor on row 3.
  struct Case {
    std::string typed;
    std::string line;
    int row_after;  // the cursor's row once Enter ended the line
  } cases[] = {
      {"abc\r", "abc", 2},
      {"abx\bc\r", "abc", 2},
      {"\b\bab\r", "ab", 2},
      {"junk\x1bok\r", "ok", 2},
      {"a\tb\x01\x7f"
       "c\r",
       "ab\x7f"
       "c",
       2},
      {std::string("a") + hl::key::Left + "b\r", "ab", 2},
      {std::string(130, 'x') + "\r", std::string(126, 'x'), 3},
      {"\r", "", 2},
  };
  for (const auto& c : cases) {
    hl::Start();
    hl::Keys(c.typed);
    EXPECT_EQ(ReadLine(), c.line);
    EXPECT_EQ(WhereY(), c.row_after);
    EXPECT_EQ(WhereX(), 1);
    EXPECT_EQ(Trim(hl::Row(1)), c.line.substr(0, 80));
  }
}

TEST_F(ConsoleTest, BackspaceAcrossAWrappedLine) {
  GotoXY(78, 1);
  // a, b and c fill columns 78 to 80 and d wraps to row 2. The three backspaces erase d, c and b,
  // going back over the wrap, and X lands in column 79.
  hl::Keys("abcd\b\b\bX\r");
  EXPECT_EQ(ReadLine(), "aX");
  EXPECT_EQ(hl::Text(78, 1, 3), "aX ");
  EXPECT_EQ(hl::Text(1, 2, 2), "  ");
}

TEST_F(ConsoleTest, ReadingNumbers) {
  // Empty and blank lines are skipped until something is typed, and text after a blank is ignored.
  // Letters joined to the digits, a lone sign, a fraction or a value outside -32768..32767 fail.
  struct Case {
    std::string typed;
    bool ok;
    int value;
  } cases[] = {
      {"42\r", true, 42},         {"  7 rest\r", true, 7}, {"\r\r  \r13\r", true, 13},
      {"-5\r", true, -5},         {"+8\r", true, 8},       {"32767\r", true, 32767},
      {"-32768\r", true, -32768}, {"32768\r", false, 0},   {"99999999999\r", false, 0},
      {"12a\r", false, 0},        {"abc\r", false, 0},     {"-\r", false, 0},
      {"1.5\r", false, 0},
  };
  for (const auto& c : cases) {
    hl::Start();
    hl::Keys(c.typed);
    // On failure the variable must keep this value.
    int16_t n = -1;
    EXPECT_EQ(ReadLnNumber(n), c.ok) << c.typed;
    EXPECT_EQ(n, c.ok ? c.value : -1) << c.typed;
    // A line that is refused is used up too, so the next read starts on a new one.
    EXPECT_EQ(hl::KeysLeft(), 0u);
  }
}

TEST_F(ConsoleTest, ReadingACharacterAndAString) {
  hl::Keys("yes please\r\r");
  // Takes the first character and drops the rest of the line. The empty line that follows gives
  // 13, the Enter itself.
  EXPECT_EQ(ReadLnChar(), 'y');
  EXPECT_EQ(ReadLnChar(), 13);
  hl::Keys("abcdefghijklmnop\r");
  EXPECT_EQ(ReadLnString(10), "abcdefghij");
}

TEST_F(ConsoleTest, KeysAndExtendedKeys) {
  EXPECT_FALSE(KeyPressed());
  hl::Keys("a" + hl::key::Up);
  EXPECT_TRUE(KeyPressed());
  // Asking twice gives the same answer, since KeyPressed leaves the key in the queue.
  EXPECT_TRUE(KeyPressed());
  EXPECT_EQ(ReadKey(), 'a');
  // An extended key takes two reads: first 0, then its code, 72 for Up.
  EXPECT_EQ(ReadKey(), 0);
  EXPECT_EQ(ReadKey(), 72);
  EXPECT_FALSE(KeyPressed());
}

TEST_F(ConsoleTest, APollingLoopWaitsBetweenChecksButALoneCheckDoesNot) {
  EXPECT_FALSE(KeyPressed());
  EXPECT_EQ(hl::Now(), 0u);
  for (int i = 0; i < 100; ++i) EXPECT_FALSE(KeyPressed());
  EXPECT_EQ(hl::Now(), 4500u);  // a tight loop sleeps 45 ms a check instead of spinning
  Delay(100);
  EXPECT_FALSE(KeyPressed());
  EXPECT_EQ(hl::Now(), 4600u);  // after a pause of its own, the check is immediate
  hl::KeysAt(4605, "k");
  // A full wait would last until 4600 + 45 = 4645.
  EXPECT_TRUE(KeyPressed());  // the loop's wait ends when the key arrives
  EXPECT_EQ(hl::Now(), 4605u);
}

TEST_F(ConsoleTest, DelayAdvancesTheVirtualClockAndKeepsKeys) {
  hl::KeysAt(300, "k");
  Delay(1000);
  // The key at 300 does not cut the pause short, and it is still there to be read afterwards.
  EXPECT_EQ(hl::Now(), 1000u);
  EXPECT_TRUE(KeyPressed());
  EXPECT_EQ(ReadKey(), 'k');
}

// The wait for a window large enough: none while the screen can be seen, else until it can
// (looked at a few times a second), the keys typed meanwhile kept in order.
TEST_F(ConsoleTest, WaitUntilSeenWaitsOnlyWhileTheWindowIsTooSmall) {
  hl::HiddenBetween(2000, 7250);
  // At time 0 the window is still visible, so this returns at once. The delay below then moves the
  // clock to the start of the hidden stretch.
  WaitUntilSeen();
  EXPECT_EQ(hl::Now(), 0u);
  Delay(2000);
  hl::KeysAt(3000, "a");
  hl::KeysAt(6000, "b");
  WaitUntilSeen();
  EXPECT_GE(hl::Now(), 7250u);
  // The wait may notice the window up to 100 ms late, since it only looks from time to time.
  EXPECT_LE(hl::Now(), 7350u);
  EXPECT_EQ(ReadKey(), 'a');
  EXPECT_EQ(ReadKey(), 'b');
  EXPECT_FALSE(KeyPressed());
}

TEST_F(ConsoleTest, ReadKeyWaitsForALaterKeyAndEndsWhenInputEnds) {
  hl::KeysAt(5000, "z");
  EXPECT_EQ(ReadKey(), 'z');
  EXPECT_EQ(hl::Now(), 5000u);
  // No further key is queued, which counts as the end of input.
  EXPECT_THROW(ReadKey(), Halted);
}

TEST_F(ConsoleTest, RandomIsUniformAndRepeatableForASeed) {
  setenv("TITSCR_SEED", "1234", 1);
  Randomize();
  std::vector<int> first;
  for (int i = 0; i < 20; ++i) first.push_back(Random(100));
  // Seeding again with the same value must start the same sequence over.
  Randomize();
  for (int i = 0; i < 20; ++i) EXPECT_EQ(Random(100), first[i]);
  unsetenv("TITSCR_SEED");

  int counts[6] = {};
  for (int i = 0; i < 60000; ++i) {
    int r = Random(6);
    ASSERT_GE(r, 0);
    ASSERT_LT(r, 6);
    ++counts[r];
  }
  // 60000 draws over 6 values average 10000 each, with a standard deviation of about 91, so 500
  // leaves ample room for chance.
  for (int c : counts) EXPECT_NEAR(c, 10000, 500);
  EXPECT_EQ(Random(1), 0);
  EXPECT_EQ(Random(0), 0);
}

TEST_F(ConsoleTest, DecorativeDrawsNeverMoveTheDrawsThatCount) {
  setenv("TITSCR_SEED", "77", 1);
  Randomize();
  std::vector<int> plain, decor;
  for (int i = 0; i < 20; ++i) plain.push_back(Random(1000));
  for (int i = 0; i < 20; ++i) decor.push_back(DecorRandom(1000));
  // So many decorative draws go before each counted one, and the counted sequence must come out
  // the same with none, one or 333.
  for (int extra : {0, 1, 333}) {
    Randomize();
    for (int i = 0; i < 20; ++i) {
      for (int k = 0; k < extra; ++k) DecorRandom(15);
      EXPECT_EQ(Random(1000), plain[i]) << extra;
    }
  }
  // Randomize restarts the decorative sequence as well, and the check after it shows that the two
  // sequences differ.
  Randomize();
  for (int i = 0; i < 20; ++i) EXPECT_EQ(DecorRandom(1000), decor[i]);
  EXPECT_NE(plain, decor);
  unsetenv("TITSCR_SEED");
}

TEST_F(ConsoleTest, RunProgramReportsTheExitCodeAndAbandonment) {
  bool abandoned = false;
  OnAbandon([&] { abandoned = true; });
  EXPECT_EQ(hl::RunProgram([] { Write("hi"); }), 0);
  EXPECT_FALSE(abandoned);
  EXPECT_EQ(hl::Text(1, 1, 2), "hi");
  EXPECT_EQ(hl::RunProgram([] { Halt(1, ""); }), 1);
  EXPECT_FALSE(abandoned);
  // Waiting for a key when input has ended counts as abandonment: the code is 129 and the handler
  // runs, unlike after a normal end or a Halt.
  EXPECT_EQ(hl::RunProgram([] { ReadKey(); }), 129);
  EXPECT_TRUE(abandoned);
  // The handler refers to a local variable, so it must be removed before the test returns.
  OnAbandon(nullptr);
}

// A type that a signal handler may write and the interrupted code may read.
volatile sig_atomic_t terms_seen = 0;

TEST_F(ConsoleTest, ASecondTerminationWaitsUntilTheAbandonHandlerIsDone) {
  struct sigaction count {
  }, old{};
  count.sa_handler = [](int) { terms_seen = terms_seen + 1; };
  sigaction(SIGTERM, &count, &old);
  terms_seen = 0;
  // -1 tells a handler that never ran from one that ran and saw no signal.
  int seen_inside = -1;
  OnAbandon([&] {
    // raise would normally return only after the counting handler has run. A count still 0 on the
    // next line shows that the signal is held back, and the 1 checked at the end that it arrives
    // later instead of being lost.
    raise(SIGTERM);
    seen_inside = terms_seen;
  });
  EXPECT_EQ(hl::RunProgram([] { ReadKey(); }), 129);
  OnAbandon(nullptr);
  EXPECT_EQ(seen_inside, 0);
  EXPECT_EQ(terms_seen, 1);
  sigaction(SIGTERM, &old, nullptr);
}

}  // namespace
