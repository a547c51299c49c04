#include <gtest/gtest.h>

#include "credits.h"
#include "headless.h"
#include "support/text.h"
#include "titscr.h"

using namespace titscr;
namespace hl = titscr::headless;
using support::Trim;

namespace {

// Shows the title with a key pressed at `key_at` ms and stops the screen just before the key is
// taken, so the test sees what the user saw.
class TitleTest : public ::testing::Test {
 protected:
  void SetUp() override { hl::Start(); }
  void Show(std::string_view np, std::string_view athr, double v, uint64_t key_at = 100) {
    hl::KeysAt(key_at, "k");
    bool evm = true;
    PrintScreen(np, athr, v, false, evm);
    EXPECT_FALSE(evm);
  }
};

TEST_F(TitleTest, LeavesABlankScreenInWhite) {
  TextColor(Yellow);
  Show("T", "", 1.1);
  EXPECT_EQ(hl::Dump(), std::string(25, '\n'));
  Write("w");
  EXPECT_EQ(hl::At(1, 1).attr, White);
}

TEST_F(TitleTest, WhatTheUserSeesWhileItWaits) {
  // No key ever comes within the first redraw: inspect through a program that halts on its
  // first wait without a key.
  hl::SetIdleLimit(0);
  bool evm = false;
  EXPECT_THROW(PrintScreen("Blathermill", "the team", 2, false, evm), Halted);
  // Side stars on even rows after the scroll, top and bottom rows on odd columns.
  for (int y = 1; y <= 25; ++y) {
    const bool side = y % 2 == 0 && y <= 24;
    EXPECT_EQ(hl::At(1, y).ch == '*', side || y == 1 || y == 25) << y;
    EXPECT_EQ(hl::At(80, y).ch == '*', side) << y;
  }
  for (int x = 1; x <= 80; ++x) {
    EXPECT_EQ(hl::At(x, 1).ch == '*', x % 2 == 1) << x;
    EXPECT_EQ(hl::At(x, 25).ch == '*', x % 2 == 1) << x;
  }
  EXPECT_EQ(hl::At(1, 2).attr, Red + Blink);
  EXPECT_EQ(hl::At(33, 25).attr, Red + Blink);

  EXPECT_EQ(hl::Text(35, 3, 11), "Blathermill");  // 40 - 11 div 2
  EXPECT_EQ(hl::Text(26, 7, 36), credits::kCredit);
  const std::string credit = std::string(credits::kLeadIn) + "the team";
  EXPECT_EQ(hl::Text(31, 5, static_cast<int>(credit.size())), credit);
  EXPECT_EQ(hl::Text(35, 10, 11), "Version 2.0");
  EXPECT_EQ(Trim(hl::Text(15, 13, 66)), credits::kContact[0]);
  EXPECT_EQ(Trim(hl::Text(15, 17, 66)), credits::kContact[3]);
  EXPECT_EQ(hl::Text(50, 23, 25), "Press any key to continue");
  EXPECT_EQ(hl::At(50, 23).attr, White);
  for (auto [x, y] : {std::pair{35, 3}, {26, 7}, {31, 5}, {35, 10}, {15, 13}}) {
    const int colour = hl::At(x, y).attr;
    EXPECT_GE(colour, 1) << x << "," << y;
    EXPECT_LE(colour, 15) << x << "," << y;
  }
}

// A program's notes stand where the contact lines stood, cut to the room inside the frame; notes
// of nothing give the contact lines back.
TEST_F(TitleTest, AProgramsNotesTakeTheContactLinesPlaces) {
  const std::string wide(70, 'w');
  SetTitleNotes({"first", "second", "third", wide});
  bool evm = false;
  hl::SetIdleLimit(0);
  EXPECT_THROW(PrintScreen("Blathermill", "", 1.1, false, evm), Halted);
  EXPECT_EQ(Trim(hl::Text(15, 13, 65)), "first");
  EXPECT_EQ(Trim(hl::Text(15, 15, 65)), "second");
  EXPECT_EQ(Trim(hl::Text(15, 16, 65)), "third");
  EXPECT_EQ(Trim(hl::Text(15, 17, 65)), wide.substr(0, 64));
  EXPECT_EQ(hl::At(80, 16).ch, '*');  // the frame stays whole
  SetTitleNotes({});
  hl::Start();
  hl::SetIdleLimit(0);
  EXPECT_THROW(PrintScreen("Blathermill", "", 1.1, false, evm), Halted);
  EXPECT_EQ(Trim(hl::Text(15, 13, 66)), credits::kContact[0]);
}

TEST_F(TitleTest, CentringOfTitleAndCredit) {
  struct Case {
    std::string np, athr;
    int title_col, credit_col, athr_col;
  } cases[] = {
      {std::string(36, 'a'), "", 22, 0, 0},
      {std::string(35, 'b'), std::string(21, 'c'), 23, 24, 35},
  };
  for (const auto& c : cases) {
    hl::Start();
    hl::SetIdleLimit(0);
    bool evm = false;
    EXPECT_THROW(PrintScreen(c.np, c.athr, 1.1, false, evm), Halted);
    EXPECT_EQ(hl::At(c.title_col - 1, 3).ch, ' ');
    EXPECT_EQ(hl::Text(c.title_col, 3, static_cast<int>(c.np.size())), c.np);
    if (c.athr.empty()) {
      EXPECT_EQ(Trim(hl::Text(2, 5, 78)), "");
    } else {
      EXPECT_EQ(hl::Text(c.credit_col, 5, 11), credits::kLeadIn);
      EXPECT_EQ(hl::Text(c.athr_col, 5, 21), c.athr);
    }
    EXPECT_EQ(hl::Text(35, 10, 11), "Version 1.1");
  }
}

TEST_F(TitleTest, RedrawsInFreshColoursUntilAKeyAndDropsIt) {
  hl::KeysAt(2600, hl::key::Up);  // an arrow: both codes are dropped
  bool evm = false;
  PrintScreen("T", "", 1.1, false, evm);
  EXPECT_GE(hl::Now(), 2600u);
  EXPECT_LT(hl::Now(), 2700u);  // the key ends the wait at once
  EXPECT_FALSE(KeyPressed());
  // About four redraws a second: at least ten presents of new colours over 2.6 s.
  EXPECT_GE(hl::Presents(), 10);
  EXPECT_LE(hl::Presents(), 14);
}

TEST_F(TitleTest, TheSmallFontQuestion) {
  struct Case {
    std::string answers, last;
    bool evm;
    int rows;
    int rejections;
  } cases[] = {
      {"n\r", "n", false, 25, 0}, {"y\r", "y", true, 50, 0}, {"x\r\rno\r", "no", false, 25, 2}};
  for (const auto& c : cases) {
    hl::Start();
    hl::KeysAt(10, "k");
    hl::KeysAt(20, c.answers);
    bool evm = !c.evm;
    PrintScreen("T", "", 1.1, true, evm);
    EXPECT_EQ(evm, c.evm);
    EXPECT_EQ(ScreenRows(), c.rows);
    EXPECT_EQ(titscr::ch, c.evm ? 'Y' : 'N');
    if (c.evm) continue;
    // The question answered "N" stays on the screen with its answer.
    EXPECT_EQ(Trim(hl::Row(1 + 2 * c.rejections)),
              "Do you want the screen in 43 or 50 line mode?  " + c.last);
    for (int k = 0; k < c.rejections; ++k)
      EXPECT_EQ(Trim(hl::Row(2 + 2 * k)), "Answer Y or N please!");
  }
}

TEST_F(TitleTest, PickColorGivesEveryColourButBlack) {
  int seen[16] = {};
  for (int i = 0; i < 3000; ++i) {
    PickColor();
    GotoXY(1, 1);
    Write("c");
    ++seen[hl::At(1, 1).attr];
  }
  EXPECT_EQ(seen[0], 0);
  for (int c = 1; c <= 15; ++c) EXPECT_GT(seen[c], 100) << c;
}

TEST(ScreenSaver, IgnoresKeysInTheOpeningThenEndsOnAKey) {
  hl::Start();
  hl::KeysAt(1000, "a");
  hl::KeysAt(7300, "b");
  ScreenSaver();
  EXPECT_GE(hl::Now(), 7300u);
  EXPECT_LE(hl::Now(), 8300u);
  EXPECT_EQ(hl::KeysLeft(), 0u);
  EXPECT_EQ(hl::Dump(), std::string(25, '\n'));
}

TEST(ScreenSaver, ShowsOneDigitAtATime) {
  hl::Start();
  hl::SetIdleLimit(30000);
  EXPECT_THROW(ScreenSaver(), Halted);
  // Whatever the last second showed, no more than one digit is on the screen.
  int digits = 0;
  for (int y = 1; y <= 25; ++y)
    for (int x = 1; x <= 80; ++x) digits += hl::At(x, y).ch >= '0' && hl::At(x, y).ch <= '9';
  EXPECT_LE(digits, 1);
}

TEST(ScreenSaver, TheOpeningShowsItsTexts) {
  hl::Start();
  hl::SetIdleLimit(0);  // input ends at the first pause of the opening
  EXPECT_THROW(ScreenSaver(), Halted);
  EXPECT_EQ(hl::Text(34, 8, 12), "SCREEN SAVER");
  EXPECT_EQ(Trim(hl::Text(22, 13, 59)), credits::kSaverCredit);
  EXPECT_EQ(hl::Text(29, 18, 23), "Press any key to return");
  EXPECT_EQ(hl::At(29, 18).attr, White);
  EXPECT_NE(hl::At(34, 8).attr, Black);
}

}  // namespace
