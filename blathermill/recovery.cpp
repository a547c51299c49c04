// The recovery file: the unsaved lists, in the data-file format, under a name no file has yet.
#include "recovery.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <vector>

#include "lists.h"

namespace blathermill {

using namespace titscr;

namespace {

// The name part used when there is no current data file, or its own name cannot be used.
constexpr const char* kDefaultStem = "BLATHERMILL";
// Attempts at a free name in one folder before it counts as full.
constexpr int kMaxAttempts = 1000;

// A data file's folder (with the closing "/", or empty) and its name without the extension.
PathParts SplitDataName(const std::string& fn) {
  PathParts parts = SplitPath(ResolveName(fn));
  std::string& stem = parts.name;
  const std::size_t ext = std::strlen(kDataExtension);
  if (stem.size() >= ext) {
    bool same = true;
    for (std::size_t k = 0; k < ext; ++k)
      same = same && UpCase(stem[stem.size() - ext + k]) == kDataExtension[k];
    if (same) stem.resize(stem.size() - ext);
  }
  return parts;
}

// Writes `data` into a new file in `folder` under the first free recovery name of `stem`, through
// `f`. True when written; otherwise `f` names the file tried last and keeps why it failed.
bool WriteInto(TextFile& f, const std::string& folder, const std::string& stem,
               const std::string& data) {
  for (int n = 1; n <= kMaxAttempts; ++n) {
    f.Assign(folder + RecoveryName(stem, n));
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

std::string WriteRecovery(const std::string& data, const std::string& fn) {
  const auto [folder, stem] = fn.empty() ? PathParts{{}, kDefaultStem} : SplitDataName(fn);
  // Beside the data file first, then the current folder, then a short name there, then the
  // user's home folder.
  std::vector<std::pair<std::string, std::string>> places = {
      {folder, stem}, {std::string(), stem}, {std::string(), kDefaultStem}};
  if (const std::string home = GetEnv("HOME"); !home.empty())
    places.emplace_back(home.back() == '/' ? home : home + '/', stem);
  TextFile f;
  std::vector<std::string> tried;
  for (const auto& [dir, name] : places) {
    const std::string key = dir + '/' + name;
    if (std::find(tried.begin(), tried.end(), key) != tried.end()) continue;
    tried.push_back(key);
    if (WriteInto(f, dir, name, data)) {
      const std::string shown = FExpand(f.Name());
      std::string typed = SplitPath(shown).name;
      typed.resize(typed.size() - std::strlen(kDataExtension));
      return "blathermill: unsaved changes written to " + shown + " (load it as \"" + typed +
             "\" in that folder)";
    }
  }
  return "blathermill: unsaved changes lost: cannot write " + FExpand(f.Name()) + ": " + f.Reason();
}

void RunKeepingChanges(State& g, const std::function<void(State&)>& program) {
  OnAbandon(nullptr);
  try {
    program(g);
  } catch (const Halted& h) {
    if (h.abandoned && g.modify) {
      // The tables go with the unwinding; the copy is written once the terminal is restored.
      OnAbandon([data = FormatData(g.is, g.sc), fn = g.fn, done = false]() mutable {
        if (done) return;
        done = true;
        std::cerr << WriteRecovery(data, fn) << '\n';
      });
    }
    throw;
  }
}

}  // namespace blathermill
