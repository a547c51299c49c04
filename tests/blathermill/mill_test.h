// Shared helpers of the sentence generator's tests: temporary folders, file bytes, a seeded
// chance and screen reading.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "headless.h"
#include "lists.h"
#include "support/scratch_folder.h"
#include "support/text.h"
#include "titscr.h"

namespace mill_test {

namespace fs = std::filesystem;
namespace hl = titscr::headless;

using TempDir = support::ScratchFolder;
using support::ReadBytes;
using support::WriteBytes;

// 550 lines, each the free marker, with some lines (1-based) replaced.
inline std::string FreeFile(const std::map<int, std::string>& lines = {}) {
  std::string out;
  for (int n = 1; n <= blathermill::kDataLines; ++n) {
    auto it = lines.find(n);
    out += it == lines.end() ? blathermill::kFreeSlot : it->second;
    out += "\r\n";
  }
  return out;
}

// Seeds the toolkit's chance with a fixed number, as a run with TITSCR_SEED set would be.
inline void Seed(int n) {
  ::setenv("TITSCR_SEED", std::to_string(n).c_str(), 1);
  titscr::Randomize();
  ::unsetenv("TITSCR_SEED");
}

using support::Count;
using support::Trim;

// The trimmed text of rows from..to joined, for a line the screen wrapped.
inline std::string Rows(int from, int to) {
  std::string s;
  for (int y = from; y <= to; ++y) s += hl::Row(y);
  return Trim(s);
}

// The row number of the last row that starts with `prefix`, 0 when none does.
inline int LastRowStarting(const std::string& prefix) {
  for (int y = 25; y >= 1; --y)
    if (hl::Row(y).starts_with(prefix)) return y;
  return 0;
}

// The lines of a file with CR LF line ends; false in `ok` when a line lacks its CR.
inline std::vector<std::string> CrLfLines(const std::string& bytes, bool& ok) {
  std::vector<std::string> lines;
  ok = true;
  std::size_t p = 0;
  while (p < bytes.size()) {
    const auto e = bytes.find("\r\n", p);
    if (e == std::string::npos) {
      ok = false;
      lines.push_back(bytes.substr(p));
      break;
    }
    lines.push_back(bytes.substr(p, e - p));
    p = e + 2;
  }
  return lines;
}

}  // namespace mill_test
