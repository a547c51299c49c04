// A fixed table indexed from 1, so that code reads like the rules: players 1..4, rows 1..25.
#pragma once

#include <array>
#include <cstddef>

namespace gobrik {

template <class T, int N>
struct Table {
  std::array<T, N> e{};

  // Entry i (1..N); an index outside the table is a fault and stops the program (std::out_of_range)
  // rather than touching memory beside the table.
  T& operator[](int i) { return e.at(static_cast<std::size_t>(i - 1)); }
  const T& operator[](int i) const { return e.at(static_cast<std::size_t>(i - 1)); }
  bool operator==(const Table&) const = default;
};

}  // namespace gobrik
