// The main routine of the game: title, setup, the turns until nobody has a life or everyone
// agrees to quit, and the final scores.
#include "game.h"

#include <string>
#include <utility>
#include <vector>

#include "board.h"
#include "board_view.h"
#include "cells.h"
#include "dice.h"
#include "move.h"
#include "panel.h"
#include "players.h"
#include "rules.h"
#include "scores.h"
#include "scoring.h"
#include "takes.h"
#include "tape.h"
#include "titscr.h"
#include "version.h"

namespace gobrik {

using titscr::ClrScr;
using titscr::Write;
using titscr::WriteLn;

namespace {

constexpr const char* kTitle = "Gobrik:  the Computerized Board Game";
// A ghost that rolls 7 stands still this long; each dot paid at a board clear takes this long.
constexpr int kSevenMs = 1500;
constexpr int kDotPayMs = 100;

bool AnyLives(const State& g) {
  for (int i = 1; i <= kPlayers; ++i)
    if (g.nl[i] != 0) return true;
  return false;
}

// Asks whether everyone wants to quit until the answer is Y or N (the first character of the
// line typed); true on Y.
bool AgreeToQuit(State& g) {
  ClrScr();
  WriteLn("It appears that someone wants to quit!");
  for (;;) {
    Write("Does everyone want to quit?  ");
    const std::string line = TakeAnswer(g);
    g.ch = titscr::UpCase(line.empty() ? char(13) : line[0]);
    if (g.ch == 'Y' || g.ch == 'N') return g.ch == 'Y';
    WriteLn("Answer a Y or N please!");
  }
}

// What the terminal keeps after the final screen: the first lines of the best scores (or why they
// could not be kept) and where the game's journal is.
std::string AfterTheEnd(const titscr::Result<std::vector<BestScore>>& table,
                        const std::string& journal) {
  constexpr std::size_t kRows = 5;
  std::string out;
  if (!table) {
    out = "gobrikboard: the best scores could not be kept: " + table.why() + "\n";
  } else {
    out =
        "Best scores (\"gobrikboard --scores\" shows all " + std::to_string(table->size()) + "):\n";
    for (const std::string& line : ScoreLines(*table, kRows)) out += line + "\n";
  }
  if (!journal.empty())
    out += "gobrikboard: the game's journal is " + journal + " (\"gobrikboard --replay " + journal +
           "\" plays it back)";
  if (out.ends_with('\n')) out.pop_back();
  return out;
}

}  // namespace

void Setup(State& g) {
  ClrScr();
  int16_t n = 0;
  titscr::NumQues("How many players?  ", "Try 2 to 4 please!", titscr::Nums(2, 4), n);
  g.np = n;
  WriteLn("Please enter your names:");
  WriteLn();
  for (int i = 1; i <= g.np; ++i) {
    Write("Player " + std::to_string(i) + "?  (10 Characters) ");
    Seat(g, i, titscr::ReadLnString());
  }
  Prepare(g);
}

void Prepare(State& g) {
  for (int i = 1; i <= kPlayers; ++i) g.s[i] = i > g.np;
  g.brd = Board{};
  for (int i = 1; i <= g.np; ++i) g.nl[i] = 5;
  g.srn = 1;
  ReadBoard(g);
  WriteLn("We must now determine who's going to be the starting Gobrik");
  WriteLn("Everybody rolls the dice, and the highest number is Gobrik");
  DetGobrik(g, g.s);
  WriteLn("Press any key");
  if (g.tape && g.tape->Giving())
    g.tape->Pause(kSevenMs);
  else
    g.ch = titscr::ReadKey();
  g.ndl = CountDots(g.brd);
  ClrScr();
}

TurnEnd Turn(State& g) {
  PrintBoard(g);
  titscr::TextColor(titscr::White);
  Say(PanelLine::Turn, g.p[g.pr]);
  DiceRoll(g, true);
  const int t = g.r + g.r2;
  const bool gobrik = g.pr == g.gbrk;
  if ((t == 2 || t == 12) && gobrik) g.nf += 11;
  if (t == 7 && !gobrik) g.mvs[g.pr] += g.npp > 0 ? 2 : 4;
  if (t != 7 || gobrik) {
    MoveGuy(g);
  } else {
    titscr::Delay(EventMs(g, kSevenMs));
    g.gh[g.pr] = OutOfPen(g.gh[g.pr]);
  }

  if (TakeWatcherWish(g)) g.yeast = true;
  if (g.yeast) {
    if (AgreeToQuit(g)) return TurnEnd::Quit;
    g.yeast = false;
  }
  g.ndl = CountDots(g.brd);
  // After the Gobrik was eaten pr may be 0, which names nobody.
  if (g.pr >= 1) g.mvs[g.pr] = RunDown(g.mvs[g.pr]);
  if (g.pr == g.gbrk) {
    g.npp = RunDown(g.npp);
    g.nf = RunDown(g.nf);
    if (g.npp == 0) g.ng = 0;
  }
  g.pr = g.pr == g.np ? 1 : g.pr + 1;
  if (g.ndl == 0) BoardClear(g);

  ClearTurnArea();
  // Without showing the screen, so that the move's end and the next turn go out as one frame.
  titscr::DiscardKeys();
  if (AnyLives(g)) return TurnEnd::Next;
  ClrScr();
  WriteLn("Everyone's run out of lives!");
  return TurnEnd::NoLives;
}

void BoardClear(State& g) {
  g.pr = g.gbrk;
  ClrScr();
  PrintBoard(g);
  ReadBoard(g);
  ++g.srn;
  Say(PanelLine::Cleared, "Board Cleared");
  Say(PanelLine::Message, "Bonus Points");
  ExtraGuy(g, kClearPoints, g.gbrk);
  for (int i = 1; i <= g.np; ++i) {
    g.mvs[i] = 0;
    while (g.nde[i] > 0) {
      --g.nde[i];
      ExtraGuy(g, ClearedDotPoints(i == g.gbrk), i);
      ShowDotsEaten(g, i);
      titscr::Delay(EventMs(g, kDotPayMs));
    }
  }
  ClrScr();
  g.nf = 0;
}

void FinalScreen(const State& g) {
  WriteLn("GAME OVER");
  WriteLn();
  WriteLn("Here's the scores:");
  WriteLn();
  for (int i = 1; i <= g.np; ++i) {
    Write(g.p[i], 15);
    Write(static_cast<long long>(g.sco[i]), 15);
    WriteLn();
  }
  WriteLn();
  WriteLn("I hope you enjoyed the game, play again!");
  WriteLn();
  WriteLn("Press any key");
  titscr::ReadKey();
}

void PlayOn(State& g, Tape& tape, bool over) {
  g.tape = &tape;
  titscr::Result<std::vector<BestScore>> table = titscr::Failure{"the game did not finish"};
  try {
    while (!over) {
      const TurnEnd end = Turn(g);
      tape.TurnDone();
      over = end != TurnEnd::Next;
    }
    tape.Finished();
    // Kept before the final screen waits for its key, so that a break there loses nothing.
    table = KeepScores(g);
    RemoveOldJournals(tape.Path());
    FinalScreen(g);
  } catch (titscr::Halted& h) {
    // Said once the terminal is given back: how to go on with the game, or why one cannot.
    if (h.abandoned && h.message.empty()) h.message = tape.Close();
    throw;
  }
  titscr::SayAtEnd(AfterTheEnd(table, tape.Path()));
  if (std::string line = tape.Close(); !line.empty()) titscr::Halt(0, std::move(line));
}

void Game() {
  PlayGame(Seats{});
}

void PlayGame(const Seats& computers) {
  State g;
  g.seats = computers;
  // Looked for before the title, so that a game that cannot be played asks for nothing first.
  g.bfn = FindBoard(BoardPlaces());
  ClrScr();
  // The title tells a newcomer how to seat the computer, how to play and what the panel says.
  titscr::SetTitleNotes({"Names: one that begins with * is a computer player (*HAL).",
                         "Keys: any key stops the dice, arrows or 2 4 6 8 step, Q quits.",
                         "Panel: L lives, ND dots eaten, NDL dots left on the board,",
                         "FM fruit turns left, PPM pellet turns left. See --help."});
  bool large_screen = false;  // never offered
  titscr::PrintScreen(kTitle, kCredit, release::kVersionNumber, false, large_screen);
  Setup(g);
  Tape tape;
  tape.Begin(g, titscr::RandomSeed());
  PlayOn(g, tape);
}

}  // namespace gobrik
