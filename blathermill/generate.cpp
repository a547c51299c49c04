// The sentence stream: sentences at a chosen pace until a key is pressed, optionally copied into
// a text file.
#include "generate.h"

#include "sentence.h"

namespace blathermill {

using namespace titscr;

namespace {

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
      Print(Sentence(g));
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
