// Both programs with the window made smaller than 80x25 and large again: in the middle of a
// game, in the list editor and during the sentence stream. The notice stands while the window is
// small, every key typed meanwhile is kept, and the screen comes back whole.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <tuple>

#include "program_folder.h"
#include "pty_session.h"

namespace e2e {
namespace {

constexpr std::string_view kNotice = "Please make the window at least 80x25";

// What an 80x25 screen shows: every cell's glyph, colour and blink, and the cursor.
struct Picture {
  std::vector<std::tuple<char32_t, int, bool>> cells;
  int cursor_x = 0, cursor_y = 0;
};

Picture Take(const EmulatedScreen& e) {
  Picture p;
  for (int y = 1; y <= 25; ++y)
    for (int x = 1; x <= 80; ++x) {
      const char32_t g = e.Glyph(x, y);
      // A blank shows no colour.
      p.cells.emplace_back(g, g == U' ' ? 0 : e.Foreground(x, y), g != U' ' && e.Blink(x, y));
    }
  p.cursor_x = e.CursorX();
  p.cursor_y = e.CursorY();
  return p;
}

// Where two pictures differ, at most a few lines; empty when they agree.
std::string Differences(const Picture& want, const Picture& got) {
  std::string out;
  int shown = 0;
  for (std::size_t i = 0; i < want.cells.size() && shown < 8; ++i) {
    if (want.cells[i] == got.cells[i]) continue;
    const auto& [wg, wf, wb] = want.cells[i];
    const auto& [gg, gf, gb] = got.cells[i];
    out += "(" + std::to_string(i % 80 + 1) + "," + std::to_string(i / 80 + 1) + ") want U+" +
           std::to_string(wg) + " colour " + std::to_string(wf) + (wb ? " blink" : "") +
           ", got U+" + std::to_string(gg) + " colour " + std::to_string(gf) +
           (gb ? " blink" : "") + "\n";
    ++shown;
  }
  if (want.cursor_x != got.cursor_x || want.cursor_y != got.cursor_y)
    out += "cursor want " + std::to_string(want.cursor_x) + "," + std::to_string(want.cursor_y) +
           " got " + std::to_string(got.cursor_x) + "," + std::to_string(got.cursor_y) + "\n";
  return out;
}

// Reads the program's output until it has been quiet for a while.
void Settle(PtySession& s) {
  while (s.Pump(Ms(150)) > 0) {
  }
}

// Makes the window smaller than 80x25 and waits for the notice in place of the screen: the request
// and what is missing.
testing::AssertionResult Shrink(PtySession& s, int cols, int rows) {
  s.Resize(cols, rows);
  return s.WaitUntil(
      [&] {
        int shown = 0;
        for (int y = 1; y <= rows; ++y) shown += !s.screen().Row(y).empty();
        return shown == 2 && s.screen().Row(1) == kNotice &&
               s.screen().Row(2).ends_with(" missing.");
      },
      "the notice alone");
}

// Makes the window 80x25 again and waits until it shows `want` cell for cell.
testing::AssertionResult GrowAndCompare(PtySession& s, const Picture& want) {
  s.Resize(80, 25);
  std::string diff;
  auto r = s.WaitUntil(
      [&] {
        diff = Differences(want, Take(s.screen()));
        return diff.empty();
      },
      "the whole screen back");
  if (!r) r << "\n" << diff;
  return r;
}

class ResizeTest : public InProgramFolder<> {
 protected:
  std::unique_ptr<PtySession> Start(const std::string& program) {
    Launch l;
    l.program = program;
    l.env = {{"TITSCR_SEED", "7"}};
    l.cwd = dir_.string();
    return std::make_unique<PtySession>(l);
  }

