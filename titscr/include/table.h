// A fixed table indexed from 1 to N, so that code reads like its rules: players 1..4, rows 1..25,
// entries 1..100. An index outside the table is a fault in every build: it throws
// std::out_of_range, which stops the program with one line once the terminal is given back, and it
// never touches the memory beside the table.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <initializer_list>
#include <stdexcept>
#include <string>

namespace titscr {

// Stops the program for index i of a table of n entries.
[[noreturn]] inline void TableIndexFault(int i, int n) {
  throw std::out_of_range("table index " + std::to_string(i) + " outside 1.." + std::to_string(n));
}

template <class T, int N>
class Table {
  static_assert(N >= 1);

 public:
  static constexpr int kSize = N;

  constexpr Table() = default;
  // Entries 1, 2, ... from `first`; the rest keep their default value.
  constexpr Table(std::initializer_list<T> first) {
    if (first.size() > N) TableIndexFault(static_cast<int>(first.size()), N);
    std::copy(first.begin(), first.end(), cells_.begin());
  }

  constexpr T& operator[](int i) { return cells_[Slot(i)]; }
  constexpr const T& operator[](int i) const { return cells_[Slot(i)]; }
  bool operator==(const Table&) const = default;

 private:
  static constexpr std::size_t Slot(int i) {
    if (i < 1 || i > N) TableIndexFault(i, N);
    return static_cast<std::size_t>(i - 1);
  }

  std::array<T, N> cells_{};
};

}  // namespace titscr
