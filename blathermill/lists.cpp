// The lists and their counts, and the data file: its writer, its reader and the two menu steps
// that save and load it.
#include "lists.h"

#include <cstring>

#include "recovery.h"

namespace blathermill {

void State::Clear() {
  for (int l = 1; l <= kLists; ++l)
    for (int e = 1; e <= kEntries; ++e) is[l][e] = kFreeSlot;
  for (int k = 1; k <= kSides; ++k) sc[k] = kFreeSlot;
  s = v = r = r2 = r3 = nsc = 0;
  fn.clear();
  z.clear();
  modify = false;
  on_disk.clear();
}

int16_t& State::Count(int list) {
  switch (list) {
    case kSubjects:
      return s;
    case kVerbs:
      return v;
    case kReasons1:
      return r;
    case kReasons2:
      return r2;
    case kReasons3:
      return r3;
  }
  titscr::TableIndexFault(list, kLists);
}

void State::Recount() {
  for (int l = 1; l <= kLists; ++l) {
    int16_t& n = Count(l);
    n = 0;
    for (int e = 1; e <= kEntries; ++e)
      if (!IsFree(is[l][e])) ++n;
  }
  nsc = 0;
  for (int k = 1; k <= kSides; ++k)
    if (!IsFree(sc[k])) ++nsc;
}

std::string FormatData(const Items& is, const SideComments& sc) {
  std::string out;
  auto line = [&](const std::string& entry) {
    out += entry;
    out += "\r\n";
  };
  for (int l = 1; l <= kLists; ++l)
    for (int e = 1; e <= kEntries; ++e) line(is[l][e]);
  for (int k = 1; k <= kSides; ++k) line(sc[k]);
  return out;
}

void ParseData(titscr::TextFile& in, Items& is, SideComments& sc) {
  for (int l = 1; l <= kLists; ++l)
    for (int e = 1; e <= kEntries; ++e) is[l][e] = in.ReadLn(kEntryChars);
  for (int k = 1; k <= kSides; ++k) sc[k] = in.ReadLn(kSideChars);
}

void ParseData(std::string_view bytes, Items& is, SideComments& sc) {
  titscr::TextFile in;
  in.ResetFrom(bytes);
  ParseData(in, is, sc);
}

bool ReadBounded(titscr::TextFile& in, std::string& bytes) {
  bytes.clear();
  for (int lines = 0; lines < kDataLines;) {
    const int c = in.ReadByte();
    if (c == 26) return true;  // the end of the file, or of its readable data
    if (bytes.size() == kMaxDataBytes) return false;
    bytes.push_back(static_cast<char>(c));
    if (c == '\r') ++lines;
  }
  return true;
}

std::string TooLongForData() {
  return "too long for a data file (550 lines not ended within " + std::to_string(kMaxDataBytes) +
         " bytes)";
}

void ReportFailure(std::string_view what, const titscr::TextFile& f) {
  std::string line(what);
  line += " ";
  line += titscr::Visible(f.Name(), titscr::EchoedOn::Screen);
  line += ":  ";
  line += f.Reason();
  titscr::WriteLn(line);
}

void PauseToRead() {
  titscr::Write("Press any key to continue");
  if (titscr::ReadKey() == 0) titscr::ReadKey();  // both codes of an extended key
  titscr::WriteLn();
}

namespace {

// Writes the unsaved lists to a recovery file before a load replaces them, as a break would, and
// says in one line where they went. False when no folder takes them: the load must not go on.
bool KeepBeforeLoad(const State& g) {
  const Recovered r = KeepRecovery(FormatData(g.is, g.sc), g.fn);
  if (r.written) {
    const std::string typed = r.name.substr(0, r.name.size() - std::strlen(kDataExtension));
    titscr::WriteLn("Unsaved changes written to " +
                    titscr::Visible(r.name, titscr::EchoedOn::Screen) + " (load it as \"" +
                    titscr::Visible(typed, titscr::EchoedOn::Screen) + "\")");
  } else {
    titscr::WriteLn("Not loaded: the unsaved changes could not be written to " +
                    titscr::Visible(r.name, titscr::EchoedOn::Screen) + ":  " + r.reason);
  }
  PauseToRead();
  return r.written;
}

}  // namespace

bool SaveData(State& g) {
  // The dialog fills a name of its own, so that a program ended in the middle of it still knows
  // the file that is current.
  std::string name = g.fn;
  if (g.fn.empty() || g.m == 8)
    titscr::FileSave(name, kDataExtension, "Enter the filename without extension:  ");
  g.out.Assign(name);
  bool ok = g.out.Rewrite();
  std::string data = FormatData(g.is, g.sc);
  if (ok) {
    titscr::WriteLn("SAVING DATA!");
    g.out.Write(data);
    ok = g.out.Close();
  }
  if (!ok) {
    if (g.out.IsOpen()) g.out.Close();
    ReportFailure("Could not save", g.out);
    PauseToRead();
    return false;
  }
  g.fn = name;
  g.modify = false;
  g.on_disk = std::move(data);
  return true;
}

void LoadData(State& g) {
  std::string name;
  titscr::FileLoad(name, kDataExtension);
  if (name == "0") {
    g.fn.clear();
    return;
  }
  LoadNamed(g, name);
}

void LoadNamed(State& g, const std::string& name) {
  g.out.Assign(name);
  if (!g.out.Reset()) {
    ReportFailure("Could not load", g.out);
    PauseToRead();
    return;
  }
  titscr::WriteLn("LOADING DATA!");
  // The name and the line in sight before the disk is read, however slow it is.
  titscr::Delay(0);
  // Read into a copy, so that a file that fails half way leaves the tables as they were; as far
  // as a data file goes, as the command line reads it.
  std::string bytes;
  const bool fits = ReadBounded(g.out, bytes);
  if (!g.out.Ok() || !fits) {
    if (g.out.Ok())
      titscr::WriteLn("Could not load " + titscr::Visible(g.out.Name(), titscr::EchoedOn::Screen) +
                      ":  " + TooLongForData());
    else
      ReportFailure("Could not load", g.out);
    g.out.Close();
    PauseToRead();
    return;
  }
  g.out.Close();
  Items is;
  SideComments sc;
  ParseData(bytes, is, sc);
  if (g.modify && FormatData(g.is, g.sc) != g.on_disk && !KeepBeforeLoad(g)) return;
  g.fn = name;
  g.is = is;
  g.sc = sc;
  g.on_disk = FormatData(g.is, g.sc);
  g.Recount();
}

}  // namespace blathermill
