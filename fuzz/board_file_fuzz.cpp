// Reads arbitrary bytes as a board file, then draws the game screen and plays one move with
// arbitrary keys on whatever was read: nothing may crash or read or write outside the board (the
// board's tables stop the program on an index outside them), and the counters stay in range.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "board_file.h"
#include "board_view.h"
#include "cells.h"
#include "headless.h"
#include "move.h"
#include "titscr.h"

namespace hl = titscr::headless;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  // Layout: players and roles, dice, pellet and reversal counters, the length of the keys, the
  // keys, then the board file.
  if (size < 5) return 0;
  const std::size_t nkeys = std::min<std::size_t>(data[4], size - 5);
  const std::string_view keys(reinterpret_cast<const char*>(data + 5), nkeys);
  const std::string_view file(reinterpret_cast<const char*>(data + 5 + nkeys), size - 5 - nkeys);

  const titscr::Result<gobrik::Layout> board = gobrik::ParseBoard(file);
  if (!board) return 0;

  gobrik::State g;
  static_cast<gobrik::Layout&>(g) = *board;
  g.np = 2 + data[0] % 3;
  g.gbrk = 1 + (data[0] >> 2) % g.np;
  g.pr = 1 + (data[0] >> 4) % g.np;
  g.r = 1 + data[1] % 6;
  g.r2 = 1 + (data[1] >> 4) % 6;
  g.npp = data[2] % 4;
  g.nf = data[2] >> 6;
  g.srn = 1 + (data[2] >> 2) % 16;
  for (int i = 1; i <= 4; ++i) {
    g.nl[i] = i <= g.np ? 1 + (data[3] >> i) % 3 : 0;
    g.s[i] = i > g.np;
    g.mvs[i] = (data[3] >> (i + 3)) & 1 ? 2 : 0;
    g.gh[i] = i == g.gbrk ? gobrik::At(g.sy, g.sx) : g.strt[i];
    g.p[i] = i <= g.np ? "P" + std::to_string(i) : "";
  }
  g.mvs[g.gbrk] = 0;
  g.ndl = gobrik::CountDots(g.brd);

  hl::Start();
  hl::SetIdleLimit(0);
  hl::Keys(keys);
  try {
    gobrik::PrintBoard(g);
    gobrik::MoveGuy(g);
    gobrik::PrintBoard(g);
  } catch (const titscr::Halted&) {
    // the keys ran out
  }
  for (int i = 1; i <= g.np; ++i)
    if (g.nl[i] < 0 || g.sco[i] < 0) std::abort();
  if (g.npp < 0 || g.ng < 0 || g.ng > 3) std::abort();
  const auto& m = hl::Model();
  if (m.x() < 1 || m.x() > 80 || m.y() < 1 || m.y() > m.rows()) std::abort();
  return 0;
}
