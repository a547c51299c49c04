// Finding the board file, and reading it into the game state.
#include "board.h"

#include "board_file.h"
#include "titscr.h"

namespace gobrik {

std::vector<std::string> BoardPlaces() {
  // The shipped board lies at the same place relative to the program whether it was installed
  // or is run from the build tree; the build tree holds a copy there.
  const std::string home = titscr::ProgramFolder();
  if (home.empty()) return {"."};
  return {".", home + "/" + GOBRIK_DATA_FROM_BIN};
}

std::string FindBoard(const std::vector<std::string>& places) {
  std::string looked;
  for (const std::string& dir : places) {
    if (!looked.empty()) looked += ", ";
    looked += titscr::FExpand(dir);
    const std::string name = dir == "." ? "board.dat" : dir + "/board.dat";
    const std::string path = titscr::FSearch(name);
    if (path.empty()) {
      // A FIFO, a device or a dangling link of that name was put there as the board too, and is
      // said rather than passed over; a folder is no board anybody meant.
      const std::string there = titscr::ResolveName(name);
      const std::string kind = titscr::NotAFile(there);
      if (!kind.empty() && kind != "a folder")
        titscr::Halt(1, "gobrikboard: cannot read " + titscr::FExpand(there) + ": " + kind +
                            ", not a board file");
      continue;
    }
    // The first board there is is the one meant: one that cannot be read is not passed over for
    // another, which would be a different game from the one asked for.
    const std::string full = titscr::FExpand(path);  // the messages name it in full
    titscr::TextFile f;
    f.Assign(path);
    if (!f.Reset()) titscr::Halt(1, "gobrikboard: cannot read " + full + ": " + f.Reason());
    f.Close();
    return full;
  }
  titscr::Halt(1, "gobrikboard: no readable board.dat; looked in " + looked);
}

void ReadBoard(State& g) {
  if (g.bfn.empty()) g.bfn = FindBoard(BoardPlaces());
  const titscr::Result<Layout> layout = ParseBoard(LoadBoardFile(g.bfn));
  if (!layout) titscr::Halt(1, "gobrikboard: " + g.bfn + ": " + layout.why());
  static_cast<Layout&>(g) = *layout;
}

}  // namespace gobrik
