// The board game on the real terminal with computer players: one person and two computers
// seated with "*" names play a few turns at the computers' own pace, then the person quits; the
// computers' pace; and a game of computers that stands still while the window is too small.
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "program_folder.h"
#include "pty_session.h"
#include "support/scratch_folder.h"

namespace e2e {
namespace {

// The text of n cells from (x, y), trailing blanks cut; a glyph outside ASCII shows as "?".
std::string Text(const PtySession& s, int x, int y, int n) {
  std::string out = s.screen().Ascii(x, y, n);
  out.erase(out.find_last_not_of(' ') + 1);
  return out;
}

class ComputerPlayersTest : public InProgramFolder<> {
 protected:
  void SetUp() override {
    InProgramFolder::SetUp();
    if (HasFatalFailure()) return;
    std::filesystem::copy_file(E2E_BOARD_PATH, dir_ / "board.dat");
  }

  // Starts the game seeded, with `args`, and takes it past the title to the count of players.
  std::unique_ptr<PtySession> StartAtPlayers(const std::vector<std::string>& args = {}) {
    Launch l;
    l.program = GOBRIKBOARD_PATH;
    l.args = args;
    l.env = {{"TITSCR_SEED", "7"}};
    l.cwd = dir_.string();
    auto s = std::make_unique<PtySession>(l);
    EXPECT_TRUE(s->WaitForText("Press any key to continue"));
    s->Send(" ");
    EXPECT_TRUE(s->WaitForText("How many players?"));
    return s;
  }

