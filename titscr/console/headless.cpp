// The tests' console: a program run on the headless device, its keys scripted and its model read.
#include "headless.h"

#include "console.h"
#include "headless_device.h"
#include "the_console.h"

namespace titscr::headless {
namespace {

HeadlessDevice* current = nullptr;

// The headless backend in use, started on first use.
HeadlessDevice& TheHeadless() {
  if (!current) Start();
  return *current;
}

}  // namespace

void Start(int max_rows) {
  static HeadlessDevice* previous = nullptr;
  delete previous;
  current = previous = new HeadlessDevice(max_rows);
  Attach(current);
  titscr::ch = 'Y';
}

void Keys(std::string_view bytes) {
  TheHeadless().Add(TheHeadless().Now(), bytes);
}
void KeysAt(uint64_t at_ms, std::string_view bytes) {
  TheHeadless().Add(at_ms, bytes);
}
void KeysAfter(uint64_t after_ms, std::string_view bytes) {
  TheHeadless().Add(TheHeadless().Now() + after_ms, bytes);
}
std::size_t KeysLeft() {
  return TheHeadless().Left() + TheConsole().keys.size();
}
uint64_t Now() {
  return TheHeadless().Now();
}
void SetIdleLimit(uint64_t ms) {
  TheHeadless().SetIdleLimit(ms);
}
void HiddenBetween(uint64_t from_ms, uint64_t until_ms) {
  TheHeadless().HiddenBetween(from_ms, until_ms);
}

const Screen& Model() {
  return TheConsole().screen;
}

std::string Text(int x, int y, int n) {
  std::string s;
  for (int i = 0; i < n && x + i <= Screen::kCols; ++i)
    s.push_back(static_cast<char>(Model().at(x + i, y).ch));
  return s;
}

std::string Row(int y) {
  return Text(1, y, Screen::kCols);
}

std::string Dump() {
  std::string out;
  for (int y = 1; y <= Model().rows(); ++y) {
    std::string r = Row(y);
    r.erase(r.find_last_not_of(' ') + 1);
    out += r;
    out += '\n';
  }
  return out;
}

Cell At(int x, int y) {
  return Model().at(x, y);
}
int CursorX() {
  return Model().x();
}
int CursorY() {
  return Model().y();
}
int Bells() {
  return TheHeadless().bells() + Model().bells();
}
int Presents() {
  return TheHeadless().presents();
}

int RunProgram(const std::function<void()>& program) {
  HeadlessDevice& h = TheHeadless();
  // RunOn detaches the console at the end; keep the model readable for the test afterwards.
  Screen kept;
  int code = RunOn(h, program, [&] { kept = TheConsole().screen; });
  Attach(current);
  TheConsole().screen = kept;
  return code;
}

}  // namespace titscr::headless
