// The notice that asks for a larger display.
#include "too_small.h"

#include <algorithm>

#include "screen.h"

namespace titscr {

bool TooSmall(int cols, int lines, int rows) {
  return lines < rows || cols < Screen::kCols;
}

std::string TooSmallNotice(int cols, int lines, int rows) {
  auto count = [](int n, const char* what) {
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
  };
  // Clamped at zero so that a dimension that is large enough adds nothing: 30 lines for 25 rows
  // gives 0, not -5, and the sum that picks the verb stays right.
  const int cols_missing = std::max(Screen::kCols - cols, 0);
  const int rows_missing = std::max(rows - lines, 0);
  std::string missing;
  if (cols_missing > 0) missing = count(cols_missing, "column");
  if (cols_missing > 0 && rows_missing > 0) missing += " and ";
  if (rows_missing > 0) missing += count(rows_missing, "row");
  // The verb is singular only for a total of one: "1 row is", but "1 column and 1 row are".
  return "Please make the window at least " + std::to_string(Screen::kCols) + "x" +
         std::to_string(rows) + "\n" + missing +
         (cols_missing + rows_missing == 1 ? " is" : " are") + " missing.";
}

}  // namespace titscr
