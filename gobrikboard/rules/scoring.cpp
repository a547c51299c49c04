// Awards, extra lives and the lookups for dots, ghosts, doubles, pellets and fruit.
#include "scoring.h"

#include "panel.h"
#include "titscr.h"

namespace gobrik {

void ExtraGuy(State& g, int32_t as, int b) {
  const int64_t old = g.sco[b];
  int64_t multiple = 0;
  // Whether this award carries the score past `multiple`.
  auto passes = [&] { return old < multiple && multiple <= old + as; };
  for (;;) {
    multiple += kExtraLifeEvery;
    if (passes()) {
      ++g.nl[b];
      break;
    }
    if (old + as < multiple) break;
  }
  g.sco[b] += as;
  ShowScore(g, b);
}

int Dots(int a) {
  static constexpr Table<int, 12> kPoints{10, 25, 45, 70, 100, 135, 175, 220, 270, 325, 650, 1300};
  return a >= 1 && a <= kPoints.kSize ? kPoints[a] : 0;
}

int GhostPoints(bool reversed, int ng) {
  return reversed ? 500 : 300 * ng;
}

int ClearedDotPoints(bool gobrik) {
  return gobrik ? 20 : 10;
}

int DoubleBonus(int face) {
  static constexpr Table<int, 6> kBonus{10, 2, 3, 4, 5, 20};
  return kBonus[face];
}

int Pellet(const State& g) {
  return g.srn <= 13 ? 16 - g.srn : 2;
}

namespace {
// The fruit of screens 1 to 7; later screens have a fruit of their own value.
constexpr Table<const char*, 7> kFruitName{"Cherry", "Strawberry", "Orange", "Pretzel",
                                           "Apple",  "Pear",       "Banana"};
constexpr Table<int, 7> kFruitPoints{100, 300, 500, 700, 1000, 2000, 5000};
}  // namespace

int Fruit(const State& g) {
  return g.srn >= 1 && g.srn <= kFruitPoints.kSize ? kFruitPoints[g.srn] : 7000;
}

const char* FruitName(const State& g) {
  const int fruit =
      g.srn >= 1 && g.srn <= kFruitName.kSize ? g.srn : titscr::Random(kFruitName.kSize) + 1;
  return kFruitName[fruit];
}

}  // namespace gobrik
