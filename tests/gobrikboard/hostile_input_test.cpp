// Hostile keys at the game's questions and in a move: words and numbers past 16 and 32 bits for
// the count of players, long and odd names, and every key that is no direction before a move.
#include "fixture.h"
#include "game.h"
#include "move.h"
#include "support/text.h"

namespace gobrik::testing {
namespace {

class HostileSetup : public ::testing::Test {
 protected:
  void SetUp() override {
    hl::Start();
    folder.Write("board.dat", OneRowBoardText());
  }
  ScratchFolder folder;
};

// Every control key that line input ignores (all but Backspace, Enter and Escape).
std::string IgnoredControls() {
  std::string s;
  for (int c = 1; c < 32; ++c)
    if (c != 8 && c != 13 && c != 27) s.push_back(static_cast<char>(c));
  return s;
}

using support::Count;

TEST_F(HostileSetup, TheCountOfPlayersIsAskedAgainUntilItIsTwoToFour) {
  const std::string replies[] = {"two",
                                 "2.5",
                                 "0x2",
                                 "32770",
                                 "65538",
                                 "4294967298",
                                 "-65534",
                                 std::string(200, '2'),
                                 "\x1b[2J"
                                 "3",
                                 "\xfd",
                                 "1",
                                 "5"};
  for (const auto& r : replies) {
    SetUp();
    hl::Keys(r + "\r");
    State g;
    EXPECT_THROW(gobrik::Setup(g), titscr::Halted) << r;  // input ends at the question
    EXPECT_EQ(Count(hl::Dump(), "Try 2 to 4 please!\nHow many players?"), 1) << r << "\n"
                                                                             << hl::Dump();
    EXPECT_EQ(g.np, 0) << r;
  }
}

TEST_F(HostileSetup, NamesAreCutToTenAndControlKeysIgnored) {
  struct Case {
    std::string typed;
    std::string name;
  } cases[] = {
      {std::string(200, 'w'), std::string(10, 'w')},
      {IgnoredControls(), "Player 1"},
      {IgnoredControls() + "Ann" + hl::key::Up + hl::key::Del, "Ann"},
      {"Bo\x1b[31mb", "[31mb"},  // Escape clears what was typed before it
      {"\x80\xa4\xe1\xfe", "\x80\xa4\xe1\xfe"},
  };
  for (const auto& c : cases) {
    SetUp();
    TotalsWillShow({4, 10});
    hl::Keys("2\r" + c.typed + "\rBob\r  ");
    hl::KeysAfter(1000, " ");
    State g;
    gobrik::Setup(g);
    EXPECT_EQ(g.p[1], c.name);
    EXPECT_EQ(g.p[2], "Bob");
  }
}

TEST(HostileMove, EveryKeyThatIsNoDirectionIsIgnoredBeforeTheFirstStep) {
  hl::Start();
  State g = Open(2);
  Place(g, 1, 10, 10);
  g.r = 1;
  g.r2 = 1;
  std::string noise;
  for (int c = 1; c < 256; ++c)
    if (std::string_view("2468Qq").find(static_cast<char>(c)) == std::string_view::npos)
      noise.push_back(static_cast<char>(c));
  for (char scan : {titscr::scan::Home, titscr::scan::PgUp, titscr::scan::End, titscr::scan::PgDn,
                    titscr::scan::Ins, titscr::scan::Del, titscr::scan::F1, titscr::scan::F10})
    noise += std::string{'\0', scan};
  hl::Keys(noise + "66");
  MoveGuy(g);
  EXPECT_EQ(g.gh[1], At(10, 12));
  EXPECT_EQ(hl::KeysLeft(), 0u);
  EXPECT_FALSE(g.yeast);
}

}  // namespace
}  // namespace gobrik::testing
