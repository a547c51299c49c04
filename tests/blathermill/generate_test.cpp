// Sentence generation: how a sentence is put together, how often side comments come, the keys
// that end a run and the copy file.
#include "generate.h"

#include <optional>

#include "mill_test.h"

using namespace blathermill;
using namespace mill_test;
namespace key = titscr::headless::key;

namespace {

using Part = std::optional<std::string>;  // nullopt: the list has no used entry

// Puts each given part into its list as the only used entry (at 42, so a draw must find it).
void OnlyEntries(State& g, const Part& subject, const Part& verb, const Part& r1, const Part& r2,
                 const Part& r3) {
  // The order matches the list numbers 1 to kLists, so list l takes parts[l - 1]. A nullopt leaves
  // its list unused, while "" is stored as a used entry with no text.
  const Part* parts[] = {&subject, &verb, &r1, &r2, &r3};
  for (int l = 1; l <= kLists; ++l)
    if (*parts[l - 1]) g.is[l][42] = **parts[l - 1];
  // Writing into g.is directly leaves the counts of used entries behind, so they are brought up to
  // date here.
  g.Recount();
}

// Runs Go with a seeded chance until a key stops it after `n` sentences of pace `dt`; a second key
// answers the closing message.
void RunGo(State& g, int n, int16_t dt = 100, char tf = 'N', const std::string& copy = "") {
  hl::Start();
  Seed(1234);
  if (tf == 'Y') hl::Keys(copy + "\r");  // read at once: the sentences still start at 0
  // The key falls half a pause before sentence n + 1. With n = 4 and dt = 100 the sentences come
  // at 0, 100, 200 and 300 ms and the key at 350.
  hl::KeysAt(static_cast<uint64_t>(n) * dt - dt / 2, "x");
  // The answer comes a minute later, well apart from the stop key, because keys that arrive
  // together with the stop key do not answer the message.
  hl::KeysAt(static_cast<uint64_t>(n) * dt + 60000, "q");
  Go(g, dt, tf);
}

// A part follows a space unless it begins with a comma, a semicolon or a double dash; a single
// dash keeps the space. An unused list adds nothing, whereas a used empty entry still brings its
// space, hence "Tom  a  c." with double blanks. Just the first (s) of a reason is replaced.
TEST(Go, PutsASentenceTogetherFromItsParts) {
  // Built with an explicit length, since a plain "\0" literal would give an empty string.
  const std::string nul(1, '\0');
  struct Case {
    const char* name;
    Part subject, verb, r1, r2, r3;
    std::string line;
  } cases[] = {
      {"the plain form", "Tom", "sings", "because (s) asked", ", loudly", "every day",
       "Tom sings because Tom asked, loudly every day."},
      {"separators", "Tom", ", sings", "; alas", "--sadly", "-ish",
       "Tom, sings; alas--sadly -ish."},
      {"a marker twice", "Tom", "met", "(s) and (s)", std::nullopt, std::nullopt,
       "Tom met Tom and (s)."},
      {"an empty reason set", "Tom", "sings", "a", std::nullopt, "c", "Tom sings a c."},
      {"no subjects", std::nullopt, "sings", "for (s)", std::nullopt, std::nullopt,
       " sings for " + nul + "."},
      {"used empty entries", "Tom", "", "a", "", "c", "Tom  a  c."},
      {"an empty subject", "", "sings", std::nullopt, std::nullopt, std::nullopt, " sings."},
      {"every list empty", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
       "."},
  };
  for (const auto& c : cases) {
    State g;
    OnlyEntries(g, c.subject, c.verb, c.r1, c.r2, c.r3);
    // The subject must go into a copy of the reason: if the stored entry lost its (s), later
    // sentences would repeat an old subject and a save would write the changed text.
    const std::string stored = g.is[kReasons1][42];
    RunGo(g, 4);
    for (int y = 1; y <= 4; ++y) EXPECT_EQ(Trim(hl::Row(y)), c.line) << c.name << " row " << y;
    EXPECT_EQ(Trim(hl::Row(5)), "") << c.name << "\n" << hl::Dump();
    EXPECT_EQ(g.is[kReasons1][42], stored) << c.name;
  }
}

TEST(Go, AReasonWithItsSubjectIsCutToTheWidthOfAnEntry) {
  State g;
  const std::string subject(80, 'S');
  // The stored reason is 3 + 77 = 80 characters. With the subject in place of (s) it would be 80 +
  // 77 = 157, and the cut to 100 leaves 20 of the r's.
  const std::string reason = "(s)" + std::string(77, 'r');
  OnlyEntries(g, subject, std::nullopt, reason, std::nullopt, std::nullopt);
  RunGo(g, 2);
  const std::string line = subject + " " + subject + std::string(20, 'r') + ".";
  // 80 for the subject, 1 space, 100 for the cut reason and 1 period. That fills two rows of 80
  // and part of a third, so the second sentence starts on row 4.
  ASSERT_EQ(line.size(), 182u);
  EXPECT_EQ(Rows(1, 3), line) << hl::Dump();
  EXPECT_EQ(Rows(4, 6), line) << hl::Dump();
  EXPECT_EQ(g.is[kReasons1][42], reason);
}

TEST(Go, ASideCommentEndsTheSentenceWithTwoSpacesAndABang) {
  State g;
  OnlyEntries(g, "Tom", "sings", std::nullopt, std::nullopt, std::nullopt);
  // Even with all the slots used, a side comment must stay a matter of chance, so both forms have
  // to turn up in the 20 rows. The fixed seed in RunGo keeps the result the same from run to run.
  for (int k = 1; k <= kSides; ++k) g.sc[k] = "wow";
  g.Recount();
  RunGo(g, 20);
  int with = 0;
  for (int y = 1; y <= 20; ++y) {
    const std::string row = Trim(hl::Row(y));
    EXPECT_TRUE(row == "Tom sings." || row == "Tom sings.  wow!") << row;
    with += row.ends_with("!");
  }
  EXPECT_GT(with, 0);
  EXPECT_LT(with, 20);
}

TEST(Go, StopsAtAKeyAndWaitsForAnotherBeforeReturning) {
  struct Case {
    const char* name;
    std::string stop;
    std::string close;
  } cases[] = {
      {"ordinary keys", "x", "q"},
      {"arrow keys", key::Up, key::Down},
      {"several keys", "abc", "q"},
  };
  for (const auto& c : cases) {
    State g;
    OnlyEntries(g, "Tom", std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    // Set beforehand to show that generating sentences leaves the unsaved-changes flag alone.
    g.modify = true;
    hl::Start();
    hl::KeysAt(350, c.stop);
    hl::KeysAt(9000, c.close);
    Go(g, 100, 'N');
    // If the "bc" of "abc", or the rest of an arrow key, were left over to answer the message, Go
    // would return near 350 ms.
    EXPECT_GE(hl::Now(), 9000u) << c.name << ": the stopping keys do not answer the message";
    EXPECT_EQ(hl::KeysLeft(), 0u) << c.name;
    EXPECT_EQ(g.ch, c.close[0]) << c.name;
    EXPECT_EQ(Trim(hl::Row(4)), "Tom.") << c.name;
    EXPECT_EQ(Trim(hl::Row(5)), "") << c.name << ": four sentences, one a pause";
    EXPECT_EQ(Trim(hl::Row(25)), "Press a key to return to menu") << c.name;
    EXPECT_EQ(Count(hl::Dump(), "Enter the full filename"), 0) << c.name;
    EXPECT_EQ(g.s, 1) << c.name;
    EXPECT_TRUE(g.modify) << c.name;
  }
}

// With all the lists empty a sentence is just its period, which is enough to count them by rows.
TEST(Go, KeepsThePaceItIsGiven) {
  State g;
  hl::Start();
  hl::KeysAt(25000, "x");
  hl::KeysAt(40000, "q");
  Go(g, 10000, 'N');
  EXPECT_EQ(Trim(hl::Row(3)), ".");
  EXPECT_EQ(Trim(hl::Row(4)), "") << "sentences at 0, 10 and 20 seconds";
}

// Sentences of a long run, read back from the copy file.
class GoWithCopy : public testing::Test {
 protected:
  std::vector<std::string> Lines(State& g, int n) {
    // Lines may run several times in one test. A file left from the run before would bring up the
    // question about replacing it, for which RunGo types no answer.
    fs::remove(dir / "copy.txt");
    RunGo(g, n, 100, 'Y', dir / "copy.txt");
    bool crlf = false;
    auto lines = CrLfLines(ReadBytes(dir / "copy.txt"), crlf);
    EXPECT_TRUE(crlf);
    return lines;
  }
  TempDir dir;
};

TEST_F(GoWithCopy, TheCopyHoldsExactlyTheSentencesOnTheScreen) {
  State g;
  g.is[kVerbs][1] = "hums";
  g.is[kVerbs][2] = "naps";
  g.is[kReasons1][5] = "near (s)";
  g.is[kReasons3][9] = "-- \x82t\xe9";
  // Odd slots only, so 25 of the 50 are used and the copy is compared with and without free slots
  // in between.
  for (int k = 1; k <= kSides; k += 2) g.sc[k] = "side " + std::to_string(k);
  g.Recount();
  const auto lines = Lines(g, 8);
  ASSERT_EQ(lines.size(), 8u);
  for (int y = 1; y <= 8; ++y) {
    EXPECT_EQ(lines[y - 1], Trim(hl::Row(y))) << y;
    EXPECT_TRUE(lines[y - 1].starts_with(" hums near ") || lines[y - 1].starts_with(" naps near "))
        << lines[y - 1];
    // One space, a verb of four letters, a space, "near" and a space make 11 characters, so the
    // marker's byte is at index 11 for either verb.
    EXPECT_EQ(lines[y - 1][11], '\0') << "the marker of an empty subject list is kept as byte 0";
  }
  EXPECT_EQ(Trim(hl::Row(25)), "Press a key to return to menu");
  EXPECT_FALSE(g.out.IsOpen());
}

TEST_F(GoWithCopy, UsedEntriesAreDrawnAlikeAndSideCommentsComeByTheirShare) {
  // The share does not simply follow the number of used comments: the bounds lie around n / (n +
  // 100), which is 0.33 for 50, 0.20 for 25 and 0.01 for 1.
  struct Case {
    int sides;      // used side comments
    double lo, hi;  // bounds of the share of sentences with one
  } cases[] = {{50, 0.30, 0.37}, {25, 0.17, 0.24}, {1, 0.002, 0.025}};
  for (const auto& c : cases) {
    State g;
    g.is[kSubjects][3] = "Ann";
    // Slots 3 and 97 are far apart on purpose. A draw that began at a random slot and moved up to
    // the next used one would give Bob 94 times in 100 instead of half.
    g.is[kSubjects][97] = "Bob";
    g.is[kVerbs][50] = "ran";
    for (int k = 1; k <= c.sides; ++k) g.sc[51 - k] = "ha";
    g.Recount();
    const auto lines = Lines(g, 3000);
    ASSERT_GT(lines.size(), 2900u);
    int ann = 0, with = 0;
    for (const auto& l : lines) {
      ASSERT_TRUE(l == "Ann ran." || l == "Bob ran." || l == "Ann ran.  ha!" ||
                  l == "Bob ran.  ha!")
          << l;
      ann += l.starts_with("Ann");
      with += l.ends_with("!");
    }
    const double n = static_cast<double>(lines.size());
    // For 3000 even draws the standard deviation of the share is about 0.009, so 0.04 leaves more
    // than four of them on either side.
    EXPECT_NEAR(ann / n, 0.5, 0.04) << c.sides;
    EXPECT_GE(with / n, c.lo) << c.sides;
    EXPECT_LE(with / n, c.hi) << c.sides;
  }
}

TEST_F(GoWithCopy, ABreakKeepsTheSentencesCopiedSoFar) {
  State g;
  g.is[kSubjects][1] = "Tom";
  g.Recount();
  hl::Start();
  // No stop key is typed, so the idle limit alone ends the run, and Go is left by the exception
  // rather than by its closing message.
  hl::SetIdleLimit(1000);  // then input ends, as after Ctrl-C or a hang-up
  hl::Keys(dir / "kept.txt\r");
  EXPECT_THROW(Go(g, 100, 'Y'), titscr::Halted);
  bool crlf = false;
  const auto lines = CrLfLines(ReadBytes(dir / "kept.txt"), crlf);
  EXPECT_TRUE(crlf);
  EXPECT_GE(lines.size(), 5u);
  for (const auto& l : lines) EXPECT_EQ(l, "Tom.");
  EXPECT_FALSE(g.out.IsOpen());
}

TEST_F(GoWithCopy, ACopyFileThatCannotBeCreatedIsReportedAndNothingRuns) {
  State g;
  g.is[kSubjects][1] = "Tom";
  g.Recount();
  hl::Start();
  hl::Keys(dir / "no/such/folder.txt\r");
  // This key answers the closing message, which appears even though no sentence was made.
  hl::KeysAfter(5000, "q");
  Go(g, 100, 'Y');
  const std::string screen = hl::Dump();
  EXPECT_EQ(Count(screen, "Could not write " + dir / "no/such/folder.txt:  "), 1) << screen;
  EXPECT_EQ(Count(screen, "Tom."), 0) << screen;
  EXPECT_EQ(Trim(hl::Row(25)), "Press a key to return to menu");
  EXPECT_EQ(hl::KeysLeft(), 0u);
}

TEST_F(GoWithCopy, ACopyFileThatFillsUpStopsTheSentences) {
  State g;
  // A line in the copy takes 60 + 1 + 2 = 63 bytes. 32 lines make 2016 bytes and the 33rd would
  // pass the limit of 2048, after a little over 3 seconds at this pace.
  g.is[kSubjects][1] = std::string(60, 'w');
  g.Recount();
  const std::string name = dir / "full.txt";
  WriteBytes(name, "older copy\r\n");
  hl::Start();
  // The file exists already, so the name is followed by a yes to replacing it.
  hl::Keys(name + "\ry\r");
  hl::KeysAt(100000, "x");
  hl::KeysAt(200000, "q");

  {
    support::SizeLimit limit(2048);
    Go(g, 100, 'Y');
  }

  EXPECT_EQ(Count(hl::Dump(), "Could not write " + name + ":  "), 1) << hl::Dump();
  EXPECT_LT(LastRowStarting("Could not write"), 25);
  EXPECT_EQ(Trim(hl::Row(25)), "Press a key to return to menu");
  EXPECT_EQ(hl::KeysLeft(), 1u) << "stopped long before the stop key, which answers the message";
  // Agreeing to the replacement does not cost the older copy when the new one cannot be completed.
  EXPECT_EQ(ReadBytes(name), "older copy\r\n");
  EXPECT_FALSE(g.out.IsOpen());
}

}  // namespace
