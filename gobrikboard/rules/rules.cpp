// The rules of steps, pads, meetings, eating and edibility.
#include "rules.h"

#include <algorithm>

#include "scoring.h"
#include "titscr.h"

namespace gobrik {

std::optional<Dir> DirOfKey(unsigned char k) {
  for (Dir d : kDirs)
    if (k == Key(d)) return d;
  return std::nullopt;
}

std::optional<Dir> DirOfArrow(unsigned char scan) {
  if (scan == titscr::scan::Left) return Dir::Left;
  if (scan == titscr::scan::Up) return Dir::Up;
  if (scan == titscr::scan::Right) return Dir::Right;
  if (scan == titscr::scan::Down) return Dir::Down;
  return std::nullopt;
}

// Does no bounds check, so the result can lie off the board; callers test it with MayEnter or
// OnBoard.
Spot Toward(const Spot& at, Dir d) {
  return At(at[1] + (d == Dir::Down) - (d == Dir::Up),
            at[2] + (d == Dir::Right) - (d == Dir::Left));
}

bool InPen(int row, int col) {
  return row >= kPenTop && row <= kPenBottom && col >= kPenLeft && col <= kPenRight;
}

// Only the step left from the exit column is barred, so a ghost that OutOfPen has put there cannot
// turn straight back in.
bool ExitBars(const Spot& at, Dir d) {
  return d == Dir::Left && at[1] >= kPenTop && at[1] <= kPenBottom && at[2] == kPenExit;
}

bool MayEnter(const Board& b, const Spot& target) {
  return Passable(CellAt(b, target[1], target[2]));
}

// Scans row by row for the first other cell with the same character: two matching pads swap, and a
// pad without a partner leaves the piece where it is.
Spot Landing(const Board& b, const Spot& at) {
  const unsigned char c = CellAt(b, at[1], at[2]);
  if (!Pad(c)) return at;
  for (int row = 1; row <= kRows; ++row)
    for (int col = 1; col <= kCols; ++col)
      if (b[row][col] == c && At(row, col) != at) return At(row, col);
  return at;
}

Spot OutOfPen(const Spot& at) {
  return InPen(at[1], at[2]) ? At(at[1], kPenExit) : at;
}

// Exactly one counter must be running: npp 3 with mvs 0 is edible, as is npp 0 with mvs 2, but 3
// with 2 is not.
bool Edible(int npp, int mvs) {
  return (npp > 0 && mvs == 0) || (npp == 0 && mvs > 0);
}

bool Edible(const State& g, int x) {
  return Edible(g.npp, g.mvs[x]);
}

int RunDown(int counter) {
  return std::max(counter - 1, 0);
}

// When two ghosts meet this gives the mover, which is harmless because Meet then returns Collision
// without reading edible.
int GhostIn(int mover, int met, int gbrk) {
  return mover == gbrk ? met : mover;
}

Meeting Meet(int mover, int met, int gbrk, bool edible) {
  if (mover != gbrk && met != gbrk) return Meeting::Collision;
  return edible ? Meeting::GhostEaten : Meeting::GobrikEaten;
}

bool EndsMove(Meeting m, bool gobrik_moves) {
  return m == Meeting::GobrikEaten || (m == Meeting::GhostEaten && !gobrik_moves);
}

// Stops at 3, so a fourth ghost counts as the third.
int OneMoreGhost(int ng) {
  return std::min(ng + 1, 3);
}

// Looks only at the cell itself, not at pieces standing there, and follows no pad jump.
std::optional<Spot> Pushed(const Board& b, const Spot& at, Dir d) {
  const Spot to = Toward(at, d);
  if (!MayEnter(b, to)) return std::nullopt;
  return to;
}

Food FoodOf(unsigned char c) {
  if (c == kDot) return Food::Dot;
  if (c == kPellet) return Food::Pellet;
  return Food::None;
}

bool FruitAt(const State& g, const Spot& at) {
  return g.nf > 0 && at == At(g.fy, g.fx);
}

int PelletPower(const State& g) {
  return Pellet(g) + 1;
}

}  // namespace gobrik
