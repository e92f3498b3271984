#include "movie/ycbcr_to_bgra.h"

namespace kivra::movie {
namespace {

inline std::uint8_t clamp_byte(int v) { return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

}  // namespace

void ycbcr_to_bgra(const YCbCrPicture& in, int x0, int y0, int w, int h, std::uint8_t* out,
                   std::size_t out_stride) {
  const int sx = in.chroma_shift_x, sy = in.chroma_shift_y;
  for (int row = 0; row < h; ++row) {
    const int y = y0 + row;
    const std::uint8_t* luma = in.y.data + in.y.stride * y;
    const std::uint8_t* cb = in.cb.data + in.cb.stride * (y >> sy);
    const std::uint8_t* cr = in.cr.data + in.cr.stride * (y >> sy);
    std::uint8_t* o = out + out_stride * static_cast<std::size_t>(row);
    for (int col = 0; col < w; ++col) {
      const int x = x0 + col;
      const int c = 298 * (luma[x] - 16) + 128;
      const int d = cb[x >> sx] - 128, e = cr[x >> sx] - 128;
      o[0] = clamp_byte((c + 516 * d) >> 8);
      o[1] = clamp_byte((c - 100 * d - 208 * e) >> 8);
      o[2] = clamp_byte((c + 409 * e) >> 8);
      o[3] = 255;
      o += 4;
    }
  }
}

}  // namespace kivra::movie
