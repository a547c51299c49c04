// The list editors: their texts, the counts they keep, storing, deleting and the reply ranges.
#include "editors.h"

#include <functional>

#include "mill_test.h"

using namespace blathermill;
using namespace mill_test;

namespace {

// What differs between the six editors, so that one test body can run over all of them. The
// messages are compared letter for letter, including the small differences such as "an I" for
// subjects and "an E" for side comments.
struct Editor {
  const char* name;
  std::function<void(State&)> run;
  // Gives a reference into the state, so a test can set an entry before the run and read it
  // afterwards through the same function.
  std::function<std::string&(State&, int)> entry;
  std::function<int16_t&(State&)> count;
  // The highest entry number: 100 for the lists, 50 for side comments. One more is the first
  // number the editor must refuse.
  int last;
  std::string heading;  // before the number
  const char* numMsg;
  const char* ansMsg;
  const char* typeLine;
  const char* lengthLine;
};

// Reasons takes the list number, 3 to 5, while its heading shows the set as 1 to 3: Reasons(g, 4)
// edits "Reason Set 2" and counts in r2.
std::vector<Editor> Editors() {
  // The return type has to be spelled out. Without it the lambda would return a copy of the
  // string, and writes through entry would never reach the state.
  auto list = [](int l) { return [l](State& g, int e) -> std::string& { return g.is[l][e]; }; };
  auto side = [](State& g, int e) -> std::string& { return g.sc[e]; };
  const char* mk80 = "Make this only 80 characters";
  const char* try100 = "Try 1 to 100 please!";
  return {
      {"Subjects", Subjects, list(1), [](State& g) -> int16_t& { return g.s; }, 100, "Subject #",
       try100, "Answer a E, D, or an I please!", "Type the subject now:", mk80},
      {"Verbs", Verbs, list(2), [](State& g) -> int16_t& { return g.v; }, 100, "Verb #", try100,
       "Answer a E, D, or I please!", "Type the verb now:", mk80},
      {"Reasons 3", [](State& g) { Reasons(g, 3); }, list(3),
       [](State& g) -> int16_t& { return g.r; }, 100, "Reason Set 1, #", try100,
       "Answer a E, D, or I please!", "Type the reason now:", mk80},
      {"Reasons 4", [](State& g) { Reasons(g, 4); }, list(4),
       [](State& g) -> int16_t& { return g.r2; }, 100, "Reason Set 2, #", try100,
       "Answer a E, D, or I please!", "Type the reason now:", mk80},
      {"Reasons 5", [](State& g) { Reasons(g, 5); }, list(5),
       [](State& g) -> int16_t& { return g.r3; }, 100, "Reason Set 3, #", try100,
       "Answer a E, D, or I please!", "Type the reason now:", mk80},
      {"Sides", Sides, side, [](State& g) -> int16_t& { return g.nsc; }, 50, "Side Comment #",
       "Try 1 to 50 please!", "Answer an E, D, or I please!",
       "Type the side comment now:", "Make this only 255 characters"},
  };
}

// Runs an editor on the keys until they run out, as a user who stops typing mid-way.
void RunUntilKeysEnd(const Editor& e, State& g, const std::string& keys) {
  hl::Start();
  hl::Keys(keys);
  // An editor that wants a key when none is left throws Halted. The screen and the state stay as
  // they were at that moment, which is what the callers then look at.
  EXPECT_THROW(e.run(g), titscr::Halted) << e.name;
}

TEST(Editors, AUsedEntryIsShownAndAskedAbout) {
  for (const auto& e : Editors()) {
    State g;
    e.entry(g, 12) = "old";
    g.Recount();
    const std::string over = std::to_string(e.last + 1);
    // For a list the keys are 101, refused with numMsg; 12, a used entry; x, refused with ansMsg;
    // and e, which opens the text. The keys end there, with the text still being edited.
    RunUntilKeysEnd(e, g, over + "\r12\rx\re\r");
    const std::string ask = "Do you want to Edit, Delete, or Ignore?  ";
    // Row by row from the top. Each refused answer stays on the screen with its message below it,
    // and then the question is put again on a new row.
    const std::string expected[] = {
        "Number of items used:  1",
        "Number of the items used:",
        "12",
        "Which one do you want to add or edit?  (\"0\" to exit) " + over,
        e.numMsg,
        "Which one do you want to add or edit?  (\"0\" to exit) 12",
        e.heading + "12:",
        "old",
        ask + "x",
        e.ansMsg,
        ask + "e",
        e.typeLine,
        "Remember, if you want to change it, you'll have to retype it",
        e.lengthLine,
        "Currently:",
        "old",
    };
    for (int y = 1; y <= 16; ++y)
      EXPECT_EQ(Trim(hl::Row(y)), expected[y - 1]) << e.name << " row " << y << "\n" << hl::Dump();
    EXPECT_EQ(hl::CursorY(), 16) << e.name << ": the text is edited under \"Currently:\"";
  }
}

// Choosing a free number raises the count from 1 to 2 at once, but modify stays false until a text
// is stored.
TEST(Editors, AFreeEntryIsCountedBeforeAnythingIsTyped) {
  for (const auto& e : Editors()) {
    State g;
    e.entry(g, 1) = "first";
    g.Recount();
    const std::string last = std::to_string(e.last);
    // The last entry is chosen, so the upper end of the range is shown to be accepted as well.
    RunUntilKeysEnd(e, g, last + "\r");
    EXPECT_EQ(e.count(g), 2) << e.name;
    EXPECT_FALSE(g.modify) << e.name;
    EXPECT_EQ(Trim(hl::Row(5)), e.heading + last + " doesn't exist") << e.name << "\n"
                                                                     << hl::Dump();
    EXPECT_EQ(Trim(hl::Row(6)), e.typeLine) << e.name;
    // The text stands four rows below the "Type the ..." line, as it does for a used entry: rows 6
    // and 10 here, 12 and 16 there.
    EXPECT_EQ(Trim(hl::Row(10)), "") << e.name << ": an empty text to start from";
  }
}

TEST(Editors, WhatIsTypedIsStoredEvenNothing) {
  for (const auto& e : Editors()) {
    State g;
    g.m = 6;  // the menu's choice, which the editor leaves alone
    hl::Start();
    // Entry 7 gets only an Enter, so an empty text; entry 9 gets "nine"; 0 leaves the editor.
    hl::Keys("7\r\r9\rnine\r0\r");
    e.run(g);
    EXPECT_EQ(e.entry(g, 7), "") << e.name << ": stored, and used";
    EXPECT_EQ(e.entry(g, 9), "nine") << e.name;
    EXPECT_EQ(e.count(g), 2) << e.name;
    EXPECT_TRUE(g.modify) << e.name;
    EXPECT_EQ(g.m, 6) << e.name;
    EXPECT_EQ(g.z, "") << e.name;
    // The count and the number list are back in rows 1 and 3 with their new values, so the screen
    // is drawn afresh after each entry.
    EXPECT_EQ(Trim(hl::Row(1)), "Number of items used:  2") << e.name;
    EXPECT_EQ(Trim(hl::Row(3)), "7 9") << e.name;
  }
}

TEST(Editors, EditThenEnterStoresTheSameTextAgain) {
  State g;
  g.is[kSubjects][5] = "same";
  g.Recount();
  hl::Start();
  // The second Enter after e accepts the old text unchanged. That still counts as storing, so
  // modify is set although nothing differs.
  hl::Keys("5\re\r\r0\r");
  Subjects(g);
  EXPECT_EQ(g.is[kSubjects][5], "same");
  EXPECT_EQ(g.s, 1);
  EXPECT_TRUE(g.modify);
}

TEST(Editors, EditChangesTheEntryInPlace) {
  State g;
  g.is[kVerbs][5] = "sing";
  g.Recount();
  hl::Start();
  // A capital E is accepted too. End moves behind the existing "sing" first, so that the typed "s
  // loudly" is added to it.
  hl::Keys("5\rE\r" + hl::key::End + "s loudly\r0\r");
  Verbs(g);
  EXPECT_EQ(g.is[kVerbs][5], "sings loudly");
  EXPECT_EQ(g.v, 1);
}

TEST(Editors, DeleteFreesInPlaceAndIgnoreChangesNothing) {
  State g;
  for (int e : {3, 5, 9}) g.is[kReasons2][e] = "r" + std::to_string(e);
  g.Recount();
  hl::Start();
  // First round: entry 5 is chosen and ignored, then 0 leaves, with modify and the count
  // untouched.
  hl::Keys("5\ri\r");
  hl::Keys("0\r");
  Reasons(g, 4);
  EXPECT_FALSE(g.modify);
  EXPECT_EQ(g.r2, 3);

  // Second round on the same state, with a clean screen so that rows 1 and 3 belong to this run.
  hl::Start();
  hl::Keys("5\rd\r0\r");
  Reasons(g, 4);
  EXPECT_TRUE(IsFree(g.is[kReasons2][5]));
  // The entries after a deleted one do not move up: 3 and 9 keep their numbers and 5 becomes a
  // gap.
  EXPECT_EQ(g.is[kReasons2][3], "r3");
  EXPECT_EQ(g.is[kReasons2][9], "r9");
  EXPECT_EQ(g.r2, 2);
  EXPECT_TRUE(g.modify);
  EXPECT_EQ(Trim(hl::Row(1)), "Number of items used:  2");
  EXPECT_EQ(Trim(hl::Row(3)), "3 9");
}

TEST(Editors, TheLengthsOfAnEntry) {
  struct Case {
    const char* name;
    std::function<void(State&)> run;
    // A plain function pointer is enough here, as the lambdas in the table capture nothing.
    std::string& (*entry)(State&);
    std::string before;  // "" for a free entry
    std::string keys;
    std::string after;
  } cases[] = {
      {"a subject stops at 80", Subjects, [](State& g) -> std::string& { return g.is[1][1]; }, "",
       std::string(85, 'a'), std::string(79, 'a') + 'a'},
      {"a long subject from a file is cut to 80 once opened", Subjects,
       [](State& g) -> std::string& { return g.is[1][1]; }, std::string(100, 'b'), "",
       std::string(80, 'b')},
      {"a side comment takes 255", Sides, [](State& g) -> std::string& { return g.sc[1]; }, "",
       std::string(250, 'c') + "12345", std::string(250, 'c') + "12345"},
  };
  // Typing 85 characters keeps the first 80, and the Enter after them still ends the entry. A 100
  // character text loaded from a file is cut to 80 merely by opening it and pressing Enter. A side
  // comment takes 250 + 5 = 255 in full.
  for (const auto& c : cases) {
    State g;
    // An empty before must leave the entry free. Storing "" would make it a used one, and the
    // editor would then ask whether to edit it.
    if (!c.before.empty()) c.entry(g) = c.before;
    g.Recount();
    hl::Start();
    // A free entry goes straight to typing, while a used one needs the answer e first.
    hl::Keys(c.before.empty() ? "1\r" : "1\re\r");
    hl::Keys(c.keys + "\r0\r");
    c.run(g);
    EXPECT_EQ(c.entry(g), c.after) << c.name;
  }
}

TEST(Editors, SidesListsNumbersUpTo50) {
  State g;
  // Built, not assigned from a literal: GCC 12 at -O3 warns falsely (-Wrestrict) on the latter.
  for (int k = 1; k <= kSides; ++k) g.sc[k] = std::string(1, 'x');
  g.Recount();
  hl::Start();
  hl::Keys("0\r");
  Sides(g);
  EXPECT_EQ(Trim(hl::Row(1)), "Number of items used:  50");
  std::string numbers;
  // Nine numbers of one digit and 41 of two, each with a space, make 9 * 2 + 41 * 3 = 141
  // characters, so the list runs on from row 3 into row 4.
  for (int k = 1; k <= kSides; ++k) numbers += std::to_string(k) + " ";
  EXPECT_EQ(Rows(3, 4), Trim(numbers)) << hl::Dump();
}

}  // namespace
