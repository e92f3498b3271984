#include "movie/movie_overlay.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace kivra::movie {

std::size_t draw_overlay(BgraImage client, const std::uint8_t* frame, int fw, int fh, const MovieRect& rect) {
  if (!client.pixels || !frame || fw < 1 || fh < 1 || rect.width < 1 || rect.height < 1) return 0;
  const std::int64_t x0 = std::max<std::int64_t>(rect.x, 0);
  const std::int64_t y0 = std::max<std::int64_t>(rect.y, 0);
  const std::int64_t x1 = std::min<std::int64_t>(std::int64_t{rect.x} + rect.width, client.width);
  const std::int64_t y1 = std::min<std::int64_t>(std::int64_t{rect.y} + rect.height, client.height);
  if (x0 >= x1 || y0 >= y1) return 0;
  // The source column of each destination column, once per frame.
  std::vector<int> column(static_cast<std::size_t>(x1 - x0));
  for (std::int64_t x = x0; x < x1; ++x)
    column[static_cast<std::size_t>(x - x0)] = static_cast<int>((x - rect.x) * fw / rect.width);
  for (std::int64_t y = y0; y < y1; ++y) {
    const auto sy = static_cast<std::size_t>((y - rect.y) * fh / rect.height);
    const std::uint8_t* src = frame + sy * static_cast<std::size_t>(fw) * 4;
    std::uint8_t* dst = client.pixels + static_cast<std::size_t>(y) * client.stride + static_cast<std::size_t>(x0) * 4;
    for (std::size_t i = 0; i < column.size(); ++i)
      std::memcpy(dst + i * 4, src + static_cast<std::size_t>(column[i]) * 4, 4);
  }
  return static_cast<std::size_t>((x1 - x0) * (y1 - y0));
}

}  // namespace kivra::movie
