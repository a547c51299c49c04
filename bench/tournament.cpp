// How well the computer plays: seeded games of computer players alone in the headless backend,
// with the Gobrik and the ghosts played by the strategy or by a stand-in that presses a legal
// direction key at random. One table of figures is printed beside the targets.
//
//   tournament BOARD_DAT [GAMES] [MAX_TURNS]
//
// A decision's time is taken on the wall clock and in the CPU time of the thread; the two differ
// only when the machine was busy with other work.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "computer_game.h"
#include "rules.h"
#include "scoring.h"

namespace {

using gobrik::State;
using Clock = std::chrono::steady_clock;

struct Totals {
  long games = 0, turns = 0, gobrik_turns = 0, capped = 0;
  long long gobrik_points = 0;  // scored by the Gobrik in its own turns
  long clears = 0, lives_lost = 0;
  long catches = 0;    // turns in which the Gobrik was eaten
  long avoidable = 0;  // of them, Gobrik moves into a ghost while a walk clear of them existed

  double PointsPerTurn() const {
    return gobrik_turns ? static_cast<double>(gobrik_points) / gobrik_turns : 0;
  }
  double CatchesPer100() const { return turns ? 100.0 * catches / turns : 0; }
};

// Microseconds of CPU time this thread has used: a decision's own cost, without the time the
// machine gave to other work meanwhile.
double CpuMicros() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

// The strategy's decisions timed on the wall clock and in CPU time.
struct Times {
  std::vector<double> wall, cpu;
};

// Whether the Gobrik `before` was eaten in the turn that ended in `after`: it lost the role, or a
// life (counting one that its points gave it in the same turn).
bool GobrikEaten(const State& before, const State& after) {
  const int g = before.gbrk;
  if (after.gbrk != g) return true;
  const int gained =
      after.sco[g] / gobrik::kExtraLifeEvery - before.sco[g] / gobrik::kExtraLifeEvery;
  return before.nl[g] + gained > after.nl[g];
}

// Whether the Gobrik, the mover, can take `steps` steps from `at` by the rules of a move without
// entering a cell where a ghost stands that it cannot eat: checked here on its own, apart from the
// strategy's planning that it measures.
bool WalkClearOfGhosts(const State& g, const gobrik::Spot& at, int steps) {
  if (steps == 0) return true;
  for (gobrik::Dir d : gobrik::kDirs) {
    const gobrik::Spot to = gobrik::Toward(at, d);
    if (gobrik::ExitBars(at, d) || !gobrik::MayEnter(g.brd, to)) continue;
    bool caught = false;
    for (int x = 1; x <= g.np; ++x)
      caught = caught || (x != g.gbrk && g.gh[x] == to && !gobrik::Edible(g, x));
    if (!caught && WalkClearOfGhosts(g, gobrik::Landing(g.brd, to), steps - 1)) return true;
  }
  return false;
}

// Who plays a role: the strategy, or random legal keys.
enum class Mind { Computer, Random };

struct Config {
  const char* name;
  Mind gobrik, ghosts;
  int gobrik_strength = gobrik::kStrongest, ghost_strength = gobrik::kStrongest;
};

// The figures of `games` games of one line-up; the strongest strategy's decisions are timed into
// `times`.
Totals Tournament(const std::string& board, const Config& cfg, int games, int max_turns,
                  Times& times) {
  Totals t;
  std::mt19937 rng;
  gobrik::ComputerGame c;
  c.board = board;
  c.max_turns = max_turns;
  bool could_walk_safely = false;  // at the start of the Gobrik's move of this turn
  c.pick = [&](const State& g, int left) {
    if (g.pr == g.gbrk && g.cnt == 1 && left == g.r + g.r2)
      could_walk_safely = WalkClearOfGhosts(g, g.gh[g.pr], left);
    const bool is_gobrik = g.pr == g.gbrk;
    const Mind m = is_gobrik ? cfg.gobrik : cfg.ghosts;
    const int strength = is_gobrik ? cfg.gobrik_strength : cfg.ghost_strength;
    if (m == Mind::Random) {
      const std::string keys = gobrik::LegalKeys(g);
      if (keys.empty()) return 'Q';
      return keys[std::uniform_int_distribution<std::size_t>(0, keys.size() - 1)(rng)];
    }
    if (strength != gobrik::kStrongest) return gobrik::Decide(g, left, strength);
    const auto start = Clock::now();
    const double cpu = CpuMicros();
    const char k = gobrik::Decide(g, left, strength);
    // Both clocks read before either is stored: a growing vector must not count as thinking.
    const double cpu_spent = CpuMicros() - cpu;
    const double wall_spent =
        std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    times.cpu.push_back(cpu_spent);
    times.wall.push_back(wall_spent);
    return k;
  };
  c.after_turn = [&](const State& before, const State& after) {
    const int mover = before.pr;
    if (mover == before.gbrk) {
      ++t.gobrik_turns;
      t.gobrik_points += after.sco[mover] - before.sco[mover];
    }
    for (int i = 1; i <= after.np; ++i) t.lives_lost += std::max(0, before.nl[i] - after.nl[i]);
    if (GobrikEaten(before, after)) {
      ++t.catches;
      if (mover == before.gbrk && could_walk_safely) ++t.avoidable;
    }
    could_walk_safely = false;
  };
  for (int k = 1; k <= games; ++k) {
    c.seed = k;
    rng.seed(static_cast<unsigned>(k));
    State g;
    const int turns = gobrik::PlayComputers(c, g);
    ++t.games;
    t.turns += turns;
    t.clears += g.srn - 1;
    if (turns >= max_turns) ++t.capped;
  }
  return t;
}

double Percentile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1))];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: tournament BOARD_DAT [GAMES] [MAX_TURNS]\n");
    return 2;
  }
  const std::string board = argv[1];
  const int games = argc > 2 ? std::atoi(argv[2]) : 200;
  const int max_turns = argc > 3 ? std::atoi(argv[3]) : 1000;
  const Mind C = Mind::Computer, R = Mind::Random;
  // Each strength against itself, the weakest against the strongest and against random play, and
  // random play against the strongest and itself.
  const Config line_ups[] = {
      {"strength 3 Gobrik, strength 3 ghosts", C, C, 3, 3},
      {"strength 2 Gobrik, strength 2 ghosts", C, C, 2, 2},
      {"strength 1 Gobrik, strength 1 ghosts", C, C, 1, 1},
      {"strength 1 Gobrik, strength 3 ghosts", C, C, 1, 3},
      {"random Gobrik, strength 1 ghosts", R, C, 3, 1},
      {"random Gobrik, strength 3 ghosts", R, C},
      {"random Gobrik, random ghosts", R, R},
  };
  constexpr int kLineUps = static_cast<int>(std::size(line_ups));
  Times times;
  Totals t[kLineUps];
  const auto start = Clock::now();
  for (int k = 0; k < kLineUps; ++k) t[k] = Tournament(board, line_ups[k], games, max_turns, times);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

  std::printf("%d seeded games of 4 players on %s, at most %d turns each (%.1f s)\n\n", games,
              board.c_str(), max_turns, seconds);
  std::printf("%-36s %12s %8s %8s %12s %10s %10s %8s\n", "line-up", "pts/G turn", "clears", "lives",
              "catch/100t", "avoidable", "turns/game", "capped");
  for (int k = 0; k < kLineUps; ++k)
    std::printf("%-36s %12.1f %8ld %8ld %12.2f %10ld %10.1f %8ld\n", line_ups[k].name,
                t[k].PointsPerTurn(), t[k].clears, t[k].lives_lost, t[k].CatchesPer100(),
                t[k].avoidable, t[k].games ? static_cast<double>(t[k].turns) / t[k].games : 0,
                t[k].capped);
  // How many times the first line-up's figure the second's is.
  const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0; };
  std::printf("\n%-44s %8.2f x   target >= 3\n", "strength 3 / random Gobrik, points per turn",
              ratio(t[0].PointsPerTurn(), t[5].PointsPerTurn()));
  std::printf("%-44s %8.2f x   target >= 3\n", "strength 1 / random Gobrik, points per turn",
              ratio(t[3].PointsPerTurn(), t[5].PointsPerTurn()));
  std::printf("%-44s %8.2f x   target >= 2\n", "strength 3 / random ghosts, catches per turn",
              ratio(t[5].CatchesPer100(), t[6].CatchesPer100()));
  std::printf("%-44s %8.2f x   target >= 2\n", "strength 1 / random ghosts, catches per turn",
              ratio(t[4].CatchesPer100(), t[6].CatchesPer100()));
  std::printf("%-44s %8.1f us  target <= 1000 (%zu decisions)\n", "move decision, median",
              Percentile(times.wall, 0.5), times.wall.size());
  std::printf("%-44s %8.1f us\n", "move decision, 99.9th percentile",
              Percentile(times.wall, 0.999));
  std::printf("%-44s %8.1f us  target <= 10000\n", "move decision, worst",
              Percentile(times.wall, 1.0));
  std::printf("%-44s %8.1f us\n", "move decision, worst in CPU time", Percentile(times.cpu, 1.0));
  const auto over =
      std::count_if(times.wall.begin(), times.wall.end(), [](double us) { return us > 10000; });
  std::printf("%-44s %8ld\n", "move decisions over 10 ms", static_cast<long>(over));
  return 0;
}