  // From the count of players: seats "Computer 1" and "HAL", both computers, and waits for the
  // board.
  static testing::AssertionResult TwoComputersAtTheBoard(PtySession& s) {
    s.Send("2\r*\r*HAL\r");
    if (auto r = s.WaitForText("Press any key"); !r) return r;
    s.Send(" ");
    return s.WaitForText("NDL ");
  }
};

constexpr Ms kTurn(30000);  // two computer turns with their pauses fit well within this

TEST_F(ComputerPlayersTest, APersonPlaysAgainstTwoComputersAndQuits) {
  auto started = StartAtPlayers();
  ASSERT_FALSE(HasFailure());
  PtySession& s = *started;
  s.Send("3\r");
  ASSERT_TRUE(s.WaitForText("Player 1?  (10 Characters)"));
  s.Send("Ann\r");
  ASSERT_TRUE(s.WaitForText("Player 2?  (10 Characters)"));
  s.Send("*\r");
  ASSERT_TRUE(s.WaitForText("Player 3?  (10 Characters)"));
  s.Send("*HAL 9000 and friends\r");
  // Only the person stops the dice of the roll-off; the computers stop their own.
  ASSERT_TRUE(
      s.WaitUntil([&] { return Text(s, 1, 10, 22) == "Press key to stop dice"; }, "Ann's roll"));
  EXPECT_EQ(Text(s, 1, 9, 10), "Ann");
  s.Send(" ");
  ASSERT_TRUE(s.WaitForText("Gobrik is "));
  EXPECT_EQ(Text(s, 1, 12, 10), "Computer 2");
  EXPECT_EQ(Text(s, 1, 15, 10), "HAL 9000 a");
  ASSERT_TRUE(s.WaitForText("Press any key"));
  s.Send(" ");
  ASSERT_TRUE(s.WaitForText("NDL "));
  EXPECT_EQ(Text(s, 55, 4, 10), "Computer 2");
  EXPECT_EQ(Text(s, 55, 7, 10), "HAL 9000 a");

  const auto who = [&] { return Text(s, 55, 15, 10); };
  const auto moving = [&] { return Text(s, 55, 20, 8) == "Move Guy"; };
  // A computer's move shows every step: the steps left count down on the screen.
  const auto computer_steps = [&]() -> testing::AssertionResult {
    auto r = s.WaitUntil(
        [&] {
          return (who() == "Computer 2" || who() == "HAL 9000 a") && moving() &&
                 Text(s, 70, 20, 2) != "";
        },
        "a computer's move", kTurn);
    if (!r) return r;
    const int first = std::stoi(Text(s, 70, 20, 2));
    if (first == 1) return testing::AssertionSuccess();
    return s.WaitUntil(
        [&] {
          const std::string left = Text(s, 70, 20, 2);
          return !moving() || (!left.empty() && std::stoi(left) < first);
        },
        "the next step of the computer's move");
  };
  // The person's turn: stops the dice, and asks to quit at the first step; false when a seven
  // of a ghost left no move.
  const auto person_asks_to_quit = [&]() -> bool {
    EXPECT_TRUE(s.WaitUntil(
        [&] { return who() == "Ann" && Text(s, 55, 16, 22) == "Press key to stop dice"; },
        "Ann's turn", kTurn));
    s.Send(" ");
    EXPECT_TRUE(s.WaitUntil([&] { return moving() || who() != "Ann"; }, "Ann's move"));
    if (!moving()) return false;
    s.Send("q");
    EXPECT_TRUE(s.WaitForText("Does everyone want to quit?"));
    return true;
  };

  ASSERT_TRUE(computer_steps());
  while (!person_asks_to_quit()) ASSERT_FALSE(HasFailure());
  s.Send("n\r");
  ASSERT_TRUE(computer_steps());
  while (!person_asks_to_quit()) ASSERT_FALSE(HasFailure());
  s.Send("y\r");
  ASSERT_TRUE(s.WaitForText("I hope you enjoyed the game, play again!"));
  EXPECT_EQ(Text(s, 1, 7, 15), "            Ann");
  EXPECT_EQ(Text(s, 1, 8, 15), "     Computer 2");
  EXPECT_EQ(Text(s, 1, 9, 15), "     HAL 9000 a");
  s.Send(" ");
  const auto end = s.WaitExit(Ms(3000));
  ASSERT_TRUE(end) << s.Dump();
  EXPECT_TRUE(end->exited) << Describe(*end);
  EXPECT_EQ(end->code, 0);
  EXPECT_TRUE(SameModes(s.Modes(), s.InitialModes()));
}

// Two computers on the real terminal at each pace: marked on the panel, and their dice spin as
// long as the pace says (the fast one well under the normal one's 0.7 s).
TEST_F(ComputerPlayersTest, TheFastPaceSpinsTheComputersDiceForAQuarterOfASecond) {
  for (const char* pace : {"normal", "fast"}) {
    auto started = StartAtPlayers({"--pace", pace, "--strength", "1"});
    ASSERT_FALSE(HasFailure());
    PtySession& s = *started;
    ASSERT_TRUE(TwoComputersAtTheBoard(s));
    EXPECT_EQ(Text(s, 55, 1, 11), "Computer 1*");
    EXPECT_EQ(Text(s, 55, 4, 11), "HAL       *");
    // A turn from its dice prompt to the roll: the spin, as the pace sets it.
    ASSERT_TRUE(s.WaitUntil([&] { return Text(s, 55, 18, 10).empty(); }, "a turn's start", kTurn));
    ASSERT_TRUE(s.WaitUntil([&] { return Text(s, 55, 16, 22) == "Press key to stop dice"; },
                            "the dice", kTurn));
    const auto spin = std::chrono::steady_clock::now();
    ASSERT_TRUE(s.WaitUntil([&] { return Text(s, 55, 18, 10) == "You rolled"; }, "the roll"));
    const auto ms = std::chrono::duration_cast<Ms>(std::chrono::steady_clock::now() - spin);
    if (std::string(pace) == "fast") {
      EXPECT_LT(ms.count(), 600) << pace;
    } else {
      EXPECT_GE(ms.count(), 650) << pace;
    }
    s.Signal(SIGTERM);
    ASSERT_TRUE(s.WaitExit(Ms(3000)));
  }
}

// The turns a journal holds: its lines that begin with a turn's number.
int TurnsKept(const std::string& journal) {
  std::istringstream lines(support::ReadBytes(journal));
  int turns = 0;
  for (std::string line; std::getline(lines, line);)
    turns += !line.empty() && std::isdigit(line[0]);
  return turns;
}

// A game of two computers in a window made too small in the middle of a move: while the notice
// stands, no turn ends and the move takes at most the step under way; grown again, the board
// shows the same move and play goes on.
TEST_F(ComputerPlayersTest, AComputersTurnWaitsWhileTheWindowIsTooSmall) {
  auto started = StartAtPlayers();
  ASSERT_FALSE(HasFailure());
  PtySession& s = *started;
  ASSERT_TRUE(TwoComputersAtTheBoard(s));
  const auto who = [&] { return Text(s, 55, 15, 10); };
  const auto left = [&] {
    const std::string n = Text(s, 70, 20, 2);
    return Text(s, 55, 20, 8) == "Move Guy" && !n.empty() ? std::stoi(n) : 0;
  };
  // A move with steps enough left that it cannot end in the step under way.
  ASSERT_TRUE(s.WaitUntil([&] { return left() >= 4; }, "a computer's move", kTurn));
  const std::string mover = who();
  const int steps_left = left();
  const std::string journal = (dir_ / ".state/titscr/gobrikboard-0001.journal").string();
  const int turns = TurnsKept(journal);
  s.Resize(70, 20);
  ASSERT_TRUE(s.WaitForText("Please make the window at least 80x25"));
  // Three seconds: at the normal pace some twenty steps, had the game gone on.
  const auto until = std::chrono::steady_clock::now() + Ms(3000);
  while (std::chrono::steady_clock::now() < until) s.Pump(Ms(100));
  EXPECT_EQ(TurnsKept(journal), turns);
  s.Resize(80, 25);
  ASSERT_TRUE(s.WaitUntil([&] { return who() == mover && left() > 0; }, "the move shown again"));
  EXPECT_GE(left(), steps_left - 2) << "steps taken unseen";
  ASSERT_TRUE(s.WaitUntil([&] { return who() != mover || left() < steps_left - 2; },
                          "the move going on", kTurn));
  ASSERT_TRUE(s.WaitUntil([&] { return TurnsKept(journal) > turns; }, "the turn's end", kTurn));
  s.Signal(SIGTERM);
  ASSERT_TRUE(s.WaitExit(Ms(3000)));
}

}  // namespace
}  // namespace e2e
