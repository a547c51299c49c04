// The journal of a game: its lines read back as written, everything else refused; games of
// computers kept, hung up at a random step and taken up again, ending as the game played through
// does; the refusals of a journal that cannot be taken up; a journal that cannot be written.
#include "journal.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "fixture.h"
#include "game.h"
#include "players.h"
#include "resume.h"
#include "scores.h"
#include "small_board.h"
#include "strategy.h"
#include "takes.h"
#include "tape.h"

namespace gobrik::testing {
namespace {

JournalHeader SomeHeader() {
  JournalHeader h;
  h.program = "1.1";
  h.seed = 18446744073709551615ULL;
  h.board = "/home/a b/%board-1.dat";
  h.board_size = 1340;
  h.board_digest = 0x0123456789abcdefULL;
  h.np = 3;
  h.names[1] = "Ann";
  h.names[2] = "HAL 9000 a";
  h.names[3] = std::string("\x82t\xE9-%", 5);
  h.cpu[2] = true;
  h.strength = 1;
  h.spin_ms = 250;
  h.step_ms = 50;
  return h;
}

// Every byte value, so that no key is lost or changed on its way through a line.
std::string AllBytes() {
  std::string out;
  for (int b = 0; b < 256; ++b) out.push_back(static_cast<char>(b));
  return out;
}

TEST(JournalFormat, ReadsBackWhatWasWritten) {
  const std::vector<std::string> turns = {"6666", "", AllBytes(), "W%-\r y"};
  std::string text = FormatHeader(SomeHeader());
  for (std::size_t n = 0; n < turns.size(); ++n)
    text += FormatTurn(static_cast<int>(n + 1), turns[n]);
  const titscr::Result<Journal> unfinished = ParseJournal(text);
  ASSERT_TRUE(unfinished) << unfinished.why();
  EXPECT_FALSE(unfinished->finished);
  text += FormatFinished(4);
  const titscr::Result<Journal> read = ParseJournal(text);
  ASSERT_TRUE(read) << read.why();
  const Journal& j = *read;
  EXPECT_TRUE(j.finished);
  EXPECT_EQ(j.turns, turns);
  EXPECT_EQ(j.sound_bytes, text.size());
  const JournalHeader want = SomeHeader(), &got = j.header;
  EXPECT_EQ(got.program, want.program);
  EXPECT_EQ(got.seed, want.seed);
  EXPECT_EQ(got.board, want.board);
  EXPECT_EQ(got.board_size, want.board_size);
  EXPECT_EQ(got.board_digest, want.board_digest);
  EXPECT_EQ(got.np, 3);
  for (int i = 1; i <= kPlayers; ++i) {
    EXPECT_EQ(got.names[i], want.names[i]) << i;
    EXPECT_EQ(got.cpu[i], want.cpu[i]) << i;
  }
  EXPECT_EQ(got.strength, 1);
  EXPECT_EQ(got.spin_ms, 250);
  EXPECT_EQ(got.step_ms, 50);
  // The lines are plain text: nothing outside printable ASCII but their line ends.
  for (const char c : text) EXPECT_TRUE((c >= ' ' && c < 127) || c == '\n') << int(c);
}

// A journal of the first format has no computers' line: its games were played by the strongest
// computers at the normal pace, and go on so.
TEST(JournalFormat, AFirstVersionJournalIsReadAtTheStrengthAndPaceItWasPlayedAt) {
  JournalHeader first = SomeHeader();
  first.version = 1;
  const std::string text = FormatHeader(first) + FormatTurn(1, "2486");
  ASSERT_EQ(text.find("computers"), std::string::npos);
  const titscr::Result<Journal> read = ParseJournal(text);
  ASSERT_TRUE(read) << read.why();
  const Journal& j = *read;
  EXPECT_EQ(j.header.version, 1);
  EXPECT_EQ(j.header.strength, kStrongest);
  EXPECT_EQ(j.header.spin_ms, Seats{}.spin_ms);
  EXPECT_EQ(j.header.step_ms, Seats{}.step_ms);
  EXPECT_EQ(j.turns, std::vector<std::string>{"2486"});
}

TEST(JournalFormat, AnUnfinishedLastLineIsTheTurnInProgressAndIsLeftOut) {
  const std::string sound = FormatHeader(SomeHeader()) + FormatTurn(1, "2486");
  const std::string next = FormatTurn(2, "8888");
  for (std::size_t cut = 1; cut < next.size(); ++cut) {
    const titscr::Result<Journal> read = ParseJournal(sound + next.substr(0, cut));
    ASSERT_TRUE(read) << cut << ": " << read.why();
    const Journal& j = *read;
    EXPECT_EQ(j.turns, std::vector<std::string>{"2486"}) << cut;
    EXPECT_EQ(j.sound_bytes, sound.size()) << cut;
  }
  // A cut in the header leaves no game to go on with.
  const std::string header = FormatHeader(SomeHeader());
  EXPECT_FALSE(ParseJournal(header.substr(0, header.size() - 3)));
}

TEST(JournalFormat, RefusesWhatItDoesNotUnderstand) {
  const std::string header = FormatHeader(SomeHeader());
  const std::string one = FormatTurn(1, "2486");
  JournalHeader newer = SomeHeader();
  newer.version = kJournalVersion + 1;
  std::string flipped = header + one;
  flipped[header.size() + 3] ^= 1;
  // A name no keyboard typed: it would ring and move the cursor on the panel.
  JournalHeader ringing = SomeHeader();
  ringing.names[1] = "Ann\a\r\n";
  struct Case {
    const char* what;
    std::string text;
    const char* says;
  };
  const Case cases[] = {
      {"empty", "", "not a gobrikboard journal"},
      {"another file", "25 rows of a board\n", "not a gobrikboard journal"},
      {"a newer format", FormatHeader(newer) + one, "newer format (version 3)"},
      {"a flipped bit", flipped, "line 10: damaged (its check fails)"},
      {"a turn left out", header + one + FormatTurn(3, "8"), "turn 3 out of order"},
      {"a turn twice", header + one + one, "turn 1 out of order"},
      {"a line after the end", header + one + FormatFinished(1) + FormatTurn(2, "4"),
       "after the game's end"},
      {"an end that miscounts", header + one + FormatFinished(2), "does not count the turns"},
      {"a player left out", header.substr(0, header.rfind("player ")) + one, "not the player"},
      {"a name with control bytes", FormatHeader(ringing) + one,
       "line 6: its player line is not understood"},
      {"a line too long", header + FormatTurn(1, std::string(5000, '6')), "too long"},
      {"a header line out of place", header + FormatHeader(SomeHeader()), "not a turn line"},
      {"no computers' line", header.substr(0, header.rfind("computers ")) + one,
       "line 9: not the computers line"},
  };
  for (const Case& c : cases) {
    const titscr::Result<Journal> j = ParseJournal(c.text);
    EXPECT_FALSE(j) << c.what;
    EXPECT_NE(j.why().find(c.says), std::string::npos) << c.what << ": " << j.why();
  }
  // A computers' line for a strength or a pace that no game plays at, or of other fields.
  const std::string before = header.substr(0, header.rfind("computers "));
  const std::pair<const char*, const char*> lines[] = {
      {"computers 0 700 150", "its computers line is not understood"},
      {"computers 4 700 150", "its computers line is not understood"},
      {"computers 2 60001 150", "its computers line is not understood"},
      {"computers 2 700 -1", "its computers line is not understood"},
      {"computers x 700 150", "its computers line is not understood"},
      {"computers 02 700 150", "its computers line is not understood"},
      {"computers 2 700", "not the computers line"},
      {"computers 2 700 150 9", "not the computers line"},
  };
  for (const auto& [line, says] : lines) {
    const titscr::Result<Journal> j = ParseJournal(before + FormatLine(line) + one);
    EXPECT_EQ(j.why(), std::string("line 9: ") + says) << line;
  }
}

// An answer given back from a journal is shown as it was typed, but a control byte in it (which
// no keyboard types into a line) is shown as its code: none rings or moves the cursor.
TEST(JournalFormat, AnAnswerGivenBackShowsItsControlBytesVisibly) {
  hl::Start();
  State g;
  Tape tape;
  tape.Give({std::string("may\a\b\nbe\r")});
  g.tape = &tape;
  EXPECT_EQ(TakeAnswer(g), "may\a\b\nbe");
  EXPECT_EQ(hl::Text(1, 1, 17), "may\\x07\\x08\\x0abe");
  EXPECT_EQ(hl::Bells(), 0);
}

// A state folder of the test's own for the journals, and the soak test's small board.
class KeptGameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_STATE_HOME", (folder_ / "state").c_str(), 1);
    board_ = folder_.Write("board.dat", SmallBoard()).string();
  }
  void TearDown() override { setenv("XDG_STATE_HOME", (folder_ / "unused").c_str(), 1); }

