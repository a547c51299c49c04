// The keys that count in a game, kept in the game's journal as they are taken, or given back
// from a journal so that the game plays again exactly (takes.h has the points where the game
// takes them). Journals live in the user's state folder, one a game, numbered as begun.
//
// Failure: a journal that cannot be made or written never stops the game: the Tape keeps the
// first failure and says it in the line the game leaves at its end. A journal that runs out of
// keys where the game wants one, or has keys left at a turn's end, stops the program with a
// Halt that says so (the journal does not belong to this game).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "state.h"
#include "titscr.h"

namespace gobrik {

class Tape {
 public:
  // Starts a new journal of the game `g` at the end of its setup, in the state folder.
  void Begin(const State& g, uint64_t seed);
  // Gives the keys of `turns` back, one turn after another.
  void Give(std::vector<std::string> turns);
  // Goes on writing the journal `path` after the turns given: its first `sound_bytes` are kept.
  // The reason when it cannot be opened (nothing in it is changed then).
  titscr::Outcome KeepOn(const std::string& path, uint64_t sound_bytes);

  // Whether keys are being given back, and whether a turn is left to give.
  bool Giving() const { return giving_; }
  bool TurnsLeft() const { return giving_ && at_turn_ < given_.size(); }
  // The next key of the turn being given; stops the program when the turn has none left.
  char Next();
  // Takes the next key when it is `k`.
  bool NextIs(char k);
  // While giving: a pause of `ms` as a computer player makes, after a wait while the window is
  // too small to show the screen; a key pauses the replay until the next key, and Escape ends the
  // program.
  void Pause(int ms);

  // Adds a key taken in play to the turn under way.
  void Keep(char k);
  // Ends a turn: its line goes into the journal and to the disk; while giving, checks that the
  // turn used all its keys.
  void TurnDone();
  // Marks the game as finished: it reached its final screen.
  void Finished();
  // Closes the journal; the line to leave on standard error ("" when there is nothing to say):
  // why the journal could not be written, or, for an unfinished game, how to go on with it.
  std::string Close();

  const std::string& Path() const { return path_; }
  // The syncs of the journal that have reached the disk.
  int Syncs() const { return file_.Syncs(); }

 private:
  // Keeps the first failure to write the journal.
  void Failed(const std::string& why);

  titscr::AppendFile file_;
  std::string path_;
  std::string failure_;
  bool keeping_ = false;
  bool finished_ = false;
  int turns_ = 0;     // turns in the journal
  std::string turn_;  // the keys of the turn under way
  bool giving_ = false;
  std::vector<std::string> given_;
  std::size_t at_turn_ = 0, at_key_ = 0;
};

// The folder the journals go in (made when missing), or the reason it cannot be had.
titscr::Result<std::string> JournalFolder();
// Removes the finished journals beside `journal` but the newest kKeptJournals of them, and none
// that is unfinished or in play; what cannot be removed stays.
inline constexpr std::size_t kKeptJournals = 100;
void RemoveOldJournals(const std::string& journal);
// The journal of the latest begun game that is not finished and not in play elsewhere; empty when
// there is none. A journal not understood counts, so that resuming it says what is wrong.
std::string LatestUnfinished(const std::string& folder);

}  // namespace gobrik
