// The list editors. All four run the same steps; a small table of texts and sizes holds what
// differs between them.
#include "editors.h"

#include <string>

namespace blathermill {

namespace {

// What one editor says and how long its entries are.
struct Texts {
  std::string heading;     // before the entry number: "Subject #"
  int last;                // highest entry number
  const char* numMsg;      // a number out of range
  const char* ansMsg;      // an answer other than E, D or I
  const char* typeLine;    // first line before the edit
  const char* lengthLine;  // third line before the edit
  int editLen;             // characters the edit allows
  int keep;                // characters stored at most
};

// Runs one editor over `list`, keeping `count` equal to its used entries.
template <class T>
void EditEntries(State& g, T& list, int16_t& count, const Texts& t) {
  for (;;) {
    titscr::ClrScr();
    titscr::Write("Number of items used:  ");
    titscr::WriteLn(count);
    titscr::WriteLn("Number of the items used:  ");
    for (int n = 1; n <= t.last; ++n) {
      if (IsFree(list[n])) continue;
      titscr::Write(n);
      titscr::Write(' ');
    }
    titscr::WriteLn();
    int16_t number = 0;
    titscr::NumQues("Which one do you want to add or edit?  (\"0\" to exit) ", t.numMsg,
                    titscr::Nums(0, t.last), number);
    if (number == 0) return;
    std::string& entry = list[number];
    if (!IsFree(entry)) {
      titscr::Write(t.heading);
      titscr::Write(number);
      titscr::WriteLn(":");
      titscr::WriteLn(entry);
      char ch = 0;
      titscr::AnsQues("Do you want to Edit, Delete, or Ignore?  ", t.ansMsg, titscr::Chars("DEI"),
                      ch);
      if (ch == 'I') continue;
      if (ch == 'D') {
        entry = kFreeSlot;
        --count;
        g.modify = true;
        continue;
      }
      g.z = entry;
    } else {
      titscr::Write(t.heading);
      titscr::Write(number);
      titscr::WriteLn(" doesn't exist");
      ++count;
      g.z.clear();
    }
    titscr::WriteLn(t.typeLine);
    titscr::WriteLn("Remember, if you want to change it, you'll have to retype it");
    titscr::WriteLn(t.lengthLine);
    titscr::WriteLn("Currently:");
    titscr::Edit(1, titscr::WhereY(), t.editLen, g.z);
    entry = g.z.substr(0, static_cast<std::size_t>(t.keep));
    g.modify = true;
    g.z.clear();
  }
}

}  // namespace

void Subjects(State& g) {
  static const Texts t{"Subject #",
                       kEntries,
                       "Try 1 to 100 please!",
                       "Answer a E, D, or an I please!",
                       "Type the subject now:",
                       "Make this only 80 characters",
                       80,
                       kEntryChars};
  EditEntries(g, g.is[kSubjects], g.s, t);
}

void Verbs(State& g) {
  static const Texts t{"Verb #",
                       kEntries,
                       "Try 1 to 100 please!",
                       "Answer a E, D, or I please!",
                       "Type the verb now:",
                       "Make this only 80 characters",
                       80,
                       kEntryChars};
  EditEntries(g, g.is[kVerbs], g.v, t);
}

void Reasons(State& g, int16_t c) {
  const Texts t{"Reason Set " + std::to_string(c - 2) + ", #",
                kEntries,
                "Try 1 to 100 please!",
                "Answer a E, D, or I please!",
                "Type the reason now:",
                "Make this only 80 characters",
                80,
                kEntryChars};
  EditEntries(g, g.is[c], g.Count(c), t);
}

void Sides(State& g) {
  static const Texts t{"Side Comment #",
                       kSides,
                       "Try 1 to 50 please!",
                       "Answer an E, D, or I please!",
                       "Type the side comment now:",
                       "Make this only 255 characters",
                       255,
                       kSideChars};
  EditEntries(g, g.sc, g.nsc, t);
}

}  // namespace blathermill
