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

// Splits a data file's name into its folder (with the closing "/", or empty) and its name
// without the extension.
void SplitDataName(const std::string& fn, std::string& folder, std::string& stem) {
  const std::string path = ResolveName(fn);
  const auto slash = path.rfind('/');
  folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  stem = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::size_t ext = std::strlen(kDataExtension);
  if (stem.size() >= ext) {
    bool same = true;
    for (std::size_t k = 0; k < ext; ++k)
      same = same && UpCase(stem[stem.size() - ext + k]) == kDataExtension[k];
    if (same) stem.resize(stem.size() - ext);
  }
}

// Writes `data` into a new file in `folder` under the first free recovery name of `stem`. True
// when written; `where` is the file tried last and `reason` says why it failed.
bool WriteInto(const std::string& folder, const std::string& stem, const std::string& data,
               std::string& where, std::string& reason) {
  TextFile f;
  for (int n = 1; n <= kMaxAttempts; ++n) {
    where = folder + RecoveryName(stem, n);
    f.Assign(where);
    if (f.RewriteNew()) {
      f.Write(data);
      if (f.Close()) return true;
      reason = f.Reason();
      return false;
    }
    reason = f.Reason();
    if (reason != std::strerror(EEXIST)) return false;
  }
  return false;
}

}  // namespace

std::string RecoveryName(const std::string& stem, int n) {
  return stem + "-RECOVERED" + (n > 1 ? std::to_string(n) : std::string()) + kDataExtension;
}

std::string WriteRecovery(const std::string& data, const std::string& fn) {
  std::string folder, stem = kDefaultStem;
  if (!fn.empty()) SplitDataName(fn, folder, stem);
  // Beside the data file first, then the current folder, then a short name there, then the
  // user's home folder.
  std::vector<std::pair<std::string, std::string>> places = {
      {folder, stem}, {std::string(), stem}, {std::string(), kDefaultStem}};
  if (const std::string home = GetEnv("HOME"); !home.empty())
    places.emplace_back(home.back() == '/' ? home : home + '/', stem);
  std::string where, reason;
  std::vector<std::string> tried;
  for (const auto& [dir, name] : places) {
    const std::string key = dir + '/' + name;
    if (std::find(tried.begin(), tried.end(), key) != tried.end()) continue;
    tried.push_back(key);
    if (WriteInto(dir, name, data, where, reason)) {
      const std::string shown = FExpand(where);
      std::string typed = shown.substr(shown.rfind('/') + 1);
      typed.resize(typed.size() - std::strlen(kDataExtension));
      return "blathermill: unsaved changes written to " + shown + " (load it as \"" + typed +
             "\" in that folder)";
    }
  }
  return "blathermill: unsaved changes lost: cannot write " + FExpand(where) + ": " + reason;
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
