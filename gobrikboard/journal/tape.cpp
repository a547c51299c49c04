// Keeping a game's keys in its journal and giving them back, and the journals' folder.
#include "tape.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "journal.h"
#include "players.h"
#include "version.h"

namespace gobrik {

namespace {

// What a journal's name looks like: the program's name, the game's number, the extension.
constexpr std::string_view kPrefix = "gobrikboard-", kExtension = ".journal";
// A journal is far smaller than this; a bigger file is not read whole.
constexpr std::size_t kMaxJournalBytes = 16 << 20;

// The game's number in a journal's file name, or 0 when the name is no journal's.
long JournalNumber(std::string_view name) {
  if (!name.starts_with(kPrefix) || !name.ends_with(kExtension)) return 0;
  const std::string_view digits =
      name.substr(kPrefix.size(), name.size() - kPrefix.size() - kExtension.size());
  if (digits.empty() || digits.size() > 9) return 0;
  long n = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return n;
}

// The journals in `folder`, by the games' numbers.
std::vector<std::pair<long, std::string>> Journals(const std::string& folder) {
  std::vector<std::pair<long, std::string>> out;
  titscr::SearchRec f;
  titscr::FindFirst(folder + "/" + std::string(kPrefix) + "*" + std::string(kExtension),
                    titscr::Archive | titscr::ReadOnly, f);
  for (; titscr::DosError == 0; titscr::FindNext(f))
    if (const long n = JournalNumber(f.Name)) out.emplace_back(n, folder + "/" + f.Name);
  std::sort(out.begin(), out.end());
  return out;
}

std::string Name(long n) {
  std::string digits = std::to_string(n);
  if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
  return std::string(kPrefix) + digits + std::string(kExtension);
}

}  // namespace

titscr::Result<std::string> JournalFolder() {
  return titscr::StateFolder();
}

std::string LatestUnfinished(const std::string& folder) {
  const auto journals = Journals(folder);
  for (auto it = journals.rbegin(); it != journals.rend(); ++it) {
    const std::string& path = it->second;
    if (titscr::InUse(path)) continue;
    const titscr::Result<std::string> bytes = titscr::ReadBytes(path, kMaxJournalBytes);
    if (!bytes) return path;
    const titscr::Result<Journal> j = ParseJournal(*bytes);
    if (!j || !j->finished) return path;
  }
  return {};
}

void RemoveOldJournals(const std::string& journal) {
  const std::size_t slash = journal.rfind('/');
  if (slash == std::string::npos) return;
  const auto journals = Journals(journal.substr(0, slash));
  // Nothing to look into while there are no more journals than finished ones are kept.
  if (journals.size() <= kKeptJournals) return;
  std::size_t finished = 0;
  for (auto it = journals.rbegin(); it != journals.rend(); ++it) {
    const std::string& path = it->second;
    if (titscr::InUse(path)) continue;
    const titscr::Result<std::string> bytes = titscr::ReadBytes(path, kMaxJournalBytes);
    if (!bytes) continue;
    const titscr::Result<Journal> j = ParseJournal(*bytes);
    if (!j || !j->finished) continue;
    // One that cannot be removed stays, and is looked at again after the next game.
    if (++finished > kKeptJournals) (void)titscr::RemoveRecord(path);
  }
}

void Tape::Begin(const State& g, uint64_t seed) {
  const titscr::Result<std::string> folder = JournalFolder();
  if (!folder) return Failed(folder.why());
  JournalHeader h;
  h.program = release::kVersion;
  h.seed = seed;
  h.board = g.bfn;
  const titscr::Result<std::string> board = titscr::ReadBytes(g.bfn, kMaxJournalBytes);
  if (!board) return Failed(g.bfn + ": " + board.why());
  h.board_size = board->size();
  h.board_digest = Digest(*board);
  h.np = g.np;
  for (int i = 1; i <= g.np; ++i) {
    h.names[i] = g.p[i];
    h.cpu[i] = IsComputer(g, i);
  }
  h.strength = g.seats.strength;
  h.spin_ms = g.seats.spin_ms;
  h.step_ms = g.seats.step_ms;
  const auto journals = Journals(*folder);
  long n = journals.empty() ? 1 : journals.back().first + 1;
  // Another game may take the same number at the same time: the next one is free then. A
  // journal that cannot take its header (a full disk) is not left behind empty.
  const std::string header = FormatHeader(h);
  for (int tries = 0; tries < 100; ++tries, ++n) {
    path_ = *folder + "/" + Name(n);
    if (file_.Create(path_, header)) break;
    if (file_.Reason() != std::strerror(EEXIST)) return Failed(path_ + ": " + file_.Reason());
  }
  if (!file_.IsOpen()) return Failed(path_ + ": " + file_.Reason());
  file_.Sync();
  keeping_ = true;
  if (!file_.Ok()) Failed(path_ + ": " + file_.Reason());
}

void Tape::Give(std::vector<std::string> turns) {
  given_ = std::move(turns);
  giving_ = true;
  at_turn_ = at_key_ = 0;
}

titscr::Outcome Tape::KeepOn(const std::string& path, uint64_t sound_bytes) {
  if (!file_.Continue(path, sound_bytes)) return titscr::Failure{file_.Reason()};
  path_ = path;
  turns_ = static_cast<int>(at_turn_);
  giving_ = false;
  keeping_ = true;
  return titscr::Outcome::Ok();
}

char Tape::Next() {
  const std::string& keys = given_[at_turn_];
  if (at_key_ >= keys.size())
    titscr::Halt(1, "turn " + std::to_string(at_turn_ + 1) +
                        " of the journal ends before the turn does (its keys are not this game's)");
  return keys[at_key_++];
}

bool Tape::NextIs(char k) {
  const std::string& keys = given_[at_turn_];
  if (at_key_ >= keys.size() || keys[at_key_] != k) return false;
  ++at_key_;
  return true;
}

void Tape::Pause(int ms) {
  constexpr char kEscape = 27;
  titscr::Delay(ms);
  // A replay watched in a window too small for it waits, as the game itself does.
  titscr::WaitUntilSeen();
  if (!titscr::KeyPressed()) return;
  // The first key pauses, the next goes on; an extended key counts once.
  for (int k = 0; k < 2; ++k) {
    const char key = titscr::ReadKey();
    if (key == kEscape) titscr::Halt(0);
    if (key == 0) titscr::ReadKey();
  }
}

void Tape::Keep(char k) {
  if (keeping_) turn_.push_back(k);
}

void Tape::TurnDone() {
  if (giving_) {
    if (at_key_ != given_[at_turn_].size())
      titscr::Halt(1, "turn " + std::to_string(at_turn_ + 1) +
                          " of the journal has keys left at the turn's end (they are not this "
                          "game's)");
    ++at_turn_;
    at_key_ = 0;
    return;
  }
  if (!keeping_) return;
  file_.Append(FormatTurn(++turns_, turn_));
  file_.Sync();
  turn_.clear();
  if (!file_.Ok()) Failed(path_ + ": " + file_.Reason());
}

void Tape::Finished() {
  finished_ = true;
  if (!keeping_) return;
  file_.Append(FormatFinished(turns_));
  file_.Sync();
  if (!file_.Ok()) Failed(path_ + ": " + file_.Reason());
}

std::string Tape::Close() {
  if (file_.IsOpen() && !file_.Close() && failure_.empty()) Failed(path_ + ": " + file_.Reason());
  if (!failure_.empty()) return "gobrikboard: the game's journal could not be written: " + failure_;
  if (!keeping_ || finished_) return {};
  const std::size_t slash = path_.rfind('/');
  const bool latest = LatestUnfinished(path_.substr(0, slash)) == path_;
  return "gobrikboard: the game is kept in " + path_ + "; \"gobrikboard --resume" +
         (latest ? std::string() : " " + path_) + "\" goes on with it";
}

void Tape::Failed(const std::string& why) {
  keeping_ = false;
  if (failure_.empty()) failure_ = why;
}

}  // namespace gobrik