  // What a game of four computers ended with, or where it was left.
  struct Played {
    State g;
    std::string journal;  // its path
    std::string said;     // the line left on standard error
    long steps = 0;       // the computers' steps taken
    int syncs = 0;
  };

  // Plays the game of four computers of `seed` on `board` as the program does from its setup
  // on, its turns kept in a journal; with `hang_up_at`, the terminal hangs up before that step.
  // The computers play at `strength`.
  static Played PlayKept(const std::string& board, long seed, long hang_up_at = 0,
                         int strength = kStrongest) {
    Played p;
    p.g.seats.strength = strength;
    hl::Start();
    hl::SetIdleLimit(UINT64_MAX);
    setenv("TITSCR_SEED", std::to_string(seed).c_str(), 1);
    p.g.bfn = board;
    p.g.seats.pick = [&p, hang_up_at](const State& s, int left) {
      if (++p.steps == hang_up_at) throw titscr::Halted{129, {}, true};
      return Decide(s, left);
    };
    hl::Keys("4\r*\r*\r*\r*\r ");
    hl::KeysAt(1ULL << 50, " ");  // for the final screen, long after any game's end
    titscr::Randomize();
    Tape tape;
    try {
      gobrik::Setup(p.g);
      tape.Begin(p.g, titscr::RandomSeed());
      PlayOn(p.g, tape);
    } catch (const titscr::Halted& h) {
      p.said = h.message;
    }
    p.journal = tape.Path();
    p.syncs = tape.Syncs();
    return p;
  }

