// The start of a game of two people, Ann and Bob, shared by the tests that play one: its roll-off.
#pragma once

#include "pty_session.h"

namespace e2e {

// From Ann's and Bob's names typed to their first turn: stops both dice of the roll-off and takes
// the announcement away. Which of them is the Gobrik, 1 or 2; 0 when the game did not get there.
inline int RollOffOfAnnAndBob(PtySession& s) {
  for (int roll = 1; roll <= 2; ++roll) {
    if (!s.WaitUntil([&] { return s.screen().Row(6 + 3 * roll) == "Press key to stop dice"; },
                     "a roll"))
      return 0;
    s.Send(" ");
  }
  if (!s.WaitForText("Gobrik is ")) return 0;
  const int gobrik = s.screen().Row(14) == "Gobrik is Ann" ? 1 : 2;
  if (!s.WaitForText("Press any key")) return 0;
  s.Send(" ");
  return gobrik;
}

}  // namespace e2e
