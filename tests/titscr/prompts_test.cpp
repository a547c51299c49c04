/*
 * Runs the text prompts and the line editor against a headless screen with a fake clock and
 * scripted keys. A test starts a fresh screen, queues the keys, calls the prompt, then reads back
 * the answer, the screen text and the cursor. Keys are queued before the call because the prompt
 * itself consumes them, asking again after a refused answer. Keys left over would mean that it
 * stopped reading too early.
 */
#include <gtest/gtest.h>

#include "headless.h"
#include "support/text.h"
#include "titscr.h"

using namespace titscr;
namespace hl = titscr::headless;
using support::Count;
using support::Trim;
namespace key = titscr::headless::key;

namespace {

TEST(NumQues, AsksUntilTheNumberIsAllowed) {
  // Blank lines are passed over without a rejection or a new prompt, and text after a space is
  // ignored. 300 is there because cut to a byte it would be 44 and pass; 1e3 and 0x10 show that
  // leading digits alone are not enough.
  struct Case {
    std::string typed;
    int result;
    int rejections;
  } cases[] = {
      {"0\r", 0, 0},
      {"100\r", 100, 0},
      {"101\r-1\r50\r", 50, 2},
      {"abc\r7\r", 7, 1},
      {"99999999999999\r32768\r3\r", 3, 2},
      {"\r\r  \r 42 and more\r", 42, 0},
      {"300\r255\r100\r", 100, 2},
      {"1e3\r0x10\r12\r", 12, 2},
  };
  for (const auto& c : cases) {
    hl::Start();
    hl::Keys(c.typed);
    // Outside the allowed range and no expected result, so a variable left unset fails the check.
    int16_t num = -7;
    NumQues("Number?  ", "Try 0 to 100 please!", Nums(0, 100), num);
    EXPECT_EQ(num, c.result) << c.typed;
    const std::string screen = hl::Dump();
    EXPECT_EQ(Count(screen, "Try 0 to 100 please!"), c.rejections) << screen;
    // The prompt is shown once, and once more for each refusal.
    EXPECT_EQ(Count(screen, "Number?"), c.rejections + 1) << screen;
    EXPECT_EQ(hl::KeysLeft(), 0u);
  }
}

TEST(NumQues, TheMessageStandsOnALineOfItsOwn) {
  hl::Start();
  hl::Keys("5\r1\r");
  int16_t num = 0;
  NumQues("Pick:  ", "No!", Nums(1, 1), num);
  EXPECT_EQ(Trim(hl::Row(1)), "Pick:  5");
  EXPECT_EQ(Trim(hl::Row(2)), "No!");
  EXPECT_EQ(Trim(hl::Row(3)), "Pick:  1");
  EXPECT_EQ(hl::CursorY(), 4);
}

TEST(AnsQues, TakesTheUpperCasedFirstCharacter) {
  // Unlike at the number prompt, an empty line counts as a wrong answer here, and so does a
  // leading space, since only the first character is looked at.
  struct Case {
    std::string typed;
    char result;
    int rejections;
  } cases[] = {
      {"y\r", 'Y', 0},     {"N\r", 'N', 0},   {"yes indeed\r", 'Y', 0},
      {" y\rn\r", 'N', 1}, {"\ry\r", 'Y', 1}, {"x\rq\r\xe9\rY\r", 'Y', 3},
  };
  for (const auto& c : cases) {
    hl::Start();
    hl::Keys(c.typed);
    char ans = 0;
    AnsQues("Sure?  ", "Answer Y or N please!", Chars("NY"), ans);
    EXPECT_EQ(ans, c.result) << c.typed;
    EXPECT_EQ(Count(hl::Dump(), "Answer Y or N please!"), c.rejections) << c.typed;
  }
}

TEST(ClearKeys, DrainsWaitingKeysAndCompletesAnExtendedKey) {
  hl::Start();
  ClearKeys('Y');  // nothing waiting: returns at once
  EXPECT_EQ(hl::Now(), 0u);

  hl::Keys("abc" + key::Up);
  ClearKeys('Y');
  EXPECT_FALSE(KeyPressed());

  hl::Start();
  hl::KeysAt(400, "\x48");  // the second code of an extended key, late
  hl::KeysAt(900, "z");
  // A zero as the last key means the second code of an extended key is still owed, so the call
  // waits for it until 400 ms but leaves the key due at 900.
  ClearKeys(0);
  EXPECT_GE(hl::Now(), 400u);
  EXPECT_LT(hl::Now(), 900u);
  EXPECT_EQ(hl::KeysLeft(), 1u);
}

TEST(EraseChar, BlanksAcrossRowsAndAtLeastOneCell) {
  hl::Start();
  for (int y = 1; y <= 3; ++y) {
    GotoXY(1, y);
    Write(std::string(80, 'x'));
  }
  // Ten cells from column 75: six finish row 1 and four start row 2, which leaves the cursor on
  // column 5.
  EraseChar(75, 1, 10);
  EXPECT_EQ(hl::Text(74, 1, 7), "x      ");
  EXPECT_EQ(hl::Text(1, 2, 6), "    xx");
  EXPECT_EQ(hl::CursorX(), 5);
  EXPECT_EQ(hl::CursorY(), 2);
  // A count of zero still blanks one cell.
  EraseChar(10, 3, 0);
  EXPECT_EQ(hl::Text(9, 3, 3), "x x");
}

// Edits `start` with `keys` typed (then Enter) in a field at row 5.
std::string EditWith(std::string start, const std::string& keys, int len = 80) {
  hl::Start();
  hl::Keys(keys + "\r");
  Edit(1, 5, len, start);
  EXPECT_EQ(hl::KeysLeft(), 0u);
  return start;
}

TEST(Edit, KeysActOnTheText) {
  const std::string L = key::Left, R = key::Right, H = key::Home, E = key::End, D = key::Del;
  // Editing starts on the first character, so plain typing inserts in front. In the full field of
  // 10, X pushes out j and Y then pushes out X, as the cursor stays on the last cell.
  struct Case {
    std::string start, keys, result;
    int len;
  } cases[] = {
      {"", "abc", "abc", 80},
      {"hello", "!", "!hello", 80},
      {"hello", E + "!", "hello!", 80},
      {"hello", E + L + L + "X", "helXlo", 80},
      {"hello", R + R + D, "helo", 80},
      {"hello", E + "\b\b", "hel", 80},
      {"hello", "\b", "hello", 80},  // Backspace on the first position finds nothing at 80
      {"hello", H + D + D, "llo", 80},
      {"hello", E + D, "hello", 80},
      {"abc", "\x1b\t", "\x1b\tabc", 80},
      {"abc", E + R + R + "z", "abcz", 80},  // past the end for one key, then back
      {"abcdefghij", E + "XY", "abcdefghiY", 10},
      {"abcdefghijklmno", "", "abcdefghij", 10},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EditWith(c.start, c.keys, c.len), c.result) << c.start << " / " << c.keys.size();
  }
}

