// Moving a piece: walls, the pen exit, meetings, eating, the fruit, teleport pads and the pay-out
// for the dots of a finished move.
#include "move.h"

#include <optional>
#include <string>

#include "board_view.h"
#include "cells.h"
#include "dice.h"
#include "panel.h"
#include "players.h"
#include "rules.h"
#include "scoring.h"
#include "takes.h"
#include "titscr.h"

namespace gobrik {

using titscr::Delay;
using titscr::Write;

namespace {

// How long an event's text stands before it is wiped.
constexpr int kEventMs = 1500;

// The Gobrik eats the ghost `ghost`; i is the piece that was met.
void GhostEaten(State& g, int ghost, int i) {
  g.ng = OneMoreGhost(g.ng);
  const bool reversed = g.mvs[ghost] > 0;
  const int points = GhostPoints(reversed, g.ng);
  Say(PanelLine::Message, reversed
                              ? std::string("Ghost, No Pellet = 500")
                              : "Ghost #" + std::to_string(g.ng) + " = " + std::to_string(points));
  Delay(EventMs(g, kEventMs));
  Wipe(PanelLine::Message, 24);
  g.gh[ghost] = g.strt[ghost];
  ExtraGuy(g, points, g.gbrk);
  g.mvs[i] = 0;
}

// The ghost `ghost` eats the Gobrik and takes the role, or a new Gobrik is rolled for when that
// ghost has no lives; pr ends one lower.
void GobrikEaten(State& g, int ghost) {
  Say(PanelLine::Message, "Gobrik got eaten");
  Delay(EventMs(g, kEventMs));
  ExtraGuy(g, kGobrikEatenPoints, ghost);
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
}

// The mover, a ghost, pushes ghost i one cell further; a push into a wall kills it. The mover
// stays on its own cell.
void Collision(State& g, int i, Dir drct, Spot& target) {
  Say(PanelLine::Message, "Collision");
  Delay(EventMs(g, kEventMs));
  Wipe(PanelLine::Message, 9);
  DrawCell(g, g.gh[i][1], g.gh[i][2], titscr::White);
  const std::optional<Spot> pushed = Pushed(g.brd, g.gh[i], drct);
  target = g.gh[g.pr];
  if (pushed) {
    g.gh[i] = *pushed;
    return;
  }
  Say(PanelLine::Message, "Ghost killed");
  Delay(EventMs(g, kEventMs));
  Wipe(PanelLine::Message, 12);
  ExtraGuy(g, kGhostKilledPoints, g.pr);
  g.mvs[i] = 0;
  g.gh[i] = g.strt[i];
}

// Settles the meetings of the mover with every piece on the target, in player order; true when
// one of them ended the move.
bool Meetings(State& g, Dir drct, Spot& target) {
  for (int i = 1; i <= g.np; ++i) {
    if (i == g.pr || g.gh[i] != target) continue;
    const int ghost = GhostIn(g.pr, i, g.gbrk);
    const bool gobrik_moves = g.pr == g.gbrk;
    const Meeting m = Meet(g.pr, i, g.gbrk, Edible(g, ghost));
    if (m == Meeting::Collision) Collision(g, i, drct, target);
    if (m == Meeting::GhostEaten) GhostEaten(g, ghost, i);
    if (m == Meeting::GobrikEaten) GobrikEaten(g, ghost);
    if (EndsMove(m, gobrik_moves)) return true;
  }
  return false;
}

// What the mover meets on the cell it entered: the fruit, a dot or a pellet for the Gobrik, and
// a teleport pad for anyone. Counts the dots eaten in nd.
void Enter(State& g, int& nd) {
  Spot& at = g.gh[g.pr];
  const bool gobrik = g.pr == g.gbrk;
  if (gobrik && FruitAt(g, at)) {
    Say(PanelLine::Message, FruitName(g));
    ExtraGuy(g, Fruit(g), g.pr);
    Delay(EventMs(g, kEventMs));
    Wipe(PanelLine::Message, 19);
    g.nf = 0;
  }
  const Food food = gobrik ? FoodOf(CellAt(g.brd, at[1], at[2])) : Food::None;
  if (food == Food::Dot) ++nd;
  if (food == Food::Pellet) {
    g.npp += PelletPower(g);
    for (int x = 1; x <= kPlayers; ++x) g.mvs[x] = 0;
    ExtraGuy(g, kPelletPoints, g.pr);
  }
  if (food != Food::None) g.brd[at[1]][at[2]] = kFloor;
  at = Landing(g.brd, at);
}

}  // namespace

void MoveGuy(State& g) {
  std::optional<Dir> drct;  // none yet; kept from step to step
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
        if (const auto d = DirOfArrow(static_cast<unsigned char>(g.ch))) drct = d;
      } else if (const auto d = DirOfKey(k)) {
        drct = d;
      } else if (k == 'Q' || k == 'q') {
        g.yeast = true;
        return;
      }
    } while (!drct);
  };

  Say(PanelLine::Move, "Move Guy");
  g.cnt = 1;
  while (g.cnt <= steps) {
    ShowStepsLeft(steps - g.cnt + 1);
    direction();
    if (g.yeast) return;
    while (ExitBars(g.gh[g.pr], *drct)) {
      Write('\a');
      direction();
      if (g.yeast) return;
    }
    Spot target = Toward(g.gh[g.pr], *drct);
    const bool valid = MayEnter(g.brd, target);
    if (Meetings(g, *drct, target)) return;
    if (!valid) continue;  // a wall uses no step

    DrawCell(g, g.gh[g.pr][1], g.gh[g.pr][2], titscr::White);
    g.gh[g.pr] = target;
    Enter(g, nd);
    for (int i = 1; i <= g.np; ++i) DrawPiece(g, i);
    titscr::TextColor(titscr::White);
    ++g.cnt;
  }

  if (g.pr != g.gbrk) g.gh[g.pr] = OutOfPen(g.gh[g.pr]);
  if (nd == 0) return;
  Say(PanelLine::Message, "Points for Dots:  " + std::to_string(Dots(nd)));
  ExtraGuy(g, Dots(nd), g.pr);
  g.nde[g.pr] += nd;
  Delay(EventMs(g, kEventMs));
  Wipe(PanelLine::Message, 22);
}

}  // namespace gobrik
