// Hostile replies at every question of the sentence generator and in its editor: words, numbers
// past 16 and 32 bits, 200-character lines, control and extended keys, pasted escape sequences,
// keys typed during a pause. The question is asked again or the key ignored; nothing breaks.
#include "menu.h"
#include "mill_test.h"
#include "support/scratch_folder.h"

using namespace blathermill;
using namespace mill_test;

namespace {

// A reply typed at a question that wants a number, and whether it is refused (a line with
// nothing in it is skipped instead: the question waits for another line).
struct Reply {
  const char* name;
  std::string keys;
  bool refused;
};

// Every control key that line input ignores (all but Backspace, Enter and Escape).
std::string IgnoredControls() {
  std::string s;
  for (int c = 1; c < 32; ++c)
    if (c != 8 && c != 13 && c != 27) s.push_back(static_cast<char>(c));
  return s;
}

const Reply kReplies[] = {
    {"a word", "seven", true},
    {"a number with letters after it", "12x", true},
    {"only a sign", "-", true},
    {"an exponent", "1e3", true},
    {"hexadecimal", "0x10", true},
    {"just past 16 bits", "32768", true},
    {"below 16 bits", "-32769", true},
    {"16 bits and one: 1 if wrapped", "65537", true},
    {"32 bits and one: 1 if wrapped", "4294967297", true},
    {"past 64 bits", "99999999999999999999999", true},
    {"200 digits", std::string(200, '9'), true},
    {"200 letters", std::string(200, 'a'), true},
    {"a code page 437 letter", "\x82", true},
    {"the delete byte", "\x7f", true},
    {"an escape sequence pasted after a number", "5\x1b[31m", true},
    {"every ignored control key", IgnoredControls(), false},
    {"extended keys", hl::key::Up + hl::key::F1 + hl::key::Del, false},
    {"blanks", "    ", false},
};

// Keys typed at given times of the virtual clock.
using Timed = std::vector<std::pair<uint64_t, std::string>>;

// The keys that stop the sentences a while after they started, then end the program.
const Timed kStopAndQuit = {{10000, "x"}, {11000, "q"}, {12000, "14\r"}};

class Hostile : public support::InsideScratchFolder<> {
 protected:
  // Runs the program on `g` with `keys` at the menu and `later` typed at their times; returns
  // the exit code.
  int Run(const std::string& keys, const Timed& later = {}) {
    hl::Start();
    hl::Keys(" ");
    hl::KeysAt(1000, keys);
    for (const auto& [at, k] : later) hl::KeysAt(at, k);
    return hl::RunProgram([&] { Menu(g); });
  }
  State g;
};

TEST_F(Hostile, EveryNumberQuestionAsksAgainUntilItGetsANumberItTakes) {
  struct Question {
    const char* name;
    std::string before;  // keys that bring the question
    const char* prompt;  // the question, asked again
    const char* message;
    std::string after;  // a reply it takes, and on to the end of the program
    Timed later;        // typed a while after
  } questions[] = {
      {"menu", "", "Your Choice:", "Invalid Number!", "14\r", {}},
      {"delay", "7\r", "Enter delay time:  (100-10000)", "Invalid number!", "100\rn\r",
       kStopAndQuit},
      {"entry number",
       "1\r",
       "Which one do you want to add or edit?",
       "Try 1 to 100 please!",
       "0\r14\r",
       {}},
      {"side comment number",
       "6\r",
       "Which one do you want to add or edit?",
       "Try 1 to 50 please!",
       "0\r14\r",
       {}},
  };
  for (const auto& q : questions) {
    for (const auto& r : kReplies) {
      // Input ends after the reply: the question stands again, under the message if refused.
      g.Clear();
      Run(q.before + r.keys + "\r");
      const std::string screen = hl::Dump();
      EXPECT_EQ(Count(Rows(1, 25), q.message), r.refused ? 1 : 0)
          << q.name << ", " << r.name << "\n"
          << screen;
      const int y = hl::CursorY();
      EXPECT_TRUE(
          Trim(hl::Row(y)).starts_with(q.prompt) ||
          (!r.refused && Trim(hl::Row(y)).empty() && Trim(hl::Row(y - 1)).starts_with(q.prompt)))
          << q.name << ", " << r.name << "\n"
          << screen;
      // And then a reply it takes goes on as usual.
      g.Clear();
      EXPECT_EQ(Run(q.before + r.keys + "\r" + q.after, q.later), 0) << q.name << ", " << r.name;
      EXPECT_EQ(hl::KeysLeft(), 0u) << q.name << ", " << r.name;
      EXPECT_FALSE(g.modify) << q.name << ", " << r.name;
    }
  }
}

TEST_F(Hostile, EveryLetterQuestionAsksAgainUntilItGetsALetterItTakes) {
  // Subject 1 is used, so the editor asks whether to edit, delete or ignore it.
  support::WriteBytes("L.BMD", FreeFile({{1, "Tom"}}));
  struct Question {
    const char* name;
    std::string before;
    const char* prompt;
    const char* message;
    std::string after;
    Timed later;
  } questions[] = {
      {"edit, delete or ignore",
       "10\rL\r1\r1\r",
       "Do you want to Edit, Delete, or Ignore?",
       "Answer a E, D, or an I please!",
       "i\r0\r14\r",
       {}},
      {"copy the sentences", "10\rL\r7\r100\r", "Do you want to have the data in a file also?",
       "Answer a Y or N please!", "n\r", kStopAndQuit},
  };
  const std::string replies[] = {
      "", "x", std::string(200, 'z'), "\x82", IgnoredControls(), " y", "\x1b[Ay", hl::key::Up};
  for (const auto& q : questions) {
    for (const auto& r : replies) {
      g.Clear();
      Run(q.before + r + "\r");
      const std::string screen = hl::Dump();
      EXPECT_EQ(Count(Rows(1, 25), q.message), 1) << q.name << ", " << r << "\n" << screen;
      EXPECT_TRUE(Trim(hl::Row(hl::CursorY())).starts_with(q.prompt)) << q.name << ", " << r << "\n"
                                                                      << screen;
      g.Clear();
      EXPECT_EQ(Run(q.before + r + "\r" + q.after, q.later), 0) << q.name << ", " << r;
      EXPECT_EQ(g.is[kSubjects][1], "Tom") << q.name;
    }
  }
}

TEST_F(Hostile, FileNamesOfEveryKindAreOnlyFileNames) {
  // Names that are no file, or that a shell would take for something else, are asked again;
  // nothing is run and nothing but the typed name is created.
  const std::string names[] = {std::string(200, 'n'),
                               "$(touch pwned)",
                               "; touch pwned",
                               "../../../../../../../../proc/x",
                               "*",
                               "a\x1b[2Jb"};
  for (const auto& name : names) {
    g.Clear();
    Run("10\r" + name + "\r");
    const std::string line = name.size() > 75
                                 ? "That name is too long!  Use at most 75 characters please!"
                                 : "File Not Found!  Try Again!";
    EXPECT_EQ(Count(Rows(1, 25), line), 1) << name << "\n" << hl::Dump();
    EXPECT_TRUE(Trim(hl::Row(hl::CursorY())).starts_with("Enter the filename without extension:"))
        << name << "\n"
        << hl::Dump();
    EXPECT_EQ(support::Names(), std::vector<std::string>{}) << name;
  }
}

TEST_F(Hostile, TheEditorTakesEveryCharacterWithinItsField) {
  // Every byte a key can give but Enter, Backspace and the extended-key prefix; extended keys
  // the editor has no use for do nothing.
  std::string typed;
  for (int c = 1; c < 256; ++c)
    if (c != 8 && c != 13) typed.push_back(static_cast<char>(c));
  const std::string unused = hl::key::Up + hl::key::Down + hl::key::F1 + hl::key::PgUp +
                             hl::key::Ins + std::string{'\0', 1};
  EXPECT_EQ(Run("1\r1\r" + unused + typed + unused + "\r0\r14\ry\r"), 0);
  // The field holds 80: past that, each character typed goes in at the last place and pushes out
  // the one before.
  EXPECT_EQ(g.is[kSubjects][1], typed.substr(0, 79) + typed.back());
  EXPECT_EQ(g.s, 1);
}

TEST_F(Hostile, WhatTheEditorTookSurvivesASaveAndALoad) {
  // Every character a terminal delivers as a character: not Ctrl-Z, which suspends the program,
  // nor the line feed, which arrives as Enter.
  std::string side;
  for (int c = 1; c < 256 && side.size() < 250; ++c)
    if (c != 8 && c != 10 && c != 13 && c != 26) side.push_back(static_cast<char>(c));
  EXPECT_EQ(Run("6\r50\r" + side + "\r0\r9\rALL\r14\r"), 0);
  ASSERT_EQ(g.sc[50], side);
  State again;
  hl::Start();
  hl::Keys(" ");
  hl::KeysAt(1000, "10\rALL\r14\r");
  EXPECT_EQ(hl::RunProgram([&] { Menu(again); }), 0);
  EXPECT_EQ(again.sc[50], side);
  EXPECT_EQ(again.nsc, 1);
}

TEST_F(Hostile, KeysTypedDuringTheSentencesStopThemAndGoNoFurther) {
  support::WriteBytes("L.BMD", FreeFile({{1, "Tom"}}));
  hl::Start();
  hl::Keys(" ");
  hl::KeysAt(1000, "10\rL\r7\r1000\rn\r");
  // Typed during the pause after a sentence: the first stops them, the rest are dropped, so
  // the menu never sees "8" and saves nothing under the name.
  hl::KeysAt(2500, "x8\rNEW\r" + hl::key::Up + "\x1b[1;5A");
  hl::KeysAt(10000, "q");
  hl::KeysAt(11000, "14\r");
  EXPECT_EQ(hl::RunProgram([&] { Menu(g); }), 0);
  EXPECT_EQ(support::Names(), std::vector<std::string>{"L.BMD"});
}

}  // namespace
