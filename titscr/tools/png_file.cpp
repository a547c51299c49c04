// The PNG pieces, compressed with zlib.
#include "png_file.h"

#include <zlib.h>

namespace titscr::png {

void Be32(std::string& out, uint32_t v) {
  // The cast keeps the low byte of each shift, so 0x00000102 goes out as 00 00 01 02.
  for (int s = 24; s >= 0; s -= 8) out += static_cast<char>(v >> s);
}

void Chunk(std::string& out, const char* type, const std::string& data) {
  Be32(out, static_cast<uint32_t>(data.size()));
  // The check sum covers the type and the data but not the length, so these two are joined first.
  const std::string body = type + data;
  out += body;
  Be32(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                        static_cast<uInt>(body.size()))));
}

std::string Header(int w, int h) {
  std::string header;
  Be32(header, static_cast<uint32_t>(w));
  Be32(header, static_cast<uint32_t>(h));
  // The count of 5 keeps the zero bytes; without it the string would end after two.
  header += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, no interlace
  return header;
}

std::string Rows(const std::vector<uint32_t>& px, int w, int h) {
  std::string raw;  // each row: filter byte 0, then RGBA
  for (int y = 0; y < h; ++y) {
    raw += '\0';
    for (int x = 0; x < w; ++x) {
      const uint32_t v = px[static_cast<std::size_t>(y * w + x)];
      // Alpha, the pixel's top byte, goes last.
      raw += {static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v),
              static_cast<char>(v >> 24)};
    }
  }
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packed_size, '\0');
  compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size,
            reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()), 9);
  // compress2 has put the true length in place of the bound; uncut, spare zeros would follow the
  // stream.
  packed.resize(packed_size);
  return packed;
}

}  // namespace titscr::png
