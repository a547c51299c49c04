// How long a game of four computers lasts at each pace: seeded games on a board in the headless
// backend, whose clock adds up every pause the game makes (a dice spin, a step, the pause after
// an event) and nothing else, so the figures are what a watcher waits, less the moments the
// drawing takes. Prints the median, the shortest and the longest game and the time a turn takes.
//
//   game_length BOARD_DAT [GAMES] [MAX_TURNS]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "computer_game.h"
#include "players.h"

namespace {

double Minutes(uint64_t ms) {
  return static_cast<double>(ms) / 60000.0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: game_length BOARD_DAT [GAMES] [MAX_TURNS]\n");
    return 2;
  }
  const int games = argc > 2 ? std::atoi(argv[2]) : 20;
  const int max_turns = argc > 3 ? std::atoi(argv[3]) : 100000;
  std::printf("%d games of four computers at strength 3 on %s\n", games, argv[1]);
  std::printf("%-7s %10s %10s %10s %12s %8s %8s\n", "pace", "median", "shortest", "longest",
              "a turn (s)", "turns", "boards");
  for (const gobrik::Pace& pace : gobrik::kPaces) {
    std::vector<uint64_t> lengths;
    long turns = 0, boards = 0, capped = 0;
    for (int seed = 1; seed <= games; ++seed) {
      gobrik::ComputerGame c;
      c.board = argv[1];
      c.seed = seed;
      c.max_turns = max_turns;
      c.spin_ms = pace.spin_ms;
      c.step_ms = pace.step_ms;
      gobrik::State g;
      const int played = gobrik::PlayComputers(c, g);
      if (played >= max_turns) ++capped;
      lengths.push_back(titscr::headless::Now());
      turns += played;
      boards += g.srn;
    }
    std::sort(lengths.begin(), lengths.end());
    uint64_t total = 0;
    for (const uint64_t l : lengths) total += l;
    std::printf("%-7s %8.1f m %8.1f m %8.1f m %12.2f %8ld %8.1f%s\n", pace.name,
                Minutes(lengths[lengths.size() / 2]), Minutes(lengths.front()),
                Minutes(lengths.back()), static_cast<double>(total) / 1000.0 / turns, turns / games,
                static_cast<double>(boards) / games,
                capped ? " (some games cut at the turn limit)" : "");
  }
  return 0;
}
