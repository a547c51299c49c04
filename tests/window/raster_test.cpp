// The pieces of the picture that need no window: where the screen stands in a window of any
// size, the whole-multiple scaling, and the screen's text for the clipboard.
#include "raster.h"

#include <gtest/gtest.h>

#include "screen_text.h"

namespace titscr {
namespace {

TEST(Raster, TheScreenScalesByWholeMultiplesCentredOnBlack) {
  const struct {
    int w, h;
    Placement want;
  } cases[] = {
      {720, 400, {1, 0, 0}},       {1440, 800, {2, 0, 0}},
      {1439, 800, {1, 359, 200}},   // a pixel short of twice: once, centred
      {1920, 1080, {2, 240, 140}},  // full HD: twice, black bars all round
      {3840, 2160, {5, 120, 80}},  {2000, 400, {1, 640, 0}},  // the narrow side decides
      {600, 300, {1, 0, 0}},  // smaller than the screen: once, from the top left
  };
  for (const auto& c : cases) {
    const Placement p = Fit(c.w, c.h, CanvasWidth(), CanvasHeight(25));
    EXPECT_EQ(p.scale, c.want.scale) << c.w << "x" << c.h;
    EXPECT_EQ(p.x, c.want.x) << c.w << "x" << c.h;
    EXPECT_EQ(p.y, c.want.y) << c.w << "x" << c.h;
  }
}

TEST(Raster, ScalingCopiesEachPixelIntoItsSquareAndClips) {
  const uint32_t canvas[] = {1, 2, 3, 4, 5, 6};  // 3 x 2
  // Scale 2 at (1, 1) in a 6 x 5 window: the picture's last column falls off the right edge.
  std::vector<uint32_t> window(30, 9);
  ScaleInto(canvas, 3, {0, 0, 3, 2}, {2, 1, 1}, window.data(), 6, 6, 5);
  const std::vector<uint32_t> want = {9, 9, 9, 9, 9, 9,  //
                                      9, 1, 1, 2, 2, 3,  //
                                      9, 1, 1, 2, 2, 3,  //
                                      9, 4, 4, 5, 5, 6,  //
                                      9, 4, 4, 5, 5, 6};
  EXPECT_EQ(window, want);
  // Only the rectangle asked for is drawn.
  std::vector<uint32_t> part(30, 9);
  ScaleInto(canvas, 3, {1, 1, 1, 1}, {2, 1, 1}, part.data(), 6, 6, 5);
  EXPECT_EQ(part[3 * 6 + 3], 5u);
  EXPECT_EQ(part[4 * 6 + 4], 5u);
  EXPECT_EQ(std::count(part.begin(), part.end(), 9u), 26);
}

TEST(Raster, TheBlinksCycleIsItsStretchesBetweenTurnsInOrder) {
  uint64_t at = 0;
  Phase last{};
  for (const BlinkStretch& s : BlinkCycle()) {
    ASSERT_GT(s.ms, 0u);
    // No turn within a stretch, a turn at each stretch's end.
    EXPECT_EQ(PhaseAfter(at), s.phase) << at;
    EXPECT_EQ(PhaseAfter(at + s.ms - 1), s.phase) << at;
    if (at > 0) {
      EXPECT_FALSE(s.phase == last) << at;
    }
    EXPECT_EQ(NextBlinkTurn(at), at + s.ms);
    last = s.phase;
    at += s.ms;
  }
  // The whole cycle: both phases back where they began.
  EXPECT_EQ(at, 2 * kTextBlinkMs);
  EXPECT_EQ(PhaseAfter(at), BlinkCycle()[0].phase);
  EXPECT_EQ(BlinkCycle()[0].phase, (Phase{true, true}));
}

TEST(ScreenTextCopy, RowsAsUtf8WithoutTrailingBlanks) {
  Screen s;
  s.PutText("A\xdb\x82");  // A, full block, é
  s.MoveTo(5, 3);
  s.PutText("x  ");
  s.MoveTo(80, 4);
  s.PutGlyph(0);  // byte 0 shows as a blank
  EXPECT_EQ(ScreenText(s), "A\xe2\x96\x88\xc3\xa9\n\n    x");
  EXPECT_EQ(ScreenText(Screen{}), "");
}

}  // namespace
}  // namespace titscr
