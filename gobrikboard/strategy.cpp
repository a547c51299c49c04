// The computer's choice of a step. The board becomes a graph of steps (what cell a step enters,
// where the piece ends up after a pad's jump), distance fields are laid over it breadth-first,
// and the next few steps are searched in full with the rules of meetings and eating; the fields
// value the cell where that search stops.
#include "strategy.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

#include "board.h"
#include "move.h"
#include "scoring.h"

namespace gobrik {

namespace {

constexpr int kCells = kRows * kCols;
constexpr int kNone = -1;
constexpr int kFar = 1000;  // a distance that no move covers
constexpr int kMaxSteps = 12;
// How many steps are searched in full; beyond them the distance fields guess.
constexpr int kDepth = 6;

// Directions in key order: down, left, right, up.
constexpr char kKeys[4] = {'2', '4', '6', '8'};
constexpr int kDRow[4] = {1, 0, 0, -1};
constexpr int kDCol[4] = {0, -1, 1, 0};
constexpr int kLeft = 1;
constexpr int Opposite(int d) {
  return 3 - d;
}

// What the outcomes are worth, in points: losing the Gobrik's role costs a life and the turns of
// scoring that follow, taking it is worth more than its 500 points.
constexpr double kCaught = 2500;
constexpr double kCatch = 2500;
constexpr double kEaten = 900;
constexpr double kDotPull = 4;     // per step between the Gobrik and the nearest dot
constexpr double kFruitPull = 30;  // per step to a fruit that will still stand next turn
constexpr double kPreyPull = 20;   // per step to a ghost that stays edible next turn
constexpr double kChasePull = 40;  // per step between a dangerous ghost and the Gobrik
constexpr double kFleePull = 15;   // per step between an edible ghost and the Gobrik

int Id(int row, int col) {
  return (row - 1) * kCols + (col - 1);
}
int RowOf(int id) {
  return id / kCols + 1;
}
int ColOf(int id) {
  return id % kCols + 1;
}
// The cell of a position, kNone off the board.
int IdOf(const Spot& s) {
  return OnBoard(s[1], s[2]) ? Id(s[1], s[2]) : kNone;
}

using Field = std::array<int16_t, kCells>;

// The board's steps: for each cell and direction the cell the step enters (where meetings and
// eating happen) and the cell the piece then stands on (after a pad's jump); kNone when barred.
// `from` lists, for each cell, the cells one step leads to it from (from start[v] to start[v+1]).
struct Graph {
  std::array<unsigned char, kCells> cell;
  std::array<std::array<int16_t, 4>, kCells> enter;
  std::array<std::array<int16_t, 4>, kCells> land;
  std::array<int16_t, kCells + 1> start;
  std::array<int16_t, 4 * kCells> from;
};

// The cell a piece entering pad `id` jumps to: the first other cell with the same digit in row
// order, or the pad itself when it has no partner.
int Jump(const Graph& gr, int id) {
  for (int k = 0; k < kCells; ++k)
    if (gr.cell[k] == gr.cell[id] && k != id) return k;
  return id;
}

void Build(const Board& b, Graph& gr) {
  for (int id = 0; id < kCells; ++id) gr.cell[id] = b[RowOf(id)][ColOf(id)];
  std::array<int16_t, kCells> lands;
  std::array<bool, kCells> open;
  for (int id = 0; id < kCells; ++id) {
    open[id] = Passable(gr.cell[id]);
    lands[id] = static_cast<int16_t>(Pad(gr.cell[id]) ? Jump(gr, id) : id);
  }
  gr.start.fill(0);
  for (int id = 0; id < kCells; ++id) {
    const int row = RowOf(id), col = ColOf(id);
    for (int d = 0; d < 4; ++d) {
      gr.enter[id][d] = gr.land[id][d] = kNone;
      const int r = row + kDRow[d], c = col + kDCol[d];
      if (r < 1 || r > kRows || c < 1 || c > kCols || !open[Id(r, c)]) continue;
      if (d == kLeft && row >= kPenTop && row <= kPenBottom && col == kPenExit) continue;
      gr.enter[id][d] = static_cast<int16_t>(Id(r, c));
      gr.land[id][d] = lands[Id(r, c)];
      ++gr.start[gr.land[id][d] + 1];
    }
  }
  for (int v = 0; v < kCells; ++v)
    gr.start[v + 1] = static_cast<int16_t>(gr.start[v + 1] + gr.start[v]);
  std::array<int16_t, kCells> fill{};
  for (int u = 0; u < kCells; ++u)
    for (int d = 0; d < 4; ++d)
      if (const int v = gr.land[u][d]; v != kNone)
        gr.from[gr.start[v] + fill[v]++] = static_cast<int16_t>(u);
}

// Steps from `from` to stand on each cell.
void Forward(const Graph& gr, int from, Field& dist) {
  dist.fill(kFar);
  if (from == kNone) return;
  std::array<int16_t, kCells> queue;
  int head = 0, tail = 0;
  dist[from] = 0;
  queue[tail++] = static_cast<int16_t>(from);
  while (head < tail) {
    const int u = queue[head++];
    for (int d = 0; d < 4; ++d) {
      const int v = gr.land[u][d];
      if (v == kNone || dist[v] != kFar) continue;
      dist[v] = static_cast<int16_t>(dist[u] + 1);
      queue[tail++] = static_cast<int16_t>(v);
    }
  }
}

// Steps from `from` to enter each cell (to meet what stands there), from the standing distances.
void Reach(const Graph& gr, const Field& stand, Field& hit) {
  hit.fill(kFar);
  for (int u = 0; u < kCells; ++u) {
    if (stand[u] >= kFar) continue;
    for (int d = 0; d < 4; ++d) {
      const int v = gr.enter[u][d];
      if (v != kNone) hit[v] = std::min<int16_t>(hit[v], static_cast<int16_t>(stand[u] + 1));
    }
  }
}

// A list of cells.
struct Cells {
  std::array<int16_t, kCells> id;
  int n = 0;
  void Add(int cell) { id[n++] = static_cast<int16_t>(cell); }
};

// Steps from each cell to enter one of the `goals`: breadth-first backwards over the steps.
void Toward(const Graph& gr, const Cells& goals, Field& dist) {
  dist.fill(kFar);
  std::array<int16_t, kCells> queue;
  int head = 0, tail = 0;
  for (int k = 0; k < goals.n; ++k) {
    const int v = goals.id[k];
    for (int d = 0; d < 4; ++d) {
      const int r = RowOf(v) - kDRow[d], c = ColOf(v) - kDCol[d];
      if (r < 1 || r > kRows || c < 1 || c > kCols) continue;
      const int u = Id(r, c);
      if (gr.enter[u][d] != v || dist[u] == 1) continue;
      dist[u] = 1;
      queue[tail++] = static_cast<int16_t>(u);
    }
  }
  while (head < tail) {
    const int v = queue[head++];
    for (int k = gr.start[v]; k < gr.start[v + 1]; ++k) {
      const int u = gr.from[k];
      if (dist[u] != kFar) continue;
      dist[u] = static_cast<int16_t>(dist[v] + 1);
      queue[tail++] = static_cast<int16_t>(u);
    }
  }
}

// The chance that a roll of two dice is at least d; for a ghost a 7 does not move it.
double Reaches(int d, bool ghost) {
  static constexpr int kWays[13] = {0, 0, 1, 2, 3, 4, 5, 6, 5, 4, 3, 2, 1};
  int ways = 0;
  for (int t = std::max(d, 2); t <= 12; ++t)
    if (!(ghost && t == 7)) ways += kWays[t];
  return ways / 36.0;
}

// The planning of one step: the fields that stay the same for every path searched.
struct Plan {
  const State& g;
  const Graph& gr;
  int me = 0;
  bool gobrik = false;
  int fruit = kNone;
  Field to_dot, to_fruit, to_prey, to_gobrik, gobrik_hit;
  // For the Gobrik: how far each ghost that will be dangerous on its next turn has to go to
  // enter a cell (kFar for the others).
  Table<Field, kPlayers> threat;
  Table<bool, kPlayers> dangerous{};
  bool edible_next = false;  // a ghost mover: whether the Gobrik can eat it on its next turn

