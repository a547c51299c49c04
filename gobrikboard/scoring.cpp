// Awards, extra lives and the lookups for dots, pellets and fruit.
#include "scoring.h"

#include "panel.h"
#include "titscr.h"

namespace gobrik {

void ExtraGuy(State& g, int32_t as, int b) {
  const int64_t old = g.sco[b];
  int64_t num = 0;
  // Whether this award carries the score past the multiple num.
  auto add_guy = [&] { return old < num && num <= old + as; };
  for (;;) {
    num += 20000;
    if (add_guy()) {
      ++g.nl[b];
      break;
    }
    if (old + as < num) break;
  }
  g.sco[b] += as;
  ShowScore(g, b);
}

int Dots(int a) {
  static constexpr int kPoints[] = {10, 25, 45, 70, 100, 135, 175, 220, 270, 325, 650, 1300};
  return a >= 1 && a <= 12 ? kPoints[a - 1] : 0;
}

int Pellet(const State& g) {
  return g.srn <= 13 ? 16 - g.srn : 2;
}

namespace {
constexpr const char* kFruitName[] = {"Cherry", "Strawberry", "Orange", "Pretzel",
                                      "Apple",  "Pear",       "Banana"};
constexpr int kFruitPoints[] = {100, 300, 500, 700, 1000, 2000, 5000};
}  // namespace

int Fruit(const State& g) {
  return g.srn >= 1 && g.srn <= 7 ? kFruitPoints[g.srn - 1] : 7000;
}

const char* FruitName(const State& g) {
  const int tmp = g.srn >= 1 && g.srn <= 7 ? g.srn : titscr::Random(7) + 1;
  return kFruitName[tmp - 1];
}

}  // namespace gobrik
