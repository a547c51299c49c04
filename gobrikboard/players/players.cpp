// Seating the players and taking the keys of a roll or a move from a person or the computer.
#include "players.h"

#include <algorithm>

#include "heard_quit.h"
#include "strategy.h"
#include "titscr.h"

namespace gobrik {

void Seat(State& g, int i, const std::string& reply) {
  constexpr std::size_t kName = 10;
  const bool cpu = !reply.empty() && reply[0] == '*';
  std::string name = cpu ? reply.substr(1) : reply;
  if (name.size() > kName) name.resize(kName);
  if (name.empty()) name = (cpu ? "Computer " : "Player ") + std::to_string(i);
  g.p[i] = name;
  g.seats.cpu[i] = cpu;
}

bool IsComputer(const State& g, int i) {
  return i >= 1 && i <= kPlayers && g.seats.cpu[i];
}

bool OnlyComputers(const State& g) {
  for (int i = 1; i <= g.np; ++i)
    if (!IsComputer(g, i)) return false;
  return true;
}

int EventMs(const State& g, int ms) {
  constexpr int kNormalStepMs = kPaces[1].step_ms;
  if (!OnlyComputers(g) || g.seats.step_ms >= kNormalStepMs) return ms;
  return ms * std::max(g.seats.step_ms, 1) / kNormalStepMs;
}

namespace {

// In a game of computers alone: whether the person watching pressed a key (they are all taken).
bool WatcherPressed(const State& g) {
  if (!OnlyComputers(g) || !titscr::KeyPressed()) return false;
  while (titscr::KeyPressed()) titscr::ReadKey();
  return true;
}

}  // namespace

char DiceKey(State& g, int who) {
  if (IsComputer(g, who)) {
    HearQuit(g);
    titscr::Delay(g.seats.spin_ms);
    // A computer's turn goes on only where it can be watched: its dice stop and its steps are
    // taken after the pause once the screen can be seen.
    titscr::WaitUntilSeen();
    return ' ';
  }
  while (!titscr::KeyPressed()) {
  }
  return titscr::ReadKey();
}

char MoveKey(State& g, int steps_left) {
  if (!IsComputer(g, g.pr)) {
    return TakeWaitingQuit(g) ? 'Q' : titscr::ReadKey();
  }
  // Heard before the pause, so that a pause lies between any two looks at the keys.
  HearQuit(g);
  titscr::Delay(g.seats.step_ms);
  titscr::WaitUntilSeen();
  if (WatcherPressed(g)) return 'Q';
  return g.seats.pick ? g.seats.pick(g, steps_left) : Decide(g, steps_left);
}

bool WatcherWantsOut(State& g) {
  HearQuit(g);
  return WatcherPressed(g);
}

}  // namespace gobrik