  Plan(const State& state, const Graph& graph) : g(state), gr(graph) {}
};

// A path being searched: where every piece stands and what was eaten on the way.
struct Path {
  int at = kNone;
  std::array<int, kPlayers + 1> pos{};
  std::array<int16_t, kMaxSteps> eaten{};
  int n_eaten = 0;
  int dots = 0;
  double gain = 0;
  bool powered = false;  // a pellet was eaten on the way: every ghost is edible
  bool fruit = false;
  int ng = 0;
  bool Ate(int id) const {
    return std::find(eaten.begin(), eaten.begin() + n_eaten, id) != eaten.begin() + n_eaten;
  }
};

bool EdibleOnPath(const Plan& pl, const Path& p, int x) {
  return p.powered || Edible(pl.g, x);
}

// The Gobrik's chance of being caught on the ghosts' next turns when its move ends on `at`.
double Risk(const Plan& pl, const Path& p, int at) {
  if (p.powered) return 0;
  double safe = 1;
  for (int x = 1; x <= pl.g.np; ++x)
    if (x != pl.me && pl.dangerous[x] && p.pos[x] == IdOf(pl.g.gh[x]))
      safe *= 1 - Reaches(pl.threat[x][at], true);
  return 1 - safe;
}

// How many more dots r steps may bring from a cell whose nearest dot is `near` steps away; dots
// lie on every other cell of open floor.
int MoreDots(int near, int r) {
  return near > r ? 0 : 1 + (r - near) / 2;
}

double GobrikValue(const Plan& pl, const Path& p, int left) {
  const State& g = pl.g;
  const int at = p.at;
  if (left > 0) {
    const int dots = std::min(kMaxSteps, p.dots + MoreDots(pl.to_dot[at], left));
    return Dots(dots) + p.gain - kDotPull * std::min<int>(pl.to_dot[at], 60) -
           0.5 * kCaught * Risk(pl, p, at);
  }
  double v = Dots(p.dots) + p.gain - kCaught * Risk(pl, p, at);
  v -= kDotPull * std::min<int>(pl.to_dot[at], 60);
  if (g.nf > 1 && !p.fruit) v -= kFruitPull * std::min<int>(pl.to_fruit[at], 40) / 10.0;
  if (g.npp > 1 || p.powered) v -= kPreyPull * std::min<int>(pl.to_prey[at], 40) / 10.0;
  return v;
}

double GhostValue(const Plan& pl, const Path& p, int left) {
  int at = p.at;
  if (left == 0 && InPen(RowOf(at), ColOf(at))) at = Id(RowOf(at), kPenExit);
  if (pl.edible_next) {
    const int d = pl.gobrik_hit[at];
    const double caught = left > 0 ? 0 : Reaches(d, false);
    return p.gain - kEaten * caught + kFleePull * std::min(d, 30);
  }
  const int d = pl.to_gobrik[at];
  if (left > 0 && d <= left && !Edible(pl.g, pl.me)) return p.gain + kCatch - 1;
  return p.gain - kChasePull * std::min(std::max(d - left, 0), 60);
}

constexpr double kTerminal = std::numeric_limits<double>::lowest();

// Takes step d along `p`; false when the step is barred. `ended` holds the path's value when a
// meeting ended the move there.
bool Step(const Plan& pl, Path& p, int d, double& ended) {
  const State& g = pl.g;
  int target = pl.gr.enter[p.at][d];
  if (target == kNone) return false;
  ended = kTerminal;
  bool stays = false;
  for (int x = 1; x <= g.np; ++x) {
    if (x == pl.me || p.pos[x] != target) continue;
    if (pl.gobrik || x == g.gbrk) {
      const int ghost = pl.gobrik ? x : pl.me;
      if (EdibleOnPath(pl, p, ghost)) {
        if (!pl.gobrik) {
          ended = p.gain - kEaten;
          return true;
        }
        p.ng = std::min(p.ng + 1, 3);
        p.gain += g.mvs[x] > 0 && !p.powered ? 500 : 300 * p.ng;
        p.pos[x] = IdOf(g.strt[x]);
        continue;
      }
      ended = pl.gobrik ? Dots(p.dots) + p.gain - kCaught : p.gain + kCatch;
      return true;
    }
    // One ghost pushes another one cell on; into a wall it is killed. The kill's points are not
    // sought: ghosts that farm them off each other draw a game out without end.
    const int r = RowOf(target) + kDRow[d], c = ColOf(target) + kDCol[d];
    p.pos[x] = Passable(CellAt(g.brd, r, c)) ? Id(r, c) : IdOf(g.strt[x]);
    target = p.at;
    stays = true;
  }
  if (stays) return true;
  if (pl.gobrik) {
    if (g.nf > 0 && !p.fruit && target == pl.fruit) {
      p.fruit = true;
      p.gain += Fruit(g);
    }
    const unsigned char c = pl.gr.cell[target];
    if ((c == kDot || c == kPellet) && !p.Ate(target) && p.n_eaten < kMaxSteps) {
      p.eaten[p.n_eaten++] = static_cast<int16_t>(target);
      if (c == kDot) ++p.dots;
      if (c == kPellet) {
        p.gain += 50;
        p.powered = true;
      }
    }
  }
  p.at = pl.gr.land[p.at][d];
  return true;
}

// The best value that `left` more steps can reach from `p`, searching `depth` of them in full;
// `back` is the direction that would undo the last step (-1 at the first).
double Search(const Plan& pl, const Path& p, int left, int depth, int back) {
  if (left == 0 || depth == 0)
    return pl.gobrik ? GobrikValue(pl, p, left) : GhostValue(pl, p, left);
  double best = kTerminal;
  double undo = kTerminal;
  for (int d = 0; d < 4; ++d) {
    Path next = p;
    double ended;
    if (!Step(pl, next, d, ended)) continue;
    const double v =
        ended != kTerminal ? ended : Search(pl, next, left - 1, depth - 1, Opposite(d));
    // Going straight back is searched only where there is no other way.
    if (d == back)
      undo = v;
    else
      best = std::max(best, v);
  }
  return best == kTerminal ? undo : best;
}

// The graph of the board `b`. The last one is kept: the board changes only when a dot or a
// pellet is eaten, and most steps of a game are planned on the board of the step before.
const Graph& GraphOf(const Board& b) {
  static Board last{};
  static Graph graph;
  static bool built = false;
  if (!built || !(last == b)) {
    Build(b, graph);
    last = b;
    built = true;
  }
  return graph;
}

void Prepare(Plan& pl) {
  const State& g = pl.g;
  pl.me = g.pr;
  pl.gobrik = g.pr == g.gbrk;
  if (OnBoard(g.fy, g.fx)) pl.fruit = Id(g.fy, g.fx);
  Field stand;
  Cells goals;
  if (!pl.gobrik) {
    const int at = IdOf(g.gh[g.gbrk]);
    if (at != kNone) goals.Add(at);
    Toward(pl.gr, goals, pl.to_gobrik);
    Forward(pl.gr, at, stand);
    Reach(pl.gr, stand, pl.gobrik_hit);
    // The counters run down at the end of this turn; pellet time only at the end of the Gobrik's.
    const int mvs = std::max(g.mvs[pl.me] - 1, 0);
    pl.edible_next = (g.npp > 0 && mvs == 0) || (g.npp == 0 && mvs > 0);
    return;
  }
  for (int id = 0; id < kCells; ++id)
    if (pl.gr.cell[id] == kDot) goals.Add(id);
  Toward(pl.gr, goals, pl.to_dot);
  goals.n = 0;
  if (pl.fruit != kNone && g.nf > 0) goals.Add(pl.fruit);
  Toward(pl.gr, goals, pl.to_fruit);
  goals.n = 0;
  const int npp_next = std::max(g.npp - 1, 0);
  for (int x = 1; x <= g.np; ++x) {
    if (x == pl.me) continue;
    const bool edible_next = (npp_next > 0 && g.mvs[x] == 0) || (npp_next == 0 && g.mvs[x] > 0);
    if (const int at = IdOf(g.gh[x]); at != kNone && edible_next) goals.Add(at);
    pl.dangerous[x] = !edible_next;
    if (!pl.dangerous[x]) continue;
    Forward(pl.gr, IdOf(g.gh[x]), stand);
    Reach(pl.gr, stand, pl.threat[x]);
  }
  Toward(pl.gr, goals, pl.to_prey);
}

}  // namespace

std::string LegalKeys(const State& g) {
  std::string keys;
  const Graph& gr = GraphOf(g.brd);
  const int at = IdOf(g.gh[g.pr]);
  if (at == kNone) return keys;
  for (int d = 0; d < 4; ++d)
    if (gr.enter[at][d] != kNone) keys += kKeys[d];
  return keys;
}

char Decide(const State& g, int steps_left) {
  Plan pl(g, GraphOf(g.brd));
  Prepare(pl);
  Path start;
  start.at = IdOf(g.gh[g.pr]);
  if (start.at == kNone) return 'Q';
  for (int x = 1; x <= g.np; ++x) start.pos[x] = IdOf(g.gh[x]);
  start.ng = g.ng;
  const int left = std::clamp(steps_left, 1, kMaxSteps);
  char best_key = 'Q';
  double best = kTerminal;
  for (int d = 0; d < 4; ++d) {
    Path next = start;
    double ended;
    if (!Step(pl, next, d, ended)) continue;
    const double v =
        ended != kTerminal ? ended : Search(pl, next, left - 1, kDepth - 1, Opposite(d));
    if (best_key == 'Q' || v > best) {
      best = v;
      best_key = kKeys[d];
    }
  }
  return best_key;
}

}  // namespace gobrik
