// Sentence generation: subject, verb, one reason of each set, a full stop and now and then a side
// comment, each part drawn at random from the used entries of its list.
#include "generate.h"

namespace blathermill {

using namespace titscr;

namespace {

constexpr std::string_view kSubjectMarker = "(s)";

// Finishes the copy file however the run ends, so that a break keeps the sentences shown so far.
class CopyGuard {
 public:
  explicit CopyGuard(TextFile& f) : f_(f) {}
  ~CopyGuard() {
    if (f_.IsOpen()) f_.Close();
  }
  CopyGuard(const CopyGuard&) = delete;
  CopyGuard& operator=(const CopyGuard&) = delete;

 private:
  TextFile& f_;
};

// An entry number of `list`: a used one whenever the list has any.
int Choose(const List& list, int16_t count) {
  int n = Random(kEntries) + 1;
  while (IsFree(list[n]) && count != 0) n = Random(kEntries) + 1;
  return n;
}

}  // namespace

void Go(State& g, int16_t dt, char tf) {
  const bool copy = tf == 'Y';
  bool copying = false;  // the copy file is open and fine
  CopyGuard guard(g.out);

  // Writes `t` on the screen and into the copy.
  auto Print = [&](std::string_view t) {
    Write(t);
    if (copying) g.out.Write(t);
  };
  // The space in front of a sentence part, unless the part brings its own punctuation.
  auto Mark = [&](const std::string& t) {
    if (t.starts_with(",") || t.starts_with(";") || t.starts_with("--") || IsFree(t)) return;
    Print(" ");
  };
  // One reason, with its first subject marker replaced by a subject drawn for it.
  auto Reason = [&](const std::string& t) {
    Mark(t);
    if (IsFree(t)) return;
    const auto marker = t.find(kSubjectMarker);
    if (marker == std::string::npos) return Print(t);
    const int subject = Choose(g.is[kSubjects], g.s);
    std::string text = t;
    text.replace(marker, kSubjectMarker.size(), g.is[kSubjects][subject]);
    if (text.size() > kEntryChars) text.resize(kEntryChars);
    Print(text);
  };

  bool failed = false;  // the copy file failed and that has been reported
  if (copy) {
    std::string copy_name;
    FileSave(copy_name, "", "Enter the full filename:  ");
    g.out.Assign(copy_name);
    copying = g.out.Rewrite();
    if (!copying) {
      ReportFailure("Could not write", g.out);
      failed = true;
    }
  }

  if (!failed) {
    ClrScr();
    for (;;) {
      const std::string& subject = g.is[kSubjects][Choose(g.is[kSubjects], g.s)];
      const std::string& verb = g.is[kVerbs][Choose(g.is[kVerbs], g.v)];
      const int reason1 = Choose(g.is[kReasons1], g.r);
      const int reason2 = Choose(g.is[kReasons2], g.r2);
      const int reason3 = Choose(g.is[kReasons3], g.r3);
      int side = 0;
      bool with_side = false;
      do {
        side = Random(kSides) + 1;
        with_side = Random(3) == 0;
      } while (with_side && IsFree(g.sc[side]));

      if (!IsFree(subject)) Print(subject);
      Mark(verb);
      if (!IsFree(verb)) Print(verb);
      Reason(g.is[kReasons1][reason1]);
      Reason(g.is[kReasons2][reason2]);
      Reason(g.is[kReasons3][reason3]);
      Print(".");
      if (with_side) {
        Print("  ");
        Print(g.sc[side]);
        Print("!");
      }
      WriteLn();
      if (copying) {
        g.out.WriteLn();
        // A full device shows at once, not after an hour of sentences.
        if (!g.out.Flush()) {
          ReportFailure("Could not write", g.out);
          failed = true;
          break;
        }
      }
      Delay(dt);
      if (KeyPressed()) break;
    }
  }

  while (KeyPressed())
    if (ReadKey() == 0) ReadKey();
  if (g.out.IsOpen() && !g.out.Close() && !failed) ReportFailure("Could not write", g.out);
  GotoXY(1, 25);
  Write("Press a key to return to menu");
  g.ch = ReadKey();
  if (g.ch == 0) ReadKey();
}

}  // namespace blathermill