  // Takes up the journal `path` and plays it to its end; the reason when it was refused.
  static std::string Resumed(const std::string& path, Played& p) {
    hl::Start();
    hl::SetIdleLimit(UINT64_MAX);
    hl::KeysAt(1ULL << 50, " ");
    p.said.clear();
    Tape tape;
    bool over = false;
    if (const titscr::Outcome taken = TakeUp(path, p.g, tape, over); !taken) return taken.why();
    try {
      PlayOn(p.g, tape, over);
    } catch (const titscr::Halted& h) {
      p.said = h.message;
    }
    p.journal = tape.Path();
    return {};
  }

  // The journal `path` holds; a failure of the test when it holds none.
  static Journal Read(const std::string& path) {
    const titscr::Result<Journal> j = ParseJournal(support::ReadBytes(path));
    if (j) return *j;
    ADD_FAILURE() << path << ": " << j.why();
    return {};
  }

  ScratchFolder folder_;
  std::string board_;
};

TEST_F(KeptGameTest, AGameHungUpAtARandomStepAndResumedEndsAsThePlayedThrough) {
  std::mt19937 pick(2026);
  for (long seed = 1; seed <= 24 && !HasFatalFailure(); ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const Played whole = PlayKept(board_, seed);
    ASSERT_EQ(whole.said, "");
    const Journal want = Read(whole.journal);
    ASSERT_TRUE(want.finished);

    const long stop = std::uniform_int_distribution<long>(1, whole.steps)(pick);
    Played cut = PlayKept(board_, seed, stop);
    ASSERT_EQ(cut.said, "gobrikboard: the game is kept in " + cut.journal +
                            "; \"gobrikboard --resume\" goes on with it");
    EXPECT_EQ(LatestUnfinished(folder_ / "state/titscr"), cut.journal);
    const Journal left = Read(cut.journal);
    ASSERT_FALSE(left.finished);
    ASSERT_LT(left.turns.size(), want.turns.size());

    ASSERT_EQ(Resumed(cut.journal, cut), "");
    EXPECT_EQ(cut.said, "");
    for (int i = 1; i <= kPlayers; ++i) {
      EXPECT_EQ(cut.g.sco[i], whole.g.sco[i]) << "score of " << i;
      EXPECT_EQ(cut.g.nl[i], whole.g.nl[i]) << "lives of " << i;
      EXPECT_EQ(cut.g.gh[i], whole.g.gh[i]) << "place of " << i;
    }
    EXPECT_EQ(cut.g.srn, whole.g.srn);
    EXPECT_EQ(cut.g.gbrk, whole.g.gbrk);
    EXPECT_TRUE(cut.g.brd == whole.g.brd);
    // The journal went on where it was left: the same keys as the game played through.
    const Journal got = Read(cut.journal);
    EXPECT_TRUE(got.finished);
    EXPECT_EQ(got.turns, want.turns);
    EXPECT_EQ(LatestUnfinished(folder_ / "state/titscr"), "");
  }
}

