// The sentence stream: sentences at a chosen pace until a key is pressed, optionally copied into
// a text file.
#include "generate.h"

#include "sentence.h"

namespace blathermill {

namespace {

// Finishes the copy file however the run ends, so that a break keeps the sentences shown so far.
class CopyGuard {
 public:
  explicit CopyGuard(titscr::TextFile& f) : f_(f) {}
  ~CopyGuard() {
    if (f_.IsOpen()) f_.Close();
  }
  CopyGuard(const CopyGuard&) = delete;
  CopyGuard& operator=(const CopyGuard&) = delete;

 private:
  titscr::TextFile& f_;
};

}  // namespace

void Go(State& g, int16_t dt, char tf) {
  const bool copy = tf == 'Y';
  bool copying = false;  // the copy file is open and fine
  CopyGuard guard(g.out);

  // Writes `t` on the screen and into the copy.
  auto Print = [&](std::string_view t) {
    titscr::Write(t);
    if (copying) g.out.Write(t);
  };

  bool failed = false;  // the copy file failed and that has been reported
  if (copy) {
    std::string copy_name;
    titscr::FileSave(copy_name, "", "Enter the full filename:  ");
    g.out.Assign(copy_name);
    copying = g.out.Rewrite();
    if (!copying) {
      ReportFailure("Could not write", g.out);
      failed = true;
    }
  }

  if (!failed) {
    titscr::ClrScr();
    for (;;) {
      Print(Sentence(g));
      titscr::WriteLn();
      if (copying) {
        g.out.WriteLn();
        // A full device shows at once, not after an hour of sentences.
        if (!g.out.Flush()) {
          ReportFailure("Could not write", g.out);
          failed = true;
          break;
        }
      }
      titscr::Delay(dt);
      if (titscr::KeyPressed()) break;
    }
  }

  while (titscr::KeyPressed())
    if (titscr::ReadKey() == 0) titscr::ReadKey();
  if (g.out.IsOpen() && !g.out.Close() && !failed) ReportFailure("Could not write", g.out);
  titscr::GotoXY(1, 25);
  titscr::Write("Press a key to return to menu");
  g.ch = titscr::ReadKey();
  if (g.ch == 0) titscr::ReadKey();
}

}  // namespace blathermill
