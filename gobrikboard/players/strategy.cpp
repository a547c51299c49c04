// The computer's choice of a step. The board becomes a graph of steps (what cell a step enters,
// where the piece ends up after a pad's jump), distance fields are laid over it breadth-first,
// and the next few steps are searched in full with the rules of meetings and eating; the fields
// value the cell where that search stops.
#include "strategy.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>

#include "rules.h"
#include "scoring.h"

namespace gobrik {

namespace {

constexpr int kCells = kRows * kCols;
constexpr int kNone = -1;
constexpr int kFar = 1000;  // a distance that no move covers
constexpr int kMaxSteps = 12;
// How a strength plays: how many steps it searches in full (beyond them the distance fields
// guess), and by how many points at most it misjudges each first step's value.
struct Play {
  int depth;
  double misjudge;
};
constexpr Table<Play, kStrongest> kPlay{Play{2, 40}, Play{4, 12}, Play{6, 0}};

// What the outcomes are worth, in points: losing the Gobrik's role costs a life and the turns of
// scoring that follow, taking it is worth more than its 500 points.
constexpr double kCaught = 2500;
// The Gobrik caught in this move: below every walk that is not, whatever the walk risks at its end
// or the capture ate before it (the dots of a move cut short are not paid).
constexpr double kCaughtNow = -1e6;
constexpr double kMostGain = 1e5;  // more than any move can eat before a capture
constexpr double kCatch = 2500;
constexpr double kCatchBeyond = kCatch - 1;  // a catch the fields promise past the searched steps
constexpr double kEaten = 900;
// Where the search stops before the move's end, the ghosts' reach is only a guess: it weighs this
// share of a sure catch.
constexpr double kRiskBeforeTheEnd = 0.3;
constexpr double kDotPull = 4;     // per step between the Gobrik and the nearest dot
constexpr double kFruitPull = 3;   // per step to a fruit that will still stand next turn
constexpr double kPreyPull = 2;    // per step to a ghost that stays edible next turn
constexpr double kChasePull = 40;  // per step between a dangerous ghost and the Gobrik
constexpr double kFleePull = 15;   // per step between an edible ghost and the Gobrik
// How many steps of each distance count; beyond them every place is as far.
constexpr int kDotReach = 60, kFruitReach = 40, kPreyReach = 40, kChaseReach = 60, kFleeReach = 30;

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
// The position of a cell.
Spot SpotOf(int id) {
  return At(RowOf(id), ColOf(id));
}

using Field = std::array<int16_t, kCells>;

// The board's steps by the rules: for each cell and direction (by Index) the cell the step
// enters (where meetings and eating happen) and the cell the piece then stands on (after a pad's
// jump); kNone when barred. `jump` is where a piece that enters each cell stands. `from` lists,
// for each cell, the cells one step leads to it from (from start[v] to start[v+1]).
struct Graph {
  std::array<unsigned char, kCells> cell;
  std::array<int16_t, kCells> jump;
  std::array<std::array<int16_t, 4>, kCells> enter;
  std::array<std::array<int16_t, 4>, kCells> land;
  std::array<int16_t, kCells + 1> start;
  std::array<int16_t, 4 * kCells> from;
};

void Build(const Board& b, Graph& gr) {
  for (int id = 0; id < kCells; ++id) {
    gr.cell[id] = b[RowOf(id)][ColOf(id)];
    gr.jump[id] = static_cast<int16_t>(IdOf(Landing(b, SpotOf(id))));
  }
  gr.start.fill(0);
  for (int id = 0; id < kCells; ++id) {
    for (Dir d : kDirs) {
      const int k = Index(d);
      gr.enter[id][k] = gr.land[id][k] = kNone;
      const Spot to = Toward(SpotOf(id), d);
      if (!MayEnter(b, to) || ExitBars(SpotOf(id), d)) continue;
      gr.enter[id][k] = static_cast<int16_t>(IdOf(to));
      gr.land[id][k] = gr.jump[IdOf(to)];
      ++gr.start[gr.land[id][k] + 1];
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
void StepsTo(const Graph& gr, const Cells& goals, Field& dist) {
  dist.fill(kFar);
  std::array<int16_t, kCells> queue;
  int head = 0, tail = 0;
  for (int k = 0; k < goals.n; ++k) {
    const int v = goals.id[k];
    for (Dir d : kDirs) {
      const int u = IdOf(Toward(SpotOf(v), Opposite(d)));
      if (u == kNone || gr.enter[u][Index(d)] != v || dist[u] == 1) continue;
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

// A path being searched: where every piece stands, what was eaten on the way, and the counters
// that the rules of eating change.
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
  int npp = 0;
  std::array<int, kPlayers + 1> mvs{};
  bool Ate(int id) const {
    return std::find(eaten.begin(), eaten.begin() + n_eaten, id) != eaten.begin() + n_eaten;
  }
};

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
    return Dots(dots) + p.gain - kDotPull * std::min<int>(pl.to_dot[at], kDotReach) -
           kRiskBeforeTheEnd * kCaught * Risk(pl, p, at);
  }
  double v = Dots(p.dots) + p.gain - kCaught * Risk(pl, p, at);
  v -= kDotPull * std::min<int>(pl.to_dot[at], kDotReach);
  if (g.nf > 1 && !p.fruit) v -= kFruitPull * std::min<int>(pl.to_fruit[at], kFruitReach);
  if (g.npp > 1 || p.powered) v -= kPreyPull * std::min<int>(pl.to_prey[at], kPreyReach);
  return v;
}

double GhostValue(const Plan& pl, const Path& p, int left) {
  int at = p.at;
  if (left == 0) at = IdOf(OutOfPen(SpotOf(at)));
  if (pl.edible_next) {
    const int d = pl.gobrik_hit[at];
    const double caught = left > 0 ? 0 : Reaches(d, false);
    return p.gain - kEaten * caught + kFleePull * std::min(d, kFleeReach);
  }
  const int d = pl.to_gobrik[at];
  if (left > 0 && d <= left && !Edible(pl.g, pl.me)) return p.gain + kCatchBeyond;
  return p.gain - kChasePull * std::min(std::max(d - left, 0), kChaseReach);
}

constexpr double kTerminal = std::numeric_limits<double>::lowest();

// Takes step d along `p` by the rules of a move; false when the step is barred. `ended` holds the
// path's value when a meeting ended the move there.
bool Step(const Plan& pl, Path& p, Dir d, double& ended) {
  const State& g = pl.g;
  int target = pl.gr.enter[p.at][Index(d)];
  if (target == kNone) return false;
  ended = kTerminal;
  bool stays = false;
  for (int x = 1; x <= g.np; ++x) {
    if (x == pl.me || p.pos[x] != target) continue;
    const int ghost = GhostIn(pl.me, x, g.gbrk);
    const Meeting m = Meet(pl.me, x, g.gbrk, Edible(p.npp, p.mvs[ghost]));
    if (m == Meeting::GhostEaten && pl.gobrik) {
      p.ng = OneMoreGhost(p.ng);
      p.gain += GhostPoints(p.mvs[x] > 0, p.ng);
      p.pos[x] = IdOf(g.strt[x]);
      p.mvs[x] = 0;
    } else if (m == Meeting::GhostEaten) {
      ended = p.gain - kEaten;
    } else if (m == Meeting::GobrikEaten) {
      ended = pl.gobrik ? kCaughtNow + p.gain : p.gain + kCatch;
    } else {
      // The kill's points are not sought: ghosts that farm them off each other draw a game out
      // without end.
      const std::optional<Spot> pushed = Pushed(g.brd, SpotOf(target), d);
      p.pos[x] = IdOf(pushed ? *pushed : g.strt[x]);
      target = p.at;
      stays = true;
    }
    if (EndsMove(m, pl.gobrik)) return true;
  }
  if (stays) {
    p.at = pl.gr.jump[p.at];
    return true;
  }
  if (pl.gobrik) {
    if (!p.fruit && FruitAt(g, SpotOf(target))) {
      p.fruit = true;
      p.gain += Fruit(g);
    }
    const Food food = FoodOf(pl.gr.cell[target]);
    if (food != Food::None && !p.Ate(target) && p.n_eaten < kMaxSteps) {
      p.eaten[p.n_eaten++] = static_cast<int16_t>(target);
      if (food == Food::Dot) ++p.dots;
      if (food == Food::Pellet) {
        p.gain += kPelletPoints;
        p.npp += PelletPower(g);
        p.mvs.fill(0);
        p.powered = true;
      }
    }
  }
  p.at = pl.gr.land[p.at][Index(d)];
  return true;
}

// The best value that `left` more steps can reach from `p`, searching `depth` of them in full;
// `back` is the direction that would undo the last step.
double Search(const Plan& pl, const Path& p, int left, int depth, Dir back) {
  if (left == 0 || depth == 0)
    return pl.gobrik ? GobrikValue(pl, p, left) : GhostValue(pl, p, left);
  double best = kTerminal;
  double undo = kTerminal;
  for (Dir d : kDirs) {
    Path next = p;
    double ended;
    if (!Step(pl, next, d, ended)) continue;
    const double v =
        ended != kTerminal ? ended : Search(pl, next, left - 1, depth - 1, Opposite(d));
    // Going straight back is searched only where there is no other way (or none but a capture).
    if (d == back)
      undo = v;
    else
      best = std::max(best, v);
  }
  // A capture is never preferred to going back.
  if (best == kTerminal || (pl.gobrik && best < kCaughtNow + kMostGain))
    return std::max(best, undo);
  return best;
}

// The graph of the board `b`. The last one is kept, one a thread (see strategy.h): the board
// changes only when a dot or a pellet is eaten, and most steps of a game are planned on the board
// of the step before.
const Graph& GraphOf(const Board& b) {
  thread_local Board last{};
  thread_local Graph graph;
  thread_local bool built = false;
  if (!built || !(last == b)) {
    Build(b, graph);
    last = b;
    built = true;
  }
  return graph;
}

// Cells by whether a dangerous ghost stands there on path `p`.
using Danger = std::array<bool, kCells>;

// The cells where a ghost stands that the Gobrik cannot eat, as `p` leaves them.
Danger DangerOn(const State& g, const Path& p) {
  Danger danger{};
  for (int x = 1; x <= g.np; ++x)
    if (x != g.gbrk && p.pos[x] != kNone && !Edible(p.npp, p.mvs[x])) danger[p.pos[x]] = true;
  return danger;
}

// Whether `steps` steps from `at` can be taken without entering a cell in `danger`; `failed`
// holds, for each cell, the step counts already known to fail from there.
bool WalksSafely(const Graph& gr, const Danger& danger, int at, int steps,
                 std::array<uint16_t, kCells>& failed) {
  if (steps == 0) return true;
  if (failed[at] & (1u << steps)) return false;
  for (Dir d : kDirs) {
    const int v = gr.enter[at][Index(d)];
    if (v == kNone || danger[v]) continue;
    if (WalksSafely(gr, danger, gr.land[at][Index(d)], steps - 1, failed)) return true;
  }
  failed[at] = static_cast<uint16_t>(failed[at] | (1u << steps));
  return false;
}

// Whether the Gobrik can walk `steps` steps from where `p` leaves it without being caught.
bool SafeFrom(const Plan& pl, const Path& p, int steps) {
  std::array<uint16_t, kCells> failed{};
  return WalksSafely(pl.gr, DangerOn(pl.g, p), p.at, steps, failed);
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
    StepsTo(pl.gr, goals, pl.to_gobrik);
    Forward(pl.gr, at, stand);
    Reach(pl.gr, stand, pl.gobrik_hit);
    // Its own counter runs down at the end of this turn; pellet time only at the end of the
    // Gobrik's.
    pl.edible_next = Edible(g.npp, RunDown(g.mvs[pl.me]));
    return;
  }
  for (int id = 0; id < kCells; ++id)
    if (FoodOf(pl.gr.cell[id]) == Food::Dot) goals.Add(id);
  StepsTo(pl.gr, goals, pl.to_dot);
  goals.n = 0;
  if (pl.fruit != kNone && g.nf > 0) goals.Add(pl.fruit);
  StepsTo(pl.gr, goals, pl.to_fruit);
  goals.n = 0;
  for (int x = 1; x <= g.np; ++x) {
    if (x == pl.me) continue;
    const bool edible_next = Edible(RunDown(g.npp), g.mvs[x]);
    if (const int at = IdOf(g.gh[x]); at != kNone && edible_next) goals.Add(at);
    pl.dangerous[x] = !edible_next;
    if (!pl.dangerous[x]) continue;
    Forward(pl.gr, IdOf(g.gh[x]), stand);
    Reach(pl.gr, stand, pl.threat[x]);
  }
  StepsTo(pl.gr, goals, pl.to_prey);
}

// An error of 0 to `most` points in the value of step d from this position: the same for the same
// position, so that a seeded game repeats.
double Misjudged(const State& g, Dir d, double most) {
  if (most <= 0) return 0;
  uint64_t h = 1469598103934665603ULL;
  const auto mix = [&h](int64_t v) { h = (h ^ static_cast<uint64_t>(v)) * 1099511628211ULL; };
  for (int x = 1; x <= g.np; ++x) {
    mix(g.gh[x][1]);
    mix(g.gh[x][2]);
    mix(g.sco[x]);
  }
  mix(g.pr);
  mix(g.cnt);
  mix(g.r * 8 + g.r2);
  mix(static_cast<int>(d));
  h ^= h >> 29;
  return most * static_cast<double>(h % 10007) / 10006.0;
}

// The path at the start of a step: every piece where it stands, the counters as they are.
Path StartOf(const State& g) {
  Path start;
  start.at = IdOf(g.gh[g.pr]);
  for (int x = 1; x <= g.np; ++x) start.pos[x] = IdOf(g.gh[x]);
  start.ng = g.ng;
  start.npp = g.npp;
  for (int x = 1; x <= kPlayers; ++x) start.mvs[x] = g.mvs[x];
  return start;
}

}  // namespace

std::string LegalKeys(const State& g) {
  std::string keys;
  const Graph& gr = GraphOf(g.brd);
  const int at = IdOf(g.gh[g.pr]);
  if (at == kNone) return keys;
  for (Dir d : kDirs)
    if (gr.enter[at][Index(d)] != kNone) keys += Key(d);
  return keys;
}

bool CanWalkSafely(const State& g, int steps) {
  Plan pl(g, GraphOf(g.brd));
  const Path start = StartOf(g);
  return start.at != kNone && SafeFrom(pl, start, std::clamp(steps, 0, kMaxSteps));
}

char Decide(const State& g, int steps_left) {
  return Decide(g, steps_left, g.seats.strength);
}

char Decide(const State& g, int steps_left, int strength) {
  Plan pl(g, GraphOf(g.brd));
  Prepare(pl);
  const Path start = StartOf(g);
  if (start.at == kNone) return 'Q';
  const int left = std::clamp(steps_left, 1, kMaxSteps);
  const Play play = kPlay[std::clamp(strength, kWeakest, kStrongest)];
  char best_key = 'Q';
  double best = kTerminal;
  bool best_safe = false;
  for (Dir d : kDirs) {
    Path next = start;
    double ended;
    if (!Step(pl, next, d, ended)) continue;
    const double v =
        (ended != kTerminal ? ended : Search(pl, next, left - 1, play.depth - 1, Opposite(d))) +
        Misjudged(g, d, play.misjudge);
    // For the Gobrik a step after which the rest of the move can be walked without a capture
    // beats every other, whatever the search guessed past its depth.
    const bool safe = pl.gobrik && ended == kTerminal && SafeFrom(pl, next, left - 1);
    if (best_key == 'Q' || (safe && !best_safe) || (safe == best_safe && v > best)) {
      best = v;
      best_key = Key(d);
      best_safe = safe;
    }
  }
  return best_key;
}

}  // namespace gobrik