// The computers of a resumed game go on at the strength the game began with, not the default:
// the rest of the game is the one played through.
TEST_F(KeptGameTest, AGameAtAWeakerStrengthResumesAtThatStrength) {
  std::mt19937 pick(7);
  for (const int strength : {kWeakest, 2}) {
    for (long seed = 30; seed < 33 && !HasFatalFailure(); ++seed) {
      SCOPED_TRACE("strength " + std::to_string(strength) + ", seed " + std::to_string(seed));
      const Played whole = PlayKept(board_, seed, 0, strength);
      const Journal want = Read(whole.journal);
      ASSERT_TRUE(want.finished);
      EXPECT_EQ(want.header.strength, strength);
      const long stop = std::uniform_int_distribution<long>(1, whole.steps / 2)(pick);
      Played cut = PlayKept(board_, seed, stop, strength);
      ASSERT_EQ(Resumed(cut.journal, cut), "");
      EXPECT_EQ(cut.g.seats.strength, strength);
      for (int i = 1; i <= kPlayers; ++i) EXPECT_EQ(cut.g.sco[i], whole.g.sco[i]) << i;
      EXPECT_EQ(cut.g.srn, whole.g.srn);
      EXPECT_EQ(Read(cut.journal).turns, want.turns);
    }
  }
}

