// Sentence building: each part drawn from the used entries of its list, a space in front of every
// part that brings no punctuation of its own, and a subject put in for the marker of a reason.
#include "sentence.h"

namespace blathermill {

using namespace titscr;

namespace {

constexpr std::string_view kSubjectMarker = "(s)";

// An entry number of `list`: a used one whenever the list has any.
int Choose(const List& list, int16_t count) {
  int n = Random(kEntries) + 1;
  while (IsFree(list[n]) && count != 0) n = Random(kEntries) + 1;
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
    const auto tp = t.find(kSubjectMarker);
    if (tp == std::string::npos) {
      out += t;
      return;
    }
    const int ts = Choose(g.is[kSubjects], g.s);
    std::string text = t;
    text.replace(tp, kSubjectMarker.size(), g.is[kSubjects][ts]);
    if (text.size() > kEntryChars) text.resize(kEntryChars);
    out += text;
  };

  const int a = Choose(g.is[kSubjects], g.s);
  const int b = Choose(g.is[kVerbs], g.v);
  const int c = Choose(g.is[kReasons1], g.r);
  const int d = Choose(g.is[kReasons2], g.r2);
  const int e = Choose(g.is[kReasons3], g.r3);
  int f = 0;
  bool dis = false;
  do {
    f = Random(kSides) + 1;
    dis = Random(3) == 0;
  } while (dis && IsFree(g.sc[f]));

  if (!IsFree(g.is[kSubjects][a])) out += g.is[kSubjects][a];
  Mark(g.is[kVerbs][b]);
  if (!IsFree(g.is[kVerbs][b])) out += g.is[kVerbs][b];
  Reason(g.is[kReasons1][c]);
  Reason(g.is[kReasons2][d]);
  Reason(g.is[kReasons3][e]);
  out += '.';
  if (dis) {
    out += "  ";
    out += g.sc[f];
    out += '!';
  }
  return out;
}

}  // namespace blathermill
