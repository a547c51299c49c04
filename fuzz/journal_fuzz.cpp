// Reads arbitrary bytes as a game's journal: the reader refuses or understands them and never
// crashes, and what it understood is written again the same way. Then turns are played on a
// small board, their keys given to the game's own code, which never crashes on them (a turn
// whose keys run out or are left over ends the replay with a refusal): the journal's own turns,
// or for bytes that are no journal, each of their lines as a turn.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "gobrikboard/small_board.h"
#include "headless.h"
#include "journal.h"
#include "resume.h"
#include "tape.h"
#include "titscr.h"

namespace {

// A folder of this process's own holding the small board and the journal under test.
const std::string& Folder() {
  static const std::string folder = [] {
    std::string t = "/tmp/journal-fuzz-XXXXXX";
    if (!mkdtemp(t.data())) std::abort();
    std::ofstream(t + "/board.dat", std::ios::binary) << gobrik::testing::SmallBoard();
    return t;
  }();
  return folder;
}

// Plays `turns` on the small board for the players of `h`, through the game's own code: a game
// rebuilt from a journal. Nothing may crash; the counters stay in range.
void Play(gobrik::JournalHeader h, const std::vector<std::string>& turns) {
  h.board = Folder() + "/board.dat";
  const std::string board = gobrik::testing::SmallBoard();
  h.board_size = board.size();
  h.board_digest = gobrik::Digest(board);
  std::string journal = gobrik::FormatHeader(h);
  for (std::size_t n = 0; n < turns.size(); ++n)
    journal += gobrik::FormatTurn(static_cast<int>(n + 1), turns[n]);
  const std::string path = Folder() + "/game.journal";
  std::ofstream(path, std::ios::binary | std::ios::trunc) << journal;

  titscr::headless::Start();
  gobrik::State g;
  gobrik::Tape tape;
  bool over = false;
  (void)gobrik::Rebuild(path, g, tape, over);
  for (int i = 1; i <= g.np; ++i)
    if (g.nl[i] < 0 || g.sco[i] < 0 || g.npp < 0 || g.ng < 0 || g.ng > 3) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const titscr::Result<gobrik::Journal> read = gobrik::ParseJournal(bytes);
  if (read) {
    const gobrik::Journal& j = *read;
    if (j.sound_bytes > size) std::abort();
    // What was understood is written again as it was read.
    std::string again = gobrik::FormatHeader(j.header);
    for (std::size_t n = 0; n < j.turns.size(); ++n)
      again += gobrik::FormatTurn(static_cast<int>(n + 1), j.turns[n]);
    if (j.finished) again += gobrik::FormatFinished(static_cast<int>(j.turns.size()));
    if (again != bytes.substr(0, j.sound_bytes)) std::abort();
    if (j.turns.size() <= 40) Play(j.header, j.turns);
    return 0;
  }
  // Bytes no journal: each of their lines taken as a turn's keys, the first byte choosing how
  // many play and who is a computer, so that the game meets keys no journal of its own holds.
  if (size < 1) return 0;
  gobrik::JournalHeader h;
  h.np = 2 + data[0] % 3;
  for (int i = 1; i <= h.np; ++i) {
    h.names[i] = "P" + std::to_string(i);
    h.cpu[i] = (data[0] >> (2 + i)) & 1;
  }
  std::vector<std::string> turns;
  std::string_view rest = bytes.substr(1);
  while (!rest.empty() && turns.size() < 40) {
    const std::size_t end = rest.find('\n');
    turns.emplace_back(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  Play(h, turns);
  return 0;
}
