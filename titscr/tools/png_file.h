// Internal header, not installed: the pieces of a PNG file that the build-time tools write (the
// icons, the page's blink mask), pixels 0xAARRGGBB in 8-bit RGBA.
//
// Failure: none; the pieces are made in memory and the tools write them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace titscr::png {

// The file's first eight bytes.
inline const std::string kSignature = "\x89PNG\r\n\x1a\n";

// Appends `v` in four bytes, the most significant first.
void Be32(std::string& out, uint32_t v);
// Appends a chunk of `type` with its length and check sum.
void Chunk(std::string& out, const char* type, const std::string& data);
// The header chunk's data for a w x h picture in 8-bit RGBA.
std::string Header(int w, int h);
// The compressed rows of a w x h picture (`px` row by row), as the image data chunk holds them.
std::string Rows(const std::vector<uint32_t>& px, int w, int h);

}  // namespace titscr::png
