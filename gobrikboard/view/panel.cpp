// Where each item of the side panel stands and how wide it is drawn.
#include "panel.h"

#include <string>

#include "titscr.h"

namespace gobrik {

using titscr::GotoXY;
using titscr::Write;

namespace {

constexpr int kLeft = 55;                             // the panel's first column
constexpr int kWidth = 26;                            // from there to the right edge
constexpr int kMarkColumn = 65;                       // after the name's 10 characters
constexpr int kScoreColumn = 70;                      // right of the name
constexpr int kDotsColumn = 60;                       // right of the lives
constexpr int kCounterColumn = 75;                    // the reversal counter
constexpr int kStepsColumn = 70;                      // beside the move's line
constexpr int kFruitColumn = 65, kPelletColumn = 73;  // the counters after the dots left
constexpr int kTurnTop = 15, kTurnBottom = 23;
constexpr int kScreenRow = 24, kCountersRow = 25;

// Each player has three rows: name and score, then lives, dots eaten and the reversal counter.
int NameRow(int i) {
  return 3 * i - 2;
}
int LivesRow(int i) {
  return 3 * i - 1;
}

// The row of each line of the turn area, in the order PanelLine names them.
constexpr Table<int, 8> kLineRow{15, 16, 17, 18, 20, 21, 22, 23};

int Row(PanelLine line) {
  return kLineRow[static_cast<int>(line) + 1];
}

// Writes blanks up to `column`, wiping what a longer earlier value left there.
void BlankTo(int column) {
  while (titscr::WhereX() < column) Write(' ');
}

void ShowPlayer(const State& g, int i) {
  GotoXY(kLeft, NameRow(i));
  Write(g.p[i]);
  GotoXY(kMarkColumn, NameRow(i));
  Write(g.seats.cpu[i] ? '*' : ' ');
  ShowScore(g, i);
  GotoXY(kLeft, LivesRow(i));
  Write("L ");
  Write(static_cast<long long>(g.nl[i]));
  BlankTo(kDotsColumn);
  ShowDotsEaten(g, i);
  GotoXY(kCounterColumn, LivesRow(i));
  if (g.mvs[i] > 0) {
    Write(static_cast<long long>(g.mvs[i]));
    BlankTo(kCounterColumn + 3);
  } else {
    Write("   ");
  }
}

}  // namespace

void ShowPanel(const State& g) {
  titscr::TextColor(titscr::White);
  for (int i = 1; i <= g.np; ++i) ShowPlayer(g, i);
  GotoXY(kLeft, kScreenRow);
  Write("Screen:  ");
  Write(g.srn);
  GotoXY(kLeft, kCountersRow);
  Write("NDL ");
  Write(g.ndl, 3);
  GotoXY(kFruitColumn, kCountersRow);
  Write("FM ");
  Write(g.nf, 2);
  GotoXY(kPelletColumn, kCountersRow);
  Write("PPM ");
  Write(g.npp, 2);
}

void ShowScore(const State& g, int i) {
  GotoXY(kScoreColumn, NameRow(i));
  Write(static_cast<long long>(g.sco[i]), 8);
}

void ShowDotsEaten(const State& g, int i) {
  GotoXY(kDotsColumn, LivesRow(i));
  Write("ND ");
  Write(static_cast<long long>(g.nde[i]), 3);
}

void Say(PanelLine line, std::string_view text) {
  GotoXY(kLeft, Row(line));
  Write(text);
}

void Wipe(PanelLine line, int cells) {
  Say(line, std::string(static_cast<std::size_t>(cells), ' '));
}

void ShowStepsLeft(int steps) {
  GotoXY(kStepsColumn, Row(PanelLine::Move));
  Write(steps, 2);
}

void ClearTurnArea() {
  for (int y = kTurnTop; y <= kTurnBottom; ++y) {
    GotoXY(kLeft, y);
    Write(std::string(kWidth, ' '));
  }
}

}  // namespace gobrik
