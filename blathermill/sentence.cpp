// Sentence building: each part drawn from the used entries of its list, a space in front of every
// part that brings no punctuation of its own, and a subject put in for the marker of a reason.
#include "sentence.h"

namespace blathermill {

namespace {

constexpr std::string_view kSubjectMarker = "(s)";

// An entry number of `list`: a used one whenever the list has any.
int Choose(const List& list, int16_t count) {
  int n = titscr::Random(kEntries) + 1;
  while (IsFree(list[n]) && count != 0) n = titscr::Random(kEntries) + 1;
  return n;
}

}  // namespace

std::string Sentence(const State& g) {
  std::string out;
  // The space in front of a sentence part, unless the part brings its own punctuation.
  auto Mark = [&](const std::string& t) {
    if (t.starts_with(",") || t.starts_with(";") || t.starts_with("--") || IsFree(t)) return;
    out += ' ';
  };
  // One reason, with its first subject marker replaced by a subject drawn for it.
  auto Reason = [&](const std::string& t) {
    Mark(t);
    if (IsFree(t)) return;
    const auto marker = t.find(kSubjectMarker);
    if (marker == std::string::npos) {
      out += t;
      return;
    }
    const int subject = Choose(g.is[kSubjects], g.s);
    std::string text = t;
    text.replace(marker, kSubjectMarker.size(), g.is[kSubjects][subject]);
    if (text.size() > kEntryChars) text.resize(kEntryChars);
    out += text;
  };

  const std::string& subject = g.is[kSubjects][Choose(g.is[kSubjects], g.s)];
  const std::string& verb = g.is[kVerbs][Choose(g.is[kVerbs], g.v)];
  const int reason1 = Choose(g.is[kReasons1], g.r);
  const int reason2 = Choose(g.is[kReasons2], g.r2);
  const int reason3 = Choose(g.is[kReasons3], g.r3);
  int side = 0;
  bool with_side = false;
  do {
    side = titscr::Random(kSides) + 1;
    with_side = titscr::Random(3) == 0;
  } while (with_side && IsFree(g.sc[side]));

  if (!IsFree(subject)) out += subject;
  Mark(verb);
  if (!IsFree(verb)) out += verb;
  Reason(g.is[kReasons1][reason1]);
  Reason(g.is[kReasons2][reason2]);
  Reason(g.is[kReasons3][reason3]);
  out += '.';
  if (with_side) {
    out += "  ";
    out += g.sc[side];
    out += '!';
  }
  return out;
}

}  // namespace blathermill