TEST(Edit, EndOnAlmostFullRowAndLeftFromTheFirstPosition) {
  hl::Start();
  std::string z(79, 'a');
  z[78] = 'b';
  // End goes to column 80, just past the text, and Left steps back onto the b, so X lands before
  // it.
  hl::Keys(key::End);
  hl::Keys(key::Left);
  hl::Keys("X\r");
  Edit(1, 5, 80, z);
  EXPECT_EQ(z.size(), 80u);
  EXPECT_EQ(z.substr(77), "aXb");

  // Left on the first position goes to column 80, and the next pass brings it back to the end.
  hl::Start();
  z = "short";
  hl::Keys(key::Left);
  hl::Keys("!\r");
  Edit(1, 5, 80, z);
  EXPECT_EQ(z, "short!");

  // Backspace there deletes character 80 when the text has one.
  hl::Start();
  z = std::string(79, 'a') + "Z" + "tail";
  hl::Keys("\b\r");
  Edit(1, 5, 255, z);
  EXPECT_EQ(z, std::string(79, 'a') + "tail");
}

TEST(Edit, ALongFieldRunsOverFourRows) {
  hl::Start();
  std::string z(200, 'q');
  z[85] = 'W';  // row 2, column 6
  // One press here and 84 in the loop make 85, from the first character to index 85.
  hl::Keys(key::Right);
  for (int i = 0; i < 84; ++i) hl::Keys(key::Right);
  hl::Keys(key::Del + "\r");
  Edit(1, 3, 255, z);
  EXPECT_EQ(z.size(), 199u);
  EXPECT_EQ(z.find('W'), std::string::npos);
  EXPECT_EQ(hl::Text(1, 4, 5), "qqqqq");
  // The field is drawn over rows 3..6 (255 cells) and the rest of row 6 is left alone.
  GotoXY(1, 1);
  hl::Start();
  z = std::string(255, 'x');
  hl::Keys(key::End + "\r");
  Edit(1, 3, 255, z);
  EXPECT_EQ(hl::Text(1, 6, 16), std::string(15, 'x') + " ");
  // The text fills the field, so End stops on its last character: 255 less three rows of 80 is
  // column 15.
  EXPECT_EQ(hl::CursorX(), 15);
  EXPECT_EQ(hl::CursorY(), 6);
}

TEST(Edit, AFullTextLosesItsLastCharacterOnInsert) {
  std::string z = EditWith(std::string(255, 'a'), "b", 255);
  EXPECT_EQ(z, "b" + std::string(254, 'a'));
}

TEST(Edit, AFieldNearTheBottomScrollsUpFirst) {
  hl::Start();
  GotoXY(1, 24);
  Write("Currently:");
  std::string z = "abc";
  hl::Keys(key::End + "d\r");
  // A field of 255 needs four rows, so starting at row 25 the screen moves up three: the label
  // goes from row 24 to 21 and the field starts on row 22.
  Edit(1, 25, 255, z);
  EXPECT_EQ(z, "abcd");
  EXPECT_EQ(Trim(hl::Row(21)), "Currently:");
  EXPECT_EQ(hl::Text(1, 22, 4), "abcd");
}

TEST(Edit, StoresEveryKeyInTheSharedKeyVariable) {
  EditWith("x", "y");
  // Enter, code 13, ends the edit and is therefore the last key stored.
  EXPECT_EQ(titscr::ch, 13);
}

}  // namespace
