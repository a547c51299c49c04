// The notice for a display too small for the screen: when it is due, and what it says is missing.
#include "too_small.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The width needed is 80 whatever the mode, while the height needed is the `rows` asked for: 49
// lines hold a 25-row screen but are one short for 50. An exact fit counts as fitting.
TEST(TooSmall, WhenTheScreenDoesNotFit) {
  struct Case {
    int cols, lines, rows;
    bool too_small;
  } const cases[] = {
      {80, 25, 25, false}, {200, 60, 25, false}, {79, 25, 25, true}, {80, 24, 25, true},
      {80, 43, 43, false}, {80, 49, 50, true},   {1, 1, 25, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(titscr::TooSmall(c.cols, c.lines, c.rows), c.too_small)
        << c.cols << "x" << c.lines << " for " << c.rows << " rows";
}

// A dimension with room to spare goes unmentioned: 70x30 for 25 rows lacks 10 columns, and its 5
// extra lines are not reported. The verb is singular just when a single row or column is missing.
TEST(TooSmall, TheNoticeSaysWhatIsMissing) {
  struct Case {
    int cols, lines, rows;
    const char* notice;
  } const cases[] = {
      {80, 24, 25, "Please make the window at least 80x25\n1 row is missing."},
      {79, 25, 25, "Please make the window at least 80x25\n1 column is missing."},
      {78, 22, 25, "Please make the window at least 80x25\n2 columns and 3 rows are missing."},
      {70, 30, 25, "Please make the window at least 80x25\n10 columns are missing."},
      {120, 40, 50, "Please make the window at least 80x50\n10 rows are missing."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(titscr::TooSmallNotice(c.cols, c.lines, c.rows), c.notice)
        << c.cols << "x" << c.lines << " for " << c.rows << " rows";
}

}  // namespace
