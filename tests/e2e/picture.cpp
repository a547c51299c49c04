// Reading a device's picture back against the screen model.
#include "picture.h"

#include "raster.h"

namespace e2e {

// Checks a captured picture in two ways, both mapping 1-based cell coordinates to offsets in the
// row-by-row pixel array. One redraws each cell of the model and compares colours exactly,
// collecting the differences; the other compares only lit against unlit pixels with the font's
// bits and stops at the first mismatch.
std::string Mismatches(const Picture& pic, const titscr::Screen& model,
                       const titscr::PcFont& font) {
  // The loops below index pixels by the model's size, so a picture of another size must leave
  // here.
  if (pic.w != titscr::CanvasWidth() || pic.h != titscr::CanvasHeight(model.rows()))
    return "the picture is " + std::to_string(pic.w) + "x" + std::to_string(pic.h);
  std::string wrong;
  int count = 0;
  for (int y = 1; y <= model.rows(); ++y)
    for (int x = 1; x <= titscr::Screen::kCols; ++x) {
      const bool cursor = model.x() == x && model.y() == y;
      bool any = false;
      // Each cell may match any of the four combinations, so neighbouring cells can be in
      // different phases, but one combination must fit the whole cell.
      for (bool text : {true, false})
        for (bool under : {true, false}) {
          uint32_t want[titscr::kCellWidth * titscr::kCellHeight];
          titscr::RasteriseCell(model.at(x, y), cursor, {text, under}, font, want,
                                titscr::kCellWidth);
          bool same = true;
          // Cell (3, 2) starts at pixel row 16, column 18. Only the wanted value is masked, so the
          // picture's top byte must be zero.
          for (int gy = 0; gy < titscr::kCellHeight && same; ++gy)
            for (int gx = 0; gx < titscr::kCellWidth && same; ++gx)
              same = pic.px[static_cast<std::size_t>(((y - 1) * 16 + gy) * pic.w + (x - 1) * 9 +
                                                     gx)] ==
                     (want[gy * titscr::kCellWidth + gx] & 0xFFFFFF);
          any = any || same;
        }
      // The count goes on past ten: twelve bad cells report 12 but name ten.
      if (!any && ++count <= 10)
        wrong += " (" + std::to_string(x) + "," + std::to_string(y) + ") byte " +
                 std::to_string(model.at(x, y).ch) + " colour " +
                 std::to_string(model.at(x, y).attr) + ";";
    }
  return count ? std::to_string(count) + " cells differ:" + wrong : "";
}

bool ShowsText(const Picture& pic, const titscr::PcFont& font, int x, int y,
               std::string_view text) {
  if (pic.w != titscr::CanvasWidth()) return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    for (int gy = 0; gy < titscr::kCellHeight; ++gy)
      for (int gx = 0; gx < titscr::PcFont::kWidth; ++gx) {
        const int px = (x - 1 + static_cast<int>(i)) * titscr::kCellWidth + gx;
        const int py = (y - 1) * titscr::kCellHeight + gy;
        if (py >= pic.h) return false;
        // Any non-black pixel counts as lit, so the text must stand on black.
        const bool lit = pic.px[static_cast<std::size_t>(py * pic.w + px)] != 0;
        // The cast keeps bytes from 0x80 up from becoming negative indexes.
        const uint8_t row = font.rows[static_cast<uint8_t>(text[i])][static_cast<std::size_t>(gy)];
        // Bit 7 is the leftmost pixel: a row of 0xC0 lights gx 0 and 1.
        if (lit != ((row & (0x80 >> gx)) != 0)) return false;
      }
  return true;
}

}  // namespace e2e