  // A sentence generator at its menu, with lists of three subjects and two verbs loaded.
  std::unique_ptr<PtySession> MillWithLists() {
    std::ofstream out(dir_ / "L.BMD", std::ios::binary);
    const std::map<int, std::string> lines = {
        {1, "Ann"}, {2, "Bob"}, {3, "Cy"}, {101, "sings"}, {102, "runs"}};
    for (int n = 1; n <= 550; ++n)
      out << (lines.count(n) ? lines.at(n) : std::string(1, '\0')) << "\r\n";
    out.close();
    auto s = StartAtMenu(E2E_BLATHERMILL_PATH);
    s->Send("10\rL\r");
    EXPECT_TRUE(s->WaitForText("File Loaded:  L.BMD"));
    return s;
  }
};

TEST_F(ResizeTest, TheEditorKeepsItsTextAndTheKeysTypedWhileSmall) {
  // The same keys in two runs, one of them typed partly while the window is too small: both
  // end on the same screen.
  const std::string before = "Tom", during = std::string(" and Ann") + std::string(key::Home) +
                                             "Dr " + std::string(key::End) + "!";
  Picture reference;
  {
    auto s = MillWithLists();
    s->Send("1\r9\r");
    ASSERT_TRUE(s->WaitForText("Currently:"));
    s->Send(before + during);
    ASSERT_TRUE(s->WaitForText("Dr Tom and Ann!"));
    Settle(*s);
    reference = Take(s->screen());
  }
  auto s = MillWithLists();
  s->Send("1\r9\r");
  ASSERT_TRUE(s->WaitForText("Currently:"));
  s->Send(before);
  ASSERT_TRUE(s->WaitForText("Tom"));
  Settle(*s);
  const Picture editing = Take(s->screen());

  ASSERT_TRUE(Shrink(*s, 79, 25));
  ASSERT_TRUE(GrowAndCompare(*s, editing));

  ASSERT_TRUE(Shrink(*s, 60, 12));
  s->Send(during);
  Settle(*s);
  EXPECT_FALSE(s->screen().Contains("Ann")) << "keys are held while the notice stands";
  ASSERT_TRUE(GrowAndCompare(*s, reference));

  s->Send("\r0\r");
  ASSERT_TRUE(s->WaitForText("Your Choice:"));
  s->Send("1\r9\r");
  ASSERT_TRUE(s->WaitForText("Dr Tom and Ann!")) << "the entry was stored whole";
}

TEST_F(ResizeTest, TheSentenceStreamGoesOnAndAKeyTypedWhileSmallStopsIt) {
  auto s = MillWithLists();
  s->Send("7\r100\ry\r");
  ASSERT_TRUE(s->WaitForText("Enter the full filename:"));
  s->Send("copy.txt\r");
  ASSERT_TRUE(s->WaitUntil(
      [&] {
        const std::string last = s->screen().Row(24);
        return last.ends_with(" sings.") || last.ends_with(" runs.");
      },
      "a screen full of sentences"));

  ASSERT_TRUE(Shrink(*s, 80, 24));
  usleep(400 * 1000);  // sentences go on meanwhile
  s->Send("x");
  Settle(*s);
  ASSERT_FALSE(s->screen().Contains("Press a key to return to menu"));
  s->Resize(80, 25);
  // The key was kept: the stream stops without another.
  ASSERT_TRUE(s->WaitForText("Press a key to return to menu"));
  Settle(*s);

  // The rows show the last sentences of the copy, every row painted.
  const std::string copy = Bytes("copy.txt");
  std::vector<std::string> lines;
  for (std::size_t p = 0, e; (e = copy.find("\r\n", p)) != std::string::npos; p = e + 2)
    lines.push_back(copy.substr(p, e - p));
  ASSERT_GE(lines.size(), 24u);
  for (int y = 1; y <= 24; ++y)
    EXPECT_EQ(s->screen().Row(y), lines[lines.size() - 24 + static_cast<std::size_t>(y - 1)])
        << y << "\n"
        << s->Dump();
  EXPECT_EQ(s->screen().Row(25), "Press a key to return to menu");
  s->Send("q");
  ASSERT_TRUE(s->WaitForText("Your Choice:"));
}

// A board of one corridor: the Gobrik starts at its left end with dots to its right.
std::string Board() {
  const std::string block(1, '\xDB');
  std::string rows[25];
  for (auto& r : rows) r = std::string(50, '\xDB');
  rows[1] = block + " " + std::string(30, '.') + "O" + std::string(16, ' ') + block;
  rows[3] = block + std::string(48, ' ') + block;
  std::string out;
  for (auto& r : rows) out += r + "\r\n";
  return out + "2 2\r\n4 20\r\n4 3\r\n4 5\r\n4 7\r\n4 9\r\n";
}

TEST_F(ResizeTest, AGameInTheMiddleOfAMoveComesBackWholeAndTakesTheStepTypedWhileSmall) {
  std::ofstream(dir_ / "board.dat", std::ios::binary) << Board();
  auto s = Start(GOBRIKBOARD_PATH);
  ASSERT_TRUE(s->WaitForText("Gobrik:  the Computerized Board Game"));
  s->Send("k");
  ASSERT_TRUE(s->WaitForText("How many players?"));
  s->Send("2\rAnn\rBob\r");
  for (int roll = 1; roll <= 2; ++roll) {
    ASSERT_TRUE(s->WaitUntil(
        [&] { return s->screen().Row(6 + 3 * roll) == "Press key to stop dice"; }, "a roll"));
    s->Send(" ");
  }
  ASSERT_TRUE(s->WaitForText("Press any key"));
  s->Send(" ");
  ASSERT_TRUE(s->WaitForText("Press key to stop dice"));
  s->Send(" ");
  ASSERT_TRUE(s->WaitForText("Move Guy"));
  Settle(*s);
  const Picture moving = Take(s->screen());
  const char32_t gobrik = s->screen().Glyph(2, 2);
  ASSERT_TRUE(gobrik == U'1' || gobrik == U'2') << s->Dump();

  ASSERT_TRUE(Shrink(*s, 70, 20));
  ASSERT_TRUE(GrowAndCompare(*s, moving));

  ASSERT_TRUE(Shrink(*s, 40, 30));
  s->Send(key::Right);
  Settle(*s);
  s->Resize(80, 25);
  ASSERT_TRUE(s->WaitUntil([&] { return s->screen().Glyph(3, 2) == gobrik; }, "the step"));
  Settle(*s);
  // The step changed its two cells and the panel; every other cell is as it was.
  const Picture after = Take(s->screen());
  for (int y = 1; y <= 25; ++y)
    for (int x = 1; x <= 50; ++x) {
      if (y == 2 && (x == 2 || x == 3)) continue;
      const std::size_t i = static_cast<std::size_t>((y - 1) * 80 + (x - 1));
      EXPECT_EQ(after.cells[i], moving.cells[i]) << x << "," << y << "\n" << s->Dump();
    }
  EXPECT_EQ(s->screen().Glyph(2, 2), U' ');
}

}  // namespace
}  // namespace e2e
