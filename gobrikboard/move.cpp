// Moving a piece: walls, the pen exit, meetings, eating, the fruit, teleport pads and the pay-out
// for the dots of a finished move.
#include "move.h"

#include <algorithm>
#include <string>

#include "board.h"
#include "dice.h"
#include "panel.h"
#include "players.h"
#include "scoring.h"
#include "tape.h"
#include "titscr.h"

namespace gobrik {

using titscr::Delay;
using titscr::Write;

namespace {

// How long an event's text stands before it is wiped.
constexpr int kEventMs = 1500;

// The cell one step from `at` in direction d (2 down, 4 left, 6 right, 8 up).
Spot Toward(const Spot& at, int d) {
  return At(at[1] + (d == 2) - (d == 8), at[2] + (d == 6) - (d == 4));
}

// The direction of a cursor key's scan code; 0 for any other extended key.
int ArrowDirection(unsigned char scan) {
  if (scan == titscr::scan::Left) return 4;
  if (scan == titscr::scan::Up) return 8;
  if (scan == titscr::scan::Right) return 6;
  if (scan == titscr::scan::Down) return 2;
  return 0;
}

// Whether a piece stands on the pen's exit column.
bool AtPenExit(const Spot& at) {
  return at[1] >= kPenTop && at[1] <= kPenBottom && at[2] == kPenExit;
}

enum class Meeting { GoesOn, EndsMove };

// The Gobrik eats the ghost `ghost`; i is the piece that was met.
Meeting GhostEaten(State& g, int ghost, int i) {
  g.ng = std::min(g.ng + 1, 3);
  const bool reversed = g.mvs[ghost] > 0;
  const int points = reversed ? 500 : 300 * g.ng;
  Say(PanelLine::Message, reversed
                              ? std::string("Ghost, No Pellet = 500")
                              : "Ghost #" + std::to_string(g.ng) + " = " + std::to_string(points));
  Delay(kEventMs);
  Wipe(PanelLine::Message, 24);
  g.gh[ghost] = g.strt[ghost];
  ExtraGuy(g, points, g.gbrk);
  g.mvs[i] = 0;
  return g.pr == g.gbrk ? Meeting::GoesOn : Meeting::EndsMove;
}

// The ghost `ghost` eats the Gobrik and takes the role, or a new Gobrik is rolled for when that
// ghost has no lives; pr ends one lower.
Meeting GobrikEaten(State& g, int ghost) {
  Say(PanelLine::Message, "Gobrik got eaten");
  Delay(kEventMs);
  ExtraGuy(g, 500, ghost);
  // A Gobrik with no lives left (chosen when everyone was out) stays at 0, so the game can
  // still end.
  if (g.nl[g.gbrk] > 0) --g.nl[g.gbrk];
  for (int x = 1; x <= g.np; ++x) g.mvs[x] = 0;
  if (g.nl[ghost] > 0) {
    g.gbrk = ghost;
    for (int x = 1; x <= g.np; ++x)
      if (x != g.gbrk) g.gh[x] = g.strt[x];
  } else {
    for (int x = 1; x <= g.np; ++x)
      if (g.nl[x] == 0) g.s[x] = true;
    DetGobrik(g, g.s);
    // The roll-off's lines ran down the game screen and scrolled it; start the next redraw
    // from a blank screen so nothing of them is left in the panel.
    titscr::ClrScr();
  }
  g.gh[g.pr] = At(g.sy, g.sx);
  if (g.npp > 0) g.npp /= 2;
  --g.pr;
  return Meeting::EndsMove;
}

// The mover, a ghost, pushes ghost i one cell further; a push into a wall kills it. The mover
// stays on its own cell.
void Collision(State& g, int i, int drct, Spot& target) {
  Say(PanelLine::Message, "Collision");
  Delay(kEventMs);
  Wipe(PanelLine::Message, 9);
  DrawCell(g, g.gh[i][1], g.gh[i][2], titscr::White);
  g.gh[i] = Toward(g.gh[i], drct);
  target = g.gh[g.pr];
  if (Passable(CellAt(g.brd, g.gh[i][1], g.gh[i][2]))) return;
  Say(PanelLine::Message, "Ghost killed");
  Delay(kEventMs);
  Wipe(PanelLine::Message, 12);
  ExtraGuy(g, 500, g.pr);
  g.mvs[i] = 0;
  g.gh[i] = g.strt[i];
}

// Settles the meetings of the mover with every piece on the target, in player order.
Meeting Meetings(State& g, int drct, Spot& target) {
  for (int i = 1; i <= g.np; ++i) {
    if (i == g.pr || g.gh[i] != target) continue;
    if (g.pr != g.gbrk && i != g.gbrk) {
      Collision(g, i, drct, target);
      continue;
    }
    const int ghost = g.pr == g.gbrk ? i : g.pr;
    const Meeting m = Edible(g, ghost) ? GhostEaten(g, ghost, i) : GobrikEaten(g, ghost);
    if (m == Meeting::EndsMove) return m;
  }
  return Meeting::GoesOn;
}

// What the mover meets on the cell it entered: the fruit, a dot or a pellet for the Gobrik, and
// a teleport pad for anyone. Counts the dots eaten in nd.
void Enter(State& g, int& nd) {
  Spot& at = g.gh[g.pr];
  const bool gobrik = g.pr == g.gbrk;
  if (gobrik && g.nf > 0 && at == At(g.fy, g.fx)) {
    Say(PanelLine::Message, FruitName(g));
    ExtraGuy(g, Fruit(g), g.pr);
    Delay(kEventMs);
    Wipe(PanelLine::Message, 19);
    g.nf = 0;
  }
  const unsigned char c = CellAt(g.brd, at[1], at[2]);
  if (gobrik && c == kDot) {
    ++nd;
    g.brd[at[1]][at[2]] = kFloor;
  } else if (gobrik && c == kPellet) {
    g.npp += Pellet(g) + 1;
    for (int x = 1; x <= kPlayers; ++x) g.mvs[x] = 0;
    ExtraGuy(g, 50, g.pr);
    g.brd[at[1]][at[2]] = kFloor;
  }
  if (!Pad(c)) return;
  for (int row = 1; row <= kRows; ++row)
    for (int col = 1; col <= kCols; ++col)
      if (g.brd[row][col] == c && At(row, col) != at) {
        at = At(row, col);
        return;
      }
}

}  // namespace

bool InPen(int row, int col) {
  return row >= kPenTop && row <= kPenBottom && col >= kPenLeft && col <= kPenRight;
}

void MoveGuy(State& g) {
  int drct = 0;  // no direction yet; kept from step to step
  int nd = 0;
  const int steps = g.r + g.r2;

  // Reads the keys for one step: a direction, or Q to ask to quit. Once the move has a
  // direction, any other key repeats it.
  auto direction = [&] {
    do {
      g.ch = TakeMoveKey(g, steps - g.cnt + 1);
      const auto k = static_cast<unsigned char>(g.ch);
      if (k == 0) {
        g.ch = TakeScanKey(g);
        if (const int d = ArrowDirection(static_cast<unsigned char>(g.ch))) drct = d;
      } else if (k == '2' || k == '4' || k == '6' || k == '8') {
        drct = k - '0';
      } else if (k == 'Q' || k == 'q') {
        g.yeast = true;
        return;
      }
    } while (drct == 0);
  };

  Say(PanelLine::Move, "Move Guy");
  g.cnt = 1;
  while (g.cnt <= steps) {
    ShowStepsLeft(steps - g.cnt + 1);
    direction();
    if (g.yeast) return;
    while (AtPenExit(g.gh[g.pr]) && drct == 4) {
      Write('\a');
      direction();
      if (g.yeast) return;
    }
    Spot target = Toward(g.gh[g.pr], drct);
    const bool valid = Passable(CellAt(g.brd, target[1], target[2]));
    if (Meetings(g, drct, target) == Meeting::EndsMove) return;
    if (!valid) continue;  // a wall uses no step

    DrawCell(g, g.gh[g.pr][1], g.gh[g.pr][2], titscr::White);
    g.gh[g.pr] = target;
    Enter(g, nd);
    for (int i = 1; i <= g.np; ++i) DrawPiece(g, i);
    titscr::TextColor(titscr::White);
    ++g.cnt;
  }

  if (g.pr != g.gbrk && InPen(g.gh[g.pr][1], g.gh[g.pr][2])) g.gh[g.pr][2] = kPenExit;
  if (nd == 0) return;
  Say(PanelLine::Message, "Points for Dots:  " + std::to_string(Dots(nd)));
  ExtraGuy(g, Dots(nd), g.pr);
  g.nde[g.pr] += nd;
  Delay(kEventMs);
  Wipe(PanelLine::Message, 22);
}

}  // namespace gobrik
