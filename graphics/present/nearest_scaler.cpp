/*
 * Stretches a source rectangle over a target by looking up precomputed positions.
 * nearest_positions runs once per axis, and the row bands then share both tables read-only, so
 * each target pixel costs one lookup and a four-byte copy.
 */
#include "graphics/present/nearest_scaler.h"

#include <cstring>

#include "graphics/present/row_bands.h"

namespace kivra::graphics {

std::vector<std::int32_t> nearest_positions(std::int64_t first, std::int64_t last,
                                            std::int64_t target_size, std::int64_t source_size) {
  std::vector<std::int32_t> out;
  if (target_size < 1 || last < first) return out;
  // Spans are at most 2^33 here, so span << 16 fits comfortably in 64 bits.
  const std::uint64_t span = static_cast<std::uint64_t>(last - first) + 1;
  if (span > (std::uint64_t{1} << 40)) return out;
  // Rounded down, so the accumulated position never passes last. A span of 5 over 2 targets steps
  // by 2.5 (163840) and picks offsets 0 and 2; a span of 4 over 8 steps by 0.5 and picks each
  // pixel twice.
  const std::uint64_t step = (span << 16) / static_cast<std::uint64_t>(target_size);
  out.resize(static_cast<std::size_t>(target_size));
  std::uint64_t acc = 0;
  for (auto& p : out) {
    const std::int64_t s = first + static_cast<std::int64_t>(acc >> 16);
    p = (s >= 0 && s < source_size) ? static_cast<std::int32_t>(s) : -1;
    acc += step;
  }
  return out;
}

bool nearest_scale(MutableImageView target, ImageView source, std::int64_t x0, std::int64_t y0,
                   std::int64_t x1, std::int64_t y1, WorkerPool* pool) {
  if (target.empty() || source.empty()) return false;
  const auto cols = nearest_positions(x0, x1, target.width, source.width);
  const auto rows = nearest_positions(y0, y1, target.height, source.height);
  if (cols.empty() || rows.empty()) return false;
  // Pixel bytes only, so clearing a row leaves any padding within a wider stride alone.
  const std::size_t row_bytes = static_cast<std::size_t>(target.width) * 4;
  run_row_bands(pool, job_scale_nearest, 0, target.height, [&](int begin, int end) {
    for (int ty = begin; ty < end; ++ty) {
      std::uint8_t* out = target.row(ty);
      const std::int32_t sy = rows[static_cast<std::size_t>(ty)];
      if (sy < 0) {
        std::memset(out, 0, row_bytes);
        continue;
      }
      const std::uint8_t* in = source.row(sy);
      for (int tx = 0; tx < target.width; ++tx, out += 4) {
        const std::int32_t sx = cols[static_cast<std::size_t>(tx)];
        if (sx < 0) std::memset(out, 0, 4);
        else std::memcpy(out, in + static_cast<std::size_t>(sx) * 4, 4);
      }
    }
  });
  return true;
}

}  // namespace kivra::graphics
