// Internal header, not installed: the console of the tests, run on the headless device: scripted
// keys, a virtual clock whose waits return at once, and the screen model open for reading. Only
// tests, fuzz targets and benchmarks link it; the programs never do.
//
// Failure: as the terminal's: once the script is used up, a wait for a key ends the program as an
// end of input would (a Halt that RunProgram turns into its exit code).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "keys.h"
#include "screen.h"

namespace titscr::headless {

// Key byte sequences as the queue receives them.
namespace key {
inline const std::string Up{'\0', scan::Up}, Down{'\0', scan::Down}, Left{'\0', scan::Left},
    Right{'\0', scan::Right}, Home{'\0', scan::Home}, End{'\0', scan::End}, PgUp{'\0', scan::PgUp},
    PgDn{'\0', scan::PgDn}, Ins{'\0', scan::Ins}, Del{'\0', scan::Del}, F1{'\0', scan::F1},
    F10{'\0', scan::F10};
constexpr char Enter = 13, Esc = 27, Backspace = 8, Tab = 9;
}  // namespace key

// A fresh console on the headless backend: blank 80x25 model, empty queue, clock at 0, the
// toolkit's `ch` back to "Y", and `max_rows` rows offered for the small font.
void Start(int max_rows = 50);
// Keys that are waiting now.
void Keys(std::string_view bytes);
// Keys that arrive when the virtual clock reaches `at_ms`.
void KeysAt(uint64_t at_ms, std::string_view bytes);
// Keys that arrive `after_ms` from now.
void KeysAfter(uint64_t after_ms, std::string_view bytes);
// Keys scripted but not read yet, those due later included.
std::size_t KeysLeft();
// Virtual milliseconds since Start.
uint64_t Now();
// How long polling may go on with no key left in the script before input counts as ended.
void SetIdleLimit(uint64_t ms);
// The window is too small to show the screen from `from_ms` until `until_ms` on the virtual
// clock, as a terminal is while it shows its notice asking for a larger window.
void HiddenBetween(uint64_t from_ms, uint64_t until_ms);

// The screen model, as the program left it.
const Screen& Model();
// Row y as text (80 bytes, code page 437).
std::string Row(int y);
// The text of row y from column x, `n` cells long.
std::string Text(int x, int y, int n);
// Rows 1..rows joined by "\n", trailing blanks cut: for a failure message.
std::string Dump();
// A cell of the model and the cursor.
Cell At(int x, int y);
int CursorX();
int CursorY();
// Bells rung since Start.
int Bells();
// How often the model was pushed to the backend since Start.
int Presents();

// Runs `program` as Run does on the terminal: returns its exit code, calls the abandon handler
// when input ends (the script runs out) or a Halt says so.
int RunProgram(const std::function<void()>& program);

}  // namespace titscr::headless
