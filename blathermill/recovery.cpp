// The recovery file: the unsaved lists, in the data-file format, under a name no file has yet.
#include "recovery.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "lists.h"

namespace blathermill {

namespace {

// The name part used when there is no current data file, or its own name cannot be used.
constexpr const char* kDefaultStem = "BLATHERMILL";
// Attempts at a free name in one folder before it counts as full.
constexpr int kMaxAttempts = 1000;

// A data file's folder (with the closing "/", or empty) and its name without the extension.
titscr::PathParts SplitDataName(const std::string& fn) {
  titscr::PathParts parts = titscr::SplitPath(titscr::ResolveName(fn));
  std::string& stem = parts.name;
  const std::size_t ext = std::strlen(kDataExtension);
  if (stem.size() >= ext) {
    bool same = true;
    for (std::size_t k = 0; k < ext; ++k)
      same = same && titscr::UpCase(stem[stem.size() - ext + k]) == kDataExtension[k];
    if (same) stem.resize(stem.size() - ext);
  }
  return parts;
}

// The longest name without its extension that the load dialog takes: a path is 79 characters.
constexpr std::size_t kTypedMax = 79 - std::string_view(kDataExtension).size();

// Writes `data` into a new file in `folder` under the first free recovery name of `stem`, through
// `f`. The stem is cut so that the name, with the first `counted` characters of the folder before
// it, stays one the load dialog takes. True when written; otherwise `f` names the file tried last
// and keeps why it failed, or is untouched when no name fits.
bool WriteInto(titscr::TextFile& f, const std::string& folder, std::size_t counted,
               const std::string& stem, const std::string& data) {
  for (int n = 1; n <= kMaxAttempts; ++n) {
    const std::size_t suffix = RecoveryName({}, n).size() - std::strlen(kDataExtension);
    if (counted + suffix >= kTypedMax) return false;
    const std::size_t room = kTypedMax - counted - suffix;
    f.Assign(folder + RecoveryName(stem.substr(0, room), n));
    if (f.RewriteNew()) {
      f.Write(data);
      return f.Close();
    }
    if (f.Reason() != std::strerror(EEXIST)) return false;
  }
  return false;
}

}  // namespace

std::string RecoveryName(const std::string& stem, int n) {
  return stem + "-RECOVERED" + (n > 1 ? std::to_string(n) : std::string()) + kDataExtension;
}

Recovered KeepRecovery(const std::string& data, const std::string& fn) {
  const auto [folder, stem] = fn.empty() ? titscr::PathParts{{}, kDefaultStem} : SplitDataName(fn);
  // Beside the data file first, then the current folder, then a short name there, then the
  // user's home folder. A name in the home folder is loaded from there, so its folder does not
  // count towards the length.
  struct Place {
    std::string dir, name;
    bool home;
  };
  std::vector<Place> places = {
      {folder, stem, false}, {std::string(), stem, false}, {std::string(), kDefaultStem, false}};
  if (const std::string home = titscr::GetEnv("HOME"); !home.empty())
    places.push_back({home.back() == '/' ? home : home + '/', stem, true});
  titscr::TextFile f;
  std::vector<std::string> tried;
  for (const Place& p : places) {
    const std::string key = p.dir + '/' + p.name;
    if (std::find(tried.begin(), tried.end(), key) != tried.end()) continue;
    tried.push_back(key);
    if (WriteInto(f, p.dir, p.home ? 0 : p.dir.size(), p.name, data)) return {true, f.Name(), {}};
  }
  return {false, f.Name(), f.Reason()};
}

std::string WriteRecovery(const std::string& data, const std::string& fn) {
  const Recovered r = KeepRecovery(data, fn);
  if (!r.written)
    return "blathermill: unsaved changes lost: cannot write " + titscr::FExpand(r.name) + ": " +
           r.reason;
  const std::string shown = titscr::FExpand(r.name);
  std::string typed = titscr::SplitPath(shown).name;
  typed.resize(typed.size() - std::strlen(kDataExtension));
  return "blathermill: unsaved changes written to " + shown + " (load it as \"" + typed +
         "\" in that folder)";
}

void RunKeepingChanges(State& g, const std::function<void(State&)>& program) {
  titscr::OnAbandon(nullptr);
  try {
    program(g);
  } catch (const titscr::Halted& h) {
    if (h.abandoned && g.modify) {
      // The tables go with the unwinding; the copy is written once the terminal is restored.
      titscr::OnAbandon([data = FormatData(g.is, g.sc), fn = g.fn, done = false]() mutable {
        if (done) return std::string();
        done = true;
        return WriteRecovery(data, fn);
      });
    }
    throw;
  }
}

}  // namespace blathermill
