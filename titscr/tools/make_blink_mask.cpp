// A build-time tool: the page's blink as an animated PNG of two pixels that the browser plays by
// itself, over and over, as the mask of the layers over the canvas: the left pixel opaque while
// the cursor's scan lines show, the right one while the blinking cells' boxes do, through the
// blink's whole cycle in its own timing. One picture for both keeps the two in step, as one
// clock kept them on the PC.
//
// Usage: make_blink_mask OUT.png. Fails (exit 1) with one line when the file cannot be written.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "page_layers.h"
#include "png_file.h"
#include "raster.h"

namespace {

constexpr uint32_t kShown = 0xFFFFFFFF, kNotShown = 0x00000000;

// The mask's two pixels in `phase`.
std::vector<uint32_t> MaskOf(titscr::Phase phase) {
  const titscr::LayersShown shown = titscr::LayersIn(phase);
  return {shown.cursor ? kShown : kNotShown, shown.boxes ? kShown : kNotShown};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_blink_mask OUT.png\n");
    return 2;
  }
  namespace png = titscr::png;
  // The cycle's stretches, neighbours that look alike as one frame.
  std::vector<std::pair<std::vector<uint32_t>, uint64_t>> frames;
  for (const titscr::BlinkStretch& s : titscr::BlinkCycle()) {
    std::vector<uint32_t> mask = MaskOf(s.phase);
    if (!frames.empty() && frames.back().first == mask)
      frames.back().second += s.ms;
    else
      frames.emplace_back(std::move(mask), s.ms);
  }
  std::string out = png::kSignature;
  png::Chunk(out, "IHDR", png::Header(2, 1));
  std::string control;  // the animation: its frames, played for ever
  png::Be32(control, static_cast<uint32_t>(frames.size()));
  png::Be32(control, 0);
  png::Chunk(out, "acTL", control);
  uint32_t sequence = 0;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    std::string frame;  // the whole picture, for its milliseconds, replacing the last
    png::Be32(frame, sequence++);
    png::Be32(frame, 2);
    png::Be32(frame, 1);
    png::Be32(frame, 0);
    png::Be32(frame, 0);
    frame += {static_cast<char>(frames[i].second >> 8), static_cast<char>(frames[i].second)};
    frame += std::string("\x03\xE8\x00\x00", 4);  // a thousandth of a second; no disposal, replaced
    png::Chunk(out, "fcTL", frame);
    const std::string rows = png::Rows(frames[i].first, 2, 1);
    if (i == 0) {
      png::Chunk(out, "IDAT", rows);
    } else {
      std::string data;
      png::Be32(data, sequence++);
      png::Chunk(out, "fdAT", data + rows);
    }
  }
  png::Chunk(out, "IEND", "");
  FILE* f = std::fopen(argv[1], "wb");
  if (!f || std::fwrite(out.data(), 1, out.size(), f) != out.size() || std::fclose(f) != 0) {
    std::fprintf(stderr, "make_blink_mask: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
