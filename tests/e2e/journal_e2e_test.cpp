// A game is never lost, on the real terminal: a game of a person and two computers hung up and
// resumed in a new terminal, its replay ending on the same final screen; and a game of two
// people played from two tmux clients of one session, each screen the game's model after every
// turn, a client leaving and another joining, a read-only watcher who cannot type; and shared play
// between real accounts as the README sets it up.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "game.h"
#include "headless.h"
#include "journal.h"
#include "program_folder.h"
#include "pty_session.h"
#include "resume.h"
#include "roll_off.h"
#include "screen.h"
#include "screen_vs_model.h"
#include "support/scratch_folder.h"
#include "tape.h"

namespace e2e {
namespace {

// The journal `bytes` hold; a failure of the test when they hold none.
gobrik::Journal Understood(const std::string& bytes) {
  const titscr::Result<gobrik::Journal> j = gobrik::ParseJournal(bytes);
  if (j) return *j;
  ADD_FAILURE() << "the journal is not understood: " << j.why();
  return {};
}

constexpr Ms kTurn(30000);  // a computer's turn with its pauses fits well within this

// The text of n cells from (x, y), trailing blanks cut; a glyph outside ASCII shows as "?".
std::string Text(const PtySession& s, int x, int y, int n) {
  std::string out = s.screen().Ascii(x, y, n);
  out.erase(out.find_last_not_of(' ') + 1);
  return out;
}

// Every cell of the screen, row by row: its glyph, colours and blink, for comparing screens; a
// blank's colour shows nothing, so it is left out.
std::vector<std::string> Picture(const PtySession& s) {
  std::vector<std::string> out;
  const EmulatedScreen& e = s.screen();
  for (int y = 1; y <= 25; ++y) {
    for (int x = 1; x <= 80; ++x) {
      std::string cell;
      AppendUtf8(cell, e.Glyph(x, y));
      const std::string fg = cell == " " ? "" : std::to_string(e.Foreground(x, y));
      out.push_back(cell + " " + fg + "/" + std::to_string(e.Background(x, y)) +
                    (e.Blink(x, y) ? " blink" : ""));
    }
  }
  return out;
}

// Whether two pictures agree; else the cells where they differ first.
testing::AssertionResult Same(const std::vector<std::string>& got,
                              const std::vector<std::string>& want) {
  if (got == want) return testing::AssertionSuccess();
  auto r = testing::AssertionFailure();
  int shown = 0;
  for (std::size_t i = 0; i < got.size() && i < want.size() && shown < 12; ++i) {
    if (got[i] == want[i]) continue;
    r << "(" << i % 80 + 1 << ", " << i / 80 + 1 << "): " << got[i] << " where it was " << want[i]
      << "\n";
    ++shown;
  }
  return r;
}

// Whose turn the panel names, and whether that player's dice wait for a key.
std::string Who(const PtySession& s) {
  return Text(s, 55, 15, 10);
}
bool DiceWait(const PtySession& s) {
  return Text(s, 55, 16, 22) == "Press key to stop dice";
}
bool Moving(const PtySession& s) {
  return Text(s, 55, 20, 8) == "Move Guy";
}

// The journals the games in `dir` left in their state folder.
std::vector<std::string> Journals(const std::filesystem::path& dir) {
  std::vector<std::string> out;
  const auto folder = dir / ".state/titscr";
  if (!std::filesystem::exists(folder)) return out;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    if (e.path().extension() == ".journal") out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

class JournalTest : public InProgramFolder<> {
 protected:
  void SetUp() override {
    InProgramFolder::SetUp();
    if (HasFatalFailure()) return;
    std::filesystem::copy_file(E2E_BOARD_PATH, dir_ / "board.dat");
  }

  std::unique_ptr<PtySession> Start(const std::vector<std::string>& args) {
    Launch l;
    l.program = GOBRIKBOARD_PATH;
    l.args = args;
    l.env = {{"TITSCR_SEED", "7"}};
    l.cwd = dir_.string();
    return std::make_unique<PtySession>(l);
  }

  // The person's turn from its dice: asks to quit at the first step and answers `answer`;
  // false when a seven of a ghost left no move to ask in.
  static bool AskToQuit(PtySession& s, std::string_view answer) {
    s.Send(" ");
    EXPECT_TRUE(s.WaitUntil([&] { return Moving(s) || Who(s) != "Ann"; }, "Ann's move"));
    if (!Moving(s)) return false;
    s.Send("q");
    EXPECT_TRUE(s.WaitForText("Does everyone want to quit?"));
    s.Send(answer);
    return true;
  }
  static testing::AssertionResult AnnsDice(PtySession& s) {
    return s.WaitUntil([&] { return Who(s) == "Ann" && DiceWait(s); }, "Ann's dice", kTurn);
  }
};

TEST_F(JournalTest, AHungUpGameResumesInANewTerminalAndItsReplayEndsOnTheSameFinalScreen) {
  std::vector<std::string> before;
  {
    auto s = Start({});
    ASSERT_TRUE(s->WaitForText("Press any key to continue"));
    s->Send(" ");
    ASSERT_TRUE(s->WaitForText("How many players?"));
    s->Send("3\r");
    ASSERT_TRUE(s->WaitForText("Player 1?"));
    s->Send("Ann\r");
    ASSERT_TRUE(s->WaitForText("Player 2?"));
    s->Send("*\r");
    ASSERT_TRUE(s->WaitForText("Player 3?"));
    s->Send("*HAL\r");
    ASSERT_TRUE(s->WaitUntil([&] { return Text(*s, 1, 10, 22) == "Press key to stop dice"; },
                             "Ann's roll"));
    s->Send(" ");
    ASSERT_TRUE(s->WaitForText("Press any key"));
    s->Send(" ");
    // Two of Ann's turns with a quit asked for and declined, the computers' turns between.
    for (int asked = 0; asked < 2;) {
      ASSERT_TRUE(AnnsDice(*s));
      asked += AskToQuit(*s, "n\r");
    }
    ASSERT_TRUE(AnnsDice(*s));
    before = Picture(*s);
    s->Hangup();
    const auto end = s->WaitExit();
    ASSERT_TRUE(end);
    EXPECT_TRUE(end->exited && end->code == 129) << Describe(*end);
  }
  const std::vector<std::string> journals = Journals(dir_);
  ASSERT_EQ(journals.size(), 1u);
  const std::string journal = journals[0];
  const titscr::Result<gobrik::Journal> read = gobrik::ParseJournal(support::ReadBytes(journal));
  ASSERT_TRUE(read) << read.why();
  const gobrik::Journal& kept = *read;
  EXPECT_FALSE(kept.finished);

  std::vector<std::string> final_screen;
  {
    auto s = Start({"--resume"});
    ASSERT_TRUE(AnnsDice(*s));
    EXPECT_TRUE(Same(Picture(*s), before)) << s->Dump();
    while (!AskToQuit(*s, "y\r")) ASSERT_TRUE(AnnsDice(*s));
    ASSERT_TRUE(s->WaitForText("I hope you enjoyed the game, play again!"));
    EXPECT_EQ(Text(*s, 1, 7, 15), "            Ann");
    final_screen = Picture(*s);
    s->Send(" ");
    const auto end = s->WaitExit();
    ASSERT_TRUE(end);
    EXPECT_TRUE(end->exited && end->code == 0) << Describe(*end);
    EXPECT_TRUE(GaveTheTerminalBack(*s));
  }
  const gobrik::Journal done = Understood(support::ReadBytes(journal));
  EXPECT_TRUE(done.finished);
  EXPECT_GT(done.turns.size(), kept.turns.size());

  {
    auto s = Start({"--replay", journal, "--speed", "40"});
    ASSERT_TRUE(s->WaitForText("I hope you enjoyed the game, play again!", Ms(60000)));
    EXPECT_TRUE(Same(Picture(*s), final_screen)) << s->Dump();
    s->Send(" ");
    const auto end = s->WaitExit();
    ASSERT_TRUE(end);
    EXPECT_TRUE(end->exited && end->code == 0) << Describe(*end);
  }
  // Escape ends a replay at once; a replay writes nothing.
  {
    auto s = Start({"--replay", journal});
    ASSERT_TRUE(s->WaitForText("NDL "));
    s->Send("\x1b");
    const auto end = s->WaitExit();
    ASSERT_TRUE(end);
    EXPECT_TRUE(end->exited && end->code == 0) << Describe(*end);
  }
  EXPECT_EQ(Journals(dir_).size(), 1u);
  EXPECT_EQ(Understood(support::ReadBytes(journal)).turns, done.turns);
}

// The game's own screen model as a turn begins, rebuilt from its journal by the game's code:
// the whole turns played again unseen, then the next turn up to its wait for the dice.
std::optional<ModelDump> ModelAtNextTurn(const std::string& journal) {
  namespace hl = titscr::headless;
  hl::Start();
  hl::SetIdleLimit(0);
  gobrik::State g;
  gobrik::Tape given, none;
  bool over = false;
  if (!gobrik::Rebuild(journal, g, given, over) || over) return std::nullopt;
  g.tape = &none;
  try {
    gobrik::Turn(g);
  } catch (const titscr::Halted&) {
    // the wait for the dice: nobody types here
  }
  ModelDump d;
  d.cursor_x = hl::CursorX();
  d.cursor_y = hl::CursorY();
  for (int y = 1; y <= d.rows; ++y)
    for (int x = 1; x <= d.cols; ++x) d.cells.push_back({hl::At(x, y).ch, hl::At(x, y).attr});
  return d;
}

// A tmux server of the test's own on a socket in its folder, read no user's configuration from,
// with the game in its one session; killed at the end.
class TmuxTest : public JournalTest {
 protected:
  void TearDown() override {
    Tmux("kill-server");
    JournalTest::TearDown();
  }
  std::string Socket() const { return (dir_ / "tmux.sock").string(); }
  int Tmux(const std::string& command) const {
    return std::system(
        ("tmux -S '" + Socket() + "' -f /dev/null " + command + " 2>/dev/null").c_str());
  }
  // A client attached to the game's session in a pseudo-terminal of its own.
  std::unique_ptr<PtySession> Client(bool read_only = false) {
    Launch l;
    l.program = "/usr/bin/tmux";
    l.args = {"-S", Socket(), "attach", "-t", "game"};
    if (read_only) l.args.push_back("-r");
    l.cwd = dir_.string();
    return std::make_unique<PtySession>(l);
  }
};

TEST_F(TmuxTest, TwoClientsPlayInTurnAndEachSeesTheGamesModel) {
  const std::string game = "env XDG_STATE_HOME='" + (dir_ / ".state").string() +
                           "' TITSCR_SEED=3 '" + GOBRIKBOARD_PATH + "'";
  ASSERT_EQ(Tmux("start-server \\; set -g default-terminal tmux-256color \\; set -g status off "
                 "\\; new-session -d -s game -x 80 -y 25 -c '" +
                 dir_.string() + "' \"" + game + "\""),
            0);
  auto a = Client(), b = Client();
  ASSERT_TRUE(a->WaitForText("Press any key to continue"));
  ASSERT_TRUE(b->WaitForText("Press any key to continue"));
  a->Send(" ");
  ASSERT_TRUE(b->WaitForText("How many players?"));
  b->Send("2\r");
  ASSERT_TRUE(a->WaitForText("Player 1?"));
  a->Send("Ann\r");
  ASSERT_TRUE(b->WaitForText("Player 2?"));
  b->Send("Bob\r");
  ASSERT_TRUE(
      a->WaitUntil([&] { return Text(*a, 1, 9, 22) == "Press key to stop dice"; }, "Ann's roll"));
  a->Send(" ");
  ASSERT_TRUE(
      b->WaitUntil([&] { return Text(*b, 1, 12, 22) == "Press key to stop dice"; }, "Bob's roll"));
  b->Send(" ");
  ASSERT_TRUE(a->WaitForText("Press any key"));
  a->Send(" ");

  std::vector<PtySession*> clients = {a.get(), b.get()};
  std::string journal;
  // Both screens show the game's model at the dice of the next turn.
  const auto shows_model = [&](PtySession& s) -> testing::AssertionResult {
    if (journal.empty()) {
      EXPECT_TRUE(s.WaitUntil([&] { return !Journals(dir_).empty(); }, "the journal"));
      journal = Journals(dir_)[0];
    }
    EXPECT_TRUE(s.WaitUntil([&] { return DiceWait(s); }, "a turn's dice"));
    const auto model = ModelAtNextTurn(journal);
    if (!model) return testing::AssertionFailure() << "no model from " << journal;
    std::vector<std::string> diff;
    auto r = s.WaitUntil(
        [&] {
          diff = Differences(s.screen(), *model);
          return diff.empty();
        },
        "the screen to show the model");
    for (const auto& d : diff) r << "\n  " << d;
    return r;
  };
  // The mover's client plays: the dice, a step right, a quit asked for and declined.
  const auto play_turn = [&](PtySession& s) {
    const std::string who = Who(s);
    s.Send(" ");
    ASSERT_TRUE(s.WaitUntil([&] { return Moving(s) || Who(s) != who; }, "the move"));
    if (!Moving(s)) return;
    s.Send(key::Right);
    s.Send("q");
    ASSERT_TRUE(s.WaitForText("Does everyone want to quit?"));
    s.Send("n\r");
    ASSERT_TRUE(s.WaitUntil([&] { return DiceWait(s) && Who(s) != who; }, "the next turn"));
  };
  const auto turn = [&] {
    for (PtySession* c : clients) ASSERT_TRUE(shows_model(*c));
    PtySession& mover = Who(*clients[0]) == "Ann" ? *clients[0] : *clients[1];
    play_turn(mover);
  };
  for (int t = 0; t < 3; ++t) ASSERT_NO_FATAL_FAILURE(turn());

  // The first client leaves; one that joins now sees the whole screen at once.
  a.reset();
  auto c = Client();
  clients = {c.get(), b.get()};
  ASSERT_TRUE(shows_model(*c));
  for (int t = 0; t < 2; ++t) ASSERT_NO_FATAL_FAILURE(turn());

  // A watcher attached read-only sees the game and cannot type: its keys change nothing.
  auto w = Client(true);
  for (PtySession* s : {w.get(), c.get(), b.get()}) ASSERT_TRUE(shows_model(*s));
  const std::vector<std::string> seen = Picture(*c);
  const auto kept = support::ReadBytes(journal);
  w->Send(" q");
  std::this_thread::sleep_for(Ms(1500));
  c->Pump();
  EXPECT_TRUE(Same(Picture(*c), seen));
  EXPECT_EQ(support::ReadBytes(journal), kept);

  PtySession& mover = Who(*c) == "Ann" ? *c : *b;
  mover.Send(" ");
  ASSERT_TRUE(mover.WaitUntil([&] { return Moving(mover) || !DiceWait(mover); }, "the move"));
  while (!Moving(mover)) {
    PtySession& next = Who(*c) == "Ann" ? *c : *b;
    ASSERT_TRUE(next.WaitUntil([&] { return DiceWait(next); }, "the dice"));
    next.Send(" ");
    ASSERT_TRUE(next.WaitUntil([&] { return Moving(next) || !DiceWait(next); }, "the move"));
    if (Moving(next)) break;
  }
  PtySession& quitter = Moving(*c) ? *c : *b;
  quitter.Send("q");
  ASSERT_TRUE(quitter.WaitForText("Does everyone want to quit?"));
  quitter.Send("y\r");
  ASSERT_TRUE(w->WaitForText("I hope you enjoyed the game, play again!"));
  quitter.Send(" ");
  for (PtySession* s : {c.get(), b.get(), w.get()}) {
    const auto end = s->WaitExit();
    ASSERT_TRUE(end) << s->Dump();
  }
  EXPECT_TRUE(Understood(support::ReadBytes(journal)).finished);
}

// Shared play as the README says to set it up on tmux 3.3, with real accounts: a host who runs
// the game, a player and a watcher in the players' group, and an outsider. Made here as root
// (the test is skipped elsewhere) and removed afterwards.
class SharedPlayTest : public JournalTest {
 protected:
  void SetUp() override {
    JournalTest::SetUp();
    if (HasFatalFailure()) return;
    if (geteuid() != 0 || std::system("command -v useradd runuser >/dev/null") != 0)
      GTEST_SKIP() << "needs root, useradd and runuser to make the players' accounts";
    const std::string n = std::to_string(getpid() % 100000);
    group_ = "gbkg" + n;
    host_ = "gbkh" + n, player_ = "gbkp" + n, watcher_ = "gbkw" + n, outsider_ = "gbko" + n;
    // Every account reaches the scratch folder; only the group reaches the game's folder.
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all |
                                           std::filesystem::perms::group_exec |
                                           std::filesystem::perms::others_exec);
    ASSERT_EQ(Root("groupadd " + group_), 0);
    made_group_ = true;
    for (const std::string* u : {&host_, &player_, &watcher_, &outsider_}) {
      const std::string groups = u == &outsider_ ? "" : " -G " + group_;
      ASSERT_EQ(Root("useradd -M -d '" + (dir_ / *u).string() + "' -s /bin/sh" + groups + " " + *u),
                0);
      made_.push_back(*u);
    }
    // The root step of the recipe: the folder the players' group shares.
    ASSERT_EQ(Root("mkdir -p '" + Shared() + "' && chgrp " + group_ + " '" + Shared() +
                   "' && chmod 2770 '" + Shared() + "' && mkdir '" + (dir_ / ".state").string() +
                   "' && chown " + host_ + " '" + (dir_ / ".state").string() + "'"),
              0);
  }
  void TearDown() override {
    if (!host_.empty()) As(host_, "tmux -S '" + Socket() + "' kill-server 2>/dev/null");
    for (const std::string& u : made_) EXPECT_EQ(Root("userdel " + u), 0) << u;
    if (made_group_) {
      EXPECT_EQ(Root("groupdel " + group_), 0);
    }
    JournalTest::TearDown();
  }

  static int Root(const std::string& command) {
    return std::system((command + " >/dev/null").c_str());
  }
  // Runs `command` through /bin/sh as `user`; its exit status.
  static int As(const std::string& user, const std::string& command) {
    std::string quoted;
    for (const char c : command) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    const int status = std::system(("runuser -u " + user + " -- sh -c '" + quoted + "'").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Shared() const { return (dir_ / "srv/gobrik").string(); }
  std::string Socket() const { return Shared() + "/socket"; }
  // `user`'s tmux client attached to the game in a pseudo-terminal of its own, in UTF-8.
  std::unique_ptr<PtySession> Client(const std::string& user) {
    Launch l;
    l.program = "/usr/sbin/runuser";
    l.args = {"-u", user, "--", "tmux", "-u", "-S", Socket(), "attach", "-t", "game"};
    l.cwd = dir_.string();
    return std::make_unique<PtySession>(l);
  }

  std::string group_, host_, player_, watcher_, outsider_;
  std::vector<std::string> made_;
  bool made_group_ = false;
};

TEST_F(SharedPlayTest, APlayerPlaysAWatcherCannotTypeAndAnOutsiderIsRefused) {
  // The host's steps, in a terminal of its own: the game started detached at 80x25, the socket
  // given to the group, tmux's status line off, a player let in to type and a watcher to look.
  const std::string tmux = "tmux -f /dev/null -S '" + Socket() + "' ";
  const std::string game = "env XDG_STATE_HOME='" + (dir_ / ".state").string() +
                           "' TITSCR_SEED=3 '" + GOBRIKBOARD_PATH + "'";
  ASSERT_EQ(As(host_, "cd '" + dir_.string() + "' && " + tmux + "new -d -s game -x 80 -y 25 \"" +
                          game + "\" && chgrp " + group_ + " '" + Socket() + "' && chmod 660 '" +
                          Socket() + "' && " + tmux + "set -g status off"),
            0);
  // What a client says that cannot attach (tmux 3.3a ends with 0 even then), caught by root
  // outside that user's own shell.
  const auto refusal = [&](const std::string& user) {
    const std::string said = (dir_ / "refused.txt").string();
    (void)std::system(("runuser -u " + user + " -- tmux -S '" + Socket() + "' attach -t game " +
                       "</dev/null >'" + said + "' 2>&1")
                          .c_str());
    return support::ReadBytes(said);
  };
  // A player in the group, not let in yet, is refused by tmux itself.
  EXPECT_NE(refusal(player_).find("access not allowed"), std::string::npos) << refusal(player_);
  ASSERT_EQ(As(host_, tmux + "server-access -a " + player_ + " && " + tmux +
                          "server-access -a -r " + watcher_),
            0);

  // The outsider cannot reach the socket at all.
  EXPECT_NE(refusal(outsider_).find("Permission denied"), std::string::npos) << refusal(outsider_);

  // The player starts the game and plays a turn of Ann's and Bob's.
  auto p = Client(player_);
  ASSERT_TRUE(p->WaitForText("Press any key to continue"));
  auto w = Client(watcher_);
  ASSERT_TRUE(w->WaitForText("Press any key to continue"));
  // The watcher attached without -r: still its keys change nothing.
  w->Send(" 2\r");
  std::this_thread::sleep_for(Ms(1500));
  p->Pump();
  EXPECT_TRUE(Text(*p, 50, 23, 25) == "Press any key to continue") << p->Dump();
  p->Send(" ");
  ASSERT_TRUE(p->WaitForText("How many players?"));
  p->Send("2\r");
  ASSERT_TRUE(p->WaitForText("Player 1?"));
  p->Send("Ann\r");
  ASSERT_TRUE(p->WaitForText("Player 2?"));
  p->Send("Bob\r");
  ASSERT_NE(RollOffOfAnnAndBob(*p), 0) << p->Dump();
  ASSERT_TRUE(p->WaitUntil([&] { return DiceWait(*p); }, "the first turn's dice"));
  ASSERT_TRUE(w->WaitUntil([&] { return DiceWait(*w); }, "the watcher sees the dice"));
  const std::string who = Who(*p);
  const std::vector<std::string> before = Picture(*p);
  w->Send(" ");
  std::this_thread::sleep_for(Ms(1500));
  p->Pump();
  EXPECT_TRUE(Same(Picture(*p), before)) << "the watcher's key stopped the dice";
  p->Send(" ");
  ASSERT_TRUE(p->WaitUntil([&] { return Moving(*p) || Who(*p) != who; }, "the move"));
  if (Moving(*p)) {
    p->Send(std::string(12, '6'));
    ASSERT_TRUE(p->WaitUntil([&] { return DiceWait(*p) && Who(*p) != who; }, "the next turn"));
  }
  // The turn reached the host's journal, and the watcher saw it.
  ASSERT_EQ(Journals(dir_).size(), 1u);
  EXPECT_TRUE(
      p->WaitUntil([&] { return !Understood(support::ReadBytes(Journals(dir_)[0])).turns.empty(); },
                   "the turn in the journal"));
  EXPECT_TRUE(w->WaitUntil([&] { return Who(*w) != who && DiceWait(*w); }, "the watcher's view"));
}

}  // namespace
}  // namespace e2e
