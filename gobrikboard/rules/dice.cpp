// Rolling the dice and the roll-off for the Gobrik.
#include "dice.h"

#include <string>

#include "panel.h"
#include "players.h"
#include "scoring.h"
#include "takes.h"
#include "titscr.h"

namespace gobrik {

using titscr::Write;
using titscr::WriteLn;

void DiceRoll(State& g, bool db, int who) {
  // In play the lines go to the panel's turn area; in the roll-off they run down the screen.
  const auto line = [db](PanelLine at, const std::string& text) {
    if (db)
      Say(at, text);
    else
      Write(text);
  };
  line(PanelLine::Dice, "Press key to stop dice");
  if (!db) WriteLn();
  g.ch = TakeDiceKey(g, who == 0 ? g.pr : who);
  // Drawn when the spin stops, so that a seeded game does not depend on how long it spun.
  g.r = titscr::Random(6) + 1;
  g.r2 = titscr::Random(6) + 1;
  if (g.r == g.r2 && db) {
    const int b = DoubleBonus(g.r);
    Say(PanelLine::Bonus, "Bonus " + std::to_string(b) + " pts. for double " + std::to_string(g.r));
    ExtraGuy(g, b, g.pr);
  }
  line(PanelLine::Roll, "You rolled a " + std::to_string(g.r) + ' ' + std::to_string(g.r2));
}

void DetGobrik(State& g, Out a) {
  Table<int, kPlayers> dr{};
  for (int i = 1; i <= g.np; ++i) {
    if (a[i]) continue;
    WriteLn(g.p[i]);
    DiceRoll(g, false, i);
    WriteLn();
    dr[i] = g.r + g.r2;
  }
  // The first player whose total beats every later one; the last player when reached.
  int winner = g.np;
  for (int j = 1; j < g.np; ++j) {
    bool beats_all = true;
    for (int i = j + 1; i <= g.np; ++i) beats_all = beats_all && dr[j] > dr[i];
    if (beats_all) {
      winner = j;
      break;
    }
  }
  Write("Gobrik is ");
  WriteLn(g.p[winner]);
  g.gbrk = winner;
  g.pr = g.gbrk;
  for (int i = 1; i <= kPlayers; ++i) g.gh[i] = i == g.gbrk ? At(g.sy, g.sx) : g.strt[i];
}

}  // namespace gobrik