// Plays a game of two people from its setup on, a turn's keys arriving long after the last
// turn's (a turn throws away keys typed ahead), until they run out: the terminal hangs up. The
// model as the players saw it last, and the line left.
std::pair<std::string, std::string> PeopleUntilHangUp(State& g, const std::string& board,
                                                      const std::vector<std::string>& turns) {
  hl::Start();
  setenv("TITSCR_SEED", "11", 1);
  g = State{};
  g.bfn = board;
  hl::Keys("2\rAnn\rBob\r   ");
  for (std::size_t t = 0; t < turns.size(); ++t) hl::KeysAt((t + 1) * 100'000, turns[t]);
  titscr::Randomize();
  Tape tape;
  std::string said;
  try {
    gobrik::Setup(g);
    tape.Begin(g, titscr::RandomSeed());
    PlayOn(g, tape);
  } catch (const titscr::Halted& h) {
    said = h.message;
  }
  return {hl::Dump(), said};
}

TEST_F(KeptGameTest, PeoplesArrowsAndAnswersComeBackAsTypedAndTheScreenAsItWas) {
  // Turns of arrows, a quit asked for, a reply not understood and a no; the terminal hangs up
  // at the next turn's dice.
  const std::string turn = " " + hl::key::Right + hl::key::Up + "qmaybe\rn\r";
  State live;
  const auto [seen, said] = PeopleUntilHangUp(live, board_, {turn, turn, turn, turn});
  ASSERT_NE(said, "");
  const std::string path = folder_ / "state/titscr/gobrikboard-0001.journal";
  const Journal j = Read(path);
  ASSERT_EQ(j.turns.size(), 4u);
  int asked = 0;
  for (const std::string& keys : j.turns) asked += keys.ends_with("qmaybe\rn\r");
  EXPECT_GE(asked, 2);

  hl::Start();
  State resumed;
  Tape tape;
  bool over = true;
  ASSERT_TRUE(TakeUp(path, resumed, tape, over));
  EXPECT_FALSE(over);
  try {
    PlayOn(resumed, tape, over);
  } catch (const titscr::Halted& h) {
    EXPECT_TRUE(h.abandoned);
  }
  EXPECT_EQ(hl::Dump(), seen);
  for (int i = 1; i <= 2; ++i) {
    EXPECT_EQ(resumed.sco[i], live.sco[i]);
    EXPECT_EQ(resumed.gh[i], live.gh[i]);
  }
}

// A person and a computer; the computer is the Gobrik and moves first. A Q typed during its
// first step is heard at its next, and the person's next move begins with the quit question.
// Played through with the person's dice key and a yes, and hung up at the person's dice and
// resumed: both end in the quit, with the same journal.
TEST_F(KeptGameTest, AQuitAskedWhileTheComputerMovesIsKeptWhereItWasHeard) {
  const auto play = [&](bool hang_up, State& g) {
    hl::Start();
    setenv("TITSCR_SEED", "4", 1);
    g = State{};
    g.bfn = board_;
    bool typed = false;
    g.seats.pick = [&typed](const State& s, int left) {
      if (!typed) hl::Keys("q");
      typed = true;
      return Decide(s, left);
    };
    hl::Keys("2\rAnn\r*\r  ");
    if (!hang_up) hl::KeysAt(1'000'000, " y\r ");
    titscr::Randomize();
    Tape tape;
    std::string said;
    try {
      gobrik::Setup(g);
      EXPECT_TRUE(IsComputer(g, g.gbrk)) << "the seed no longer makes the computer the Gobrik";
      tape.Begin(g, titscr::RandomSeed());
      PlayOn(g, tape);
    } catch (const titscr::Halted& h) {
      said = h.message;
    }
    return std::make_pair(tape.Path(), said);
  };
  State whole, cut;
  const auto [whole_path, whole_said] = play(false, whole);
  ASSERT_EQ(whole_said, "");
  const Journal want = Read(whole_path);
  ASSERT_TRUE(want.finished);
  ASSERT_EQ(want.turns.size(), 2u);
  EXPECT_NE(want.turns[0].find('H'), std::string::npos) << want.turns[0];
  EXPECT_EQ(want.turns[1], "y\r");

  const auto [cut_path, cut_said] = play(true, cut);
  ASSERT_NE(cut_said, "");
  ASSERT_EQ(Read(cut_path).turns.size(), 1u);
  hl::Start();
  hl::KeysAt(1'000'000, " y\r ");
  State resumed;
  Tape tape;
  bool over = true;
  ASSERT_TRUE(TakeUp(cut_path, resumed, tape, over));
  EXPECT_TRUE(resumed.quit_waiting);
  try {
    PlayOn(resumed, tape, over);
  } catch (const titscr::Halted& h) {
    FAIL() << "the resumed game did not ask the quit: " << h.message;
  }
  const Journal got = Read(cut_path);
  EXPECT_TRUE(got.finished);
  EXPECT_EQ(got.turns, want.turns);
  for (int i = 1; i <= 2; ++i) EXPECT_EQ(resumed.sco[i], whole.sco[i]) << i;
}

TEST_F(KeptGameTest, AJournalIsSyncedAtMostOnceATurnAndStaysSmall) {
  const std::string shipped = std::string(TITSCR_TEST_DATA_DIR) + "/board.dat";
  const Played p = PlayKept(shipped, 3);
  const Journal j = Read(p.journal);
  ASSERT_TRUE(j.finished);
  const auto turns = static_cast<double>(j.turns.size());
  ASSERT_GT(turns, 200);
  // A sync is asked for after the header, each turn and the end; requests made while one runs
  // are merged.
  EXPECT_GE(p.syncs, 1);
  EXPECT_LE(p.syncs, static_cast<int>(turns) + 2);
  const double per_turn = static_cast<double>(j.sound_bytes) / turns;
  std::cout << "journal: " << j.sound_bytes << " bytes for " << j.turns.size() << " turns, "
            << per_turn << " a turn; 1,600 turns: " << per_turn * 1600 / 1024 << " KiB\n";
  EXPECT_LT(per_turn * 1600, 64 * 1024);
}

// Writes `bytes` into the file `path`, replacing it.
void Put(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Every finished game adds its players to the best scores, which stay best first whatever order
// the games came in.
TEST_F(KeptGameTest, FinishedGamesKeepTheirScoresInATableBestFirst) {
  const Played a = PlayKept(board_, 11), b = PlayKept(board_, 12, 0, kWeakest);
  const std::vector<BestScore> table =
      ParseScores(support::ReadBytes(folder_ / "state/titscr/gobrikboard.scores"));
  ASSERT_EQ(table.size(), 2u * kPlayers);
  std::vector<int32_t> want;
  for (int i = 1; i <= kPlayers; ++i) want.insert(want.end(), {a.g.sco[i], b.g.sco[i]});
  std::sort(want.rbegin(), want.rend());
  for (std::size_t k = 0; k < table.size(); ++k) {
    EXPECT_EQ(table[k].score, want[k]) << k;
    EXPECT_TRUE(table[k].computer);
    EXPECT_EQ(table[k].date.size(), 10u);
  }
  // The second game's computers played at its own strength.
  EXPECT_EQ(std::count_if(table.begin(), table.end(),
                          [](const BestScore& s) { return s.strength == kWeakest; }),
            kPlayers);
  // An interrupted game keeps no score.
  PlayKept(board_, 13, 40);
  EXPECT_EQ(ParseScores(support::ReadBytes(folder_ / "state/titscr/gobrikboard.scores")).size(),
            2u * kPlayers);
}

// Finished journals pile up no longer: beyond the newest hundred they go; an unfinished one,
// and one in play, stays however old.
TEST_F(KeptGameTest, FinishedJournalsBeyondTheNewestHundredAreRemoved) {
  const Played p = PlayKept(board_, 14);
  const std::string finished = support::ReadBytes(p.journal);
  ASSERT_TRUE(Read(p.journal).finished);
  const Played cut = PlayKept(board_, 15, 30);
  const std::string unfinished = support::ReadBytes(cut.journal);
  const std::string dir = folder_ / "state/titscr";
  auto name = [&dir](int n) {
    std::string digits = std::to_string(n);
    return dir + "/gobrikboard-" + std::string(4 - digits.size(), '0') + digits + ".journal";
  };
  // 1 unfinished, 2 to 105 finished but 50 unfinished, 3 held by a game in play.
  for (int n = 1; n <= 105; ++n) Put(name(n), n == 1 || n == 50 ? unfinished : finished);
  titscr::AppendFile held;
  ASSERT_TRUE(held.Continue(name(3), finished.size()));
  RemoveOldJournals(name(105));
  // 102 finished and not in play, of which the newest 100 stay: 2 and 4 go.
  for (int n = 1; n <= 105; ++n) EXPECT_EQ(std::filesystem::exists(name(n)), n != 2 && n != 4) << n;
  // Again: the newest hundred finished ones stay, and nothing more goes.
  RemoveOldJournals(name(105));
  EXPECT_TRUE(std::filesystem::exists(name(5)));
}

// Runs Resume on `path`: its exit code and what it wrote on standard error.
std::pair<int, std::string> ResumeSays(const std::string& path) {
  std::ostringstream err;
  std::streambuf* was = std::cerr.rdbuf(err.rdbuf());
  const int code = Resume(path);
  std::cerr.rdbuf(was);
  return {code, err.str()};
}

TEST_F(KeptGameTest, AJournalThatCannotBeTakenUpIsRefusedAndLeftAsItWas) {
  const std::string path = PlayKept(board_, 5, 300).journal;
  const std::string sound = support::ReadBytes(path);
  const Journal j = Read(path);
  ASSERT_GE(j.turns.size(), 3u);
  const std::string finished = support::ReadBytes(PlayKept(board_, 5).journal);
  const std::string turn2 = FormatTurn(2, j.turns[1]);
  const std::size_t at2 = sound.find("\n" + turn2) + 1;
  ASSERT_GT(at2, 0u);
  JournalHeader newer = j.header;
  newer.version = kJournalVersion + 1;
  const std::string board = support::ReadBytes(board_);
  titscr::AppendFile holder;

  struct Case {
    const char* what;
    std::function<std::string()> change;  // gives the journal's bytes
    std::string says;
  };
  const Case cases[] = {
      {"its board changed",
       [&] {
         Put(board_, board + " ");
         return sound;
       },
       "its board " + board_ + " has changed since the game began"},
      {"its board gone",
       [&] {
         std::filesystem::remove(board_);
         return sound;
       },
       "its board " + board_ + " cannot be read: No such file or directory"},
      {"a newer format",
       [&] { return FormatHeader(newer) + sound.substr(FormatHeader(j.header).size()); },
       "line 1: written in a newer format (version 3) than this gobrikboard reads (version 2)"},
      {"a damaged line",
       [&] {
         std::string s = sound;
         s[at2 + 2] ^= 4;
         return s;
       },
       "line 12: damaged (its check fails)"},
      {"keys of another game",
       [&] {
         std::string s = sound;
         s.replace(at2, turn2.size(), FormatTurn(2, j.turns[1] + "66"));
         return s;
       },
       "turn 2 of the journal has keys left at the turn's end (they are not this game's)"},
      {"its board's path holding escape sequences, as one sent from another machine may",
       [&] {
         JournalHeader h = j.header;
         h.board = folder_ / "\x1b]2;x\a\x1b[2J\x1b]52;c;eA==\a.dat";
         return FormatHeader(h) + sound.substr(FormatHeader(j.header).size());
       },
       "its board " + (folder_ / "\\x1b]2;x\\x07\\x1b[2J\\x1b]52;c;eA==\\x07.dat") +
           " cannot be read: No such file or directory"},
      {"not a journal", [&] { return board; }, "line 1: not a gobrikboard journal"},
      {"a finished game", [&] { return finished; },
       "the game is finished (\"gobrikboard --replay " + path + "\" shows it)"},
      {"in play elsewhere",
       [&] {
         EXPECT_TRUE(holder.Continue(path, sound.size())) << holder.Reason();
         return sound;
       },
       "it is in play elsewhere"},
  };
  for (const Case& c : cases) {
    Put(path, sound);
    Put(board_, board);
    const std::string bytes = c.change();
    Put(path, bytes);
    const auto [code, said] = ResumeSays(path);
    EXPECT_EQ(code, 1) << c.what;
    EXPECT_EQ(said, "gobrikboard: cannot resume " + path + ": " + c.says + "\n") << c.what;
    EXPECT_EQ(support::ReadBytes(path), bytes) << c.what;
    holder.Close();
  }
  const auto [code, said] = ResumeSays(folder_ / "none.journal");
  EXPECT_EQ(code, 1);
  EXPECT_EQ(said, "gobrikboard: cannot resume " + (folder_ / "none.journal") +
                      ": No such file or directory\n");
  // A FIFO for the journal or for its board is refused at once, never waited on for a writer.
  ASSERT_EQ(mkfifo((folder_ / "fifo").c_str(), 0600), 0);
  const auto [fifo_code, fifo_said] = ResumeSays(folder_ / "fifo");
  EXPECT_EQ(fifo_code, 1);
  EXPECT_EQ(fifo_said,
            "gobrikboard: cannot resume " + (folder_ / "fifo") + ": a FIFO, not a regular file\n");
  std::filesystem::remove(board_);
  ASSERT_EQ(mkfifo(board_.c_str(), 0600), 0);
  Put(path, sound);
  const auto [board_code, board_said] = ResumeSays(path);
  EXPECT_EQ(board_code, 1);
  EXPECT_EQ(board_said, "gobrikboard: cannot resume " + path + ": its board " + board_ +
                            " cannot be read: a FIFO, not a regular file\n");
}

TEST_F(KeptGameTest, AJournalThatCannotBeWrittenIsSaidOnceAtTheEndAndTheGameGoesOn) {
  const Played kept = PlayKept(board_, 8);
  // The state folder cannot be made where a file stands.
  Put(folder_ / "file", "");
  setenv("XDG_STATE_HOME", (folder_ / "file").c_str(), 1);
  const Played lost = PlayKept(board_, 8);
  EXPECT_EQ(lost.said, "gobrikboard: the game's journal could not be written: " +
                           (folder_ / "file") + "/titscr: Not a directory");
  for (int i = 1; i <= kPlayers; ++i) EXPECT_EQ(lost.g.sco[i], kept.g.sco[i]) << i;
  // A hang-up says the same, in place of how to go on.
  const Played cut = PlayKept(board_, 8, 50);
  EXPECT_EQ(cut.said, lost.said);
}

// A disk full from the start: the game goes on, says why its journal could not be written, and
// leaves no empty journal behind for a resume to stumble on.
TEST_F(KeptGameTest, AFullDiskAtTheStartLeavesNoEmptyJournal) {
  if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr))
    GTEST_SKIP() << "no mount namespace of its own: " << std::strerror(errno);
  const std::string disk = folder_ / "disk";
  ASSERT_EQ(mkdir(disk.c_str(), 0755), 0);
  ASSERT_EQ(mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k"), 0) << std::strerror(errno);
  ASSERT_EQ(mkdir((disk + "/titscr").c_str(), 0700), 0);
  Put(disk + "/fill", std::string(1 << 20, 'f'));
  setenv("XDG_STATE_HOME", disk.c_str(), 1);
  const Played kept = PlayKept(board_, 8);
  EXPECT_EQ(kept.said, "gobrikboard: the game's journal could not be written: " + disk +
                           "/titscr/gobrikboard-0001.journal: No space left on device");
  EXPECT_TRUE(std::filesystem::is_empty(disk + "/titscr"));
  umount(disk.c_str());
}

}  // namespace
}  // namespace gobrik::testing
