// The sentence generator's working data: five lists of 100 entries (subjects, verbs and three sets
// of reasons), 50 side comments, their counts, the state around them, and the data file that holds
// them as 550 CR LF lines.
//
// Failures: a data file that cannot be written or read is reported on the screen with one line
// that names the file and the system's reason (ReportFailure), and the lists stay as they were;
// the text file keeps the reason in its sticky state until then.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "titscr.h"

namespace blathermill {

using titscr::Table;

// The extension of every data file, as the dialogs add it and the recovery file ends.
inline constexpr const char* kDataExtension = ".BMD";

constexpr int kLists = 5;         // subjects, verbs, reasons of sets 1 to 3
constexpr int kEntries = 100;     // entries of each list
constexpr int kSides = 50;        // side comments
constexpr int kEntryChars = 100;  // capacity of a list entry
constexpr int kSideChars = 255;   // capacity of a side comment
constexpr int kDataLines = kLists * kEntries + kSides;

// The list numbers.
constexpr int kSubjects = 1, kVerbs = 2, kReasons1 = 3, kReasons2 = 4, kReasons3 = 5;

using List = Table<std::string, kEntries>;
using Items = Table<List, kLists>;
using SideComments = Table<std::string, kSides>;

// An entry holding exactly this one character is free; the user can never type it.
inline const std::string kFreeSlot(1, '\0');

inline bool IsFree(const std::string& entry) {
  return entry == kFreeSlot;
}

// The whole program's state: the lists, their counts, the current file and the shared variables
// of the menu and the editors.
struct State {
  Items is;
  SideComments sc;
  int16_t s = 0, v = 0, r = 0, r2 = 0, r3 = 0;  // used entries of lists 1 to 5
  int16_t nsc = 0;                              // used side comments
  std::string fn;                               // current data file, with its extension; or ""
  bool modify = false;                          // changes not yet written to a data file
  std::string on_disk;                          // the lists as last saved or loaded, formatted
  titscr::TextFile out;                         // the one text file, open only inside one step
  std::string z;                                // the editors' edit buffer
  int16_t m = 0;                                // the menu choice
  char ch = 'Y';                                // the program's own last answer or key

  State() { Clear(); }
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  // Frees every entry, zeroes the counts, forgets the file and the changes.
  void Clear();
  // The count that belongs to list 1 to 5; another list number is a fault, as a table index is.
  int16_t& Count(int list);
  // Recounts the six lists from their entries.
  void Recount();
};

// The 550 data-file lines of the tables, each ended by CR LF.
std::string FormatData(const Items& is, const SideComments& sc);

// Reads a data file into the tables, one entry per line in file order, by the text-file rules
// (a line ends at CR, an LF right after it is skipped; a byte 26 ends the readable data): a longer
// line keeps its first 100 (or 255) characters, missing lines are empty entries, lines past 550
// are ignored.
void ParseData(titscr::TextFile& in, Items& is, SideComments& sc);
// The same, over bytes in memory.
void ParseData(std::string_view bytes, Items& is, SideComments& sc);

// The most bytes the 550 lines of a data file may take: a save writes at most 63,850, and a file
// whose 550th line has not ended this far in (/dev/zero, a disk image) is taken for no data file.
constexpr std::size_t kMaxDataBytes = 1 << 20;
// Reads the bytes of the data file open in `in` up to the end of its 550th line or of its
// readable data, what follows never read. False when they run past kMaxDataBytes.
bool ReadBounded(titscr::TextFile& in, std::string& bytes);
// Why a file that ReadBounded stopped in is no data file, for a line after its name.
std::string TooLongForData();

// Writes the tables to the data file `fn`, asking for a name first when there is none or when
// the menu choice is 8. True when the file was written; on failure one line says why, the old
// file stays as it was, and `fn` and `modify` keep their values from before.
bool SaveData(State& g);
// Asks for a data file and reads it into the tables. A cancelled choice forgets `fn`; a file that
// cannot be read leaves the tables and `fn` as they were, with one line that says why. Lists that
// differ from the last file saved or loaded while changes are unsaved are written to a recovery
// file first, and one line says where; when no folder takes them, nothing is loaded.
void LoadData(State& g);
// Reads the data file `name` (its extension included) into the tables, as LoadData does once the
// name is chosen.
void LoadNamed(State& g, const std::string& name);

// Writes the one line that reports a failed file operation: what failed, the file and the
// system's reason.
void ReportFailure(std::string_view what, const titscr::TextFile& f);
// Waits for a key, so that a failure line, or where unsaved changes went, can be read before the
// screen is cleared.
void PauseToRead();

}  // namespace blathermill
