#include "graphics/present/smooth_scaler.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "graphics/present/row_bands.h"
#include "graphics/present/smooth_rows.h"

namespace kivra::graphics {
namespace {

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}
std::int64_t floor_mod(std::int64_t a, std::int64_t b) { return a - floor_div(a, b) * b; }

std::int64_t clamp_to_i64(__int128 v) {
  constexpr auto lo = std::numeric_limits<std::int64_t>::min();
  constexpr auto hi = std::numeric_limits<std::int64_t>::max();
  return v < lo ? lo : v > hi ? hi : static_cast<std::int64_t>(v);
}

std::vector<SmoothTap> taps(std::int64_t first, std::int64_t last, std::int64_t target_size_100,
                      std::int64_t source_size) {
  const std::vector<std::int64_t> entries = smooth_entries(first, last, target_size_100);
  std::vector<SmoothTap> out(entries.size());
  const std::int64_t base = floor_div(first, 100);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::int64_t e = entries[i];
    const std::int64_t pos = base + (e >> 8);  // arithmetic shift: floor
    if (pos < 0 || pos >= source_size) continue;
    SmoothTap& t = out[i];
    t.valid = true;
    t.first = static_cast<std::int32_t>(pos);
    t.second = static_cast<std::int32_t>(std::min(pos + 1, source_size - 1));
    t.weight = static_cast<std::uint16_t>(sharpen_fraction(static_cast<int>(e & 0xFF)));
  }
  return out;
}

}  // namespace

SmoothRowFn smooth_row_form(RowTier tier) {
#if defined(KIVRA_X86_SIMD)
  if (tier != RowTier::scalar && row_tier_supported(RowTier::sse2)) return smooth_row_sse2;
#else
  (void)tier;
#endif
  return smooth_row_scalar;
}

std::vector<std::int64_t> smooth_entries(std::int64_t first, std::int64_t last,
                                         std::int64_t target_size_100) {
  std::vector<std::int64_t> out;
  const std::int64_t count = target_size_100 / 100;
  if (count < 1) return out;
  const std::int64_t fraction = 256 * floor_mod(first, 100) / 100;
  const std::int64_t span = clamp_to_i64(static_cast<__int128>(last) - first);
  const std::int64_t divisor = target_size_100 == 100 ? 100 : target_size_100 - 100;
  out.resize(static_cast<std::size_t>(count));
  for (std::int64_t i = 0; i < count; ++i) {
    __int128 e;
    if (target_size_100 < span)
      e = static_cast<__int128>(span) * (256 * static_cast<__int128>(i) + fraction) / divisor;
    else
      e = static_cast<__int128>(span) * 256 * i / divisor + fraction;
    out[static_cast<std::size_t>(i)] = clamp_to_i64(e);
  }
  return out;
}

bool smooth_scale(MutableImageView target, ImageView source, std::int64_t a, std::int64_t b,
                  std::int64_t c, std::int64_t d, std::int64_t g, std::int64_t h,
                  WorkerPool* pool, RowTier tier) {
  if (source.empty() || target.empty() || g < 100 || h < 100) return false;
  if (g / 100 > target.width || h / 100 > target.height) return false;
  const std::vector<SmoothTap> cols = taps(a, c, g, source.width);
  const std::vector<SmoothTap> rows = taps(b, d, h, source.height);
  const std::size_t row_bytes = cols.size() * 4;
  const SmoothRowFn scale_row = smooth_row_form(tier);
#if defined(KIVRA_X86_SIMD)
  if (scale_row == smooth_row_sse2) {
    // Each band keeps the column sums of the last two source rows it read:
    // neighbouring target rows mostly share them.
    const std::vector<SmoothColumn> plan = smooth_columns(cols);
    run_row_bands(pool, job_scale_smooth, 0, static_cast<int>(rows.size()), [&](int begin, int end) {
      std::vector<std::uint16_t> sums[2] = {std::vector<std::uint16_t>(cols.size() * 4),
                                            std::vector<std::uint16_t>(cols.size() * 4)};
      std::int32_t held[2] = {-1, -1};
      auto sums_of = [&](std::int32_t source_row, int avoid) -> const std::uint16_t* {
        for (int k = 0; k < 2; ++k)
          if (held[k] == source_row) return sums[k].data();
        const int k = avoid == 0 ? 1 : 0;
        smooth_columns_sse2(sums[k].data(), source.row(source_row), plan.data(), plan.size());
        held[k] = source_row;
        return sums[k].data();
      };
      for (int ty = begin; ty < end; ++ty) {
        std::uint8_t* out = target.row(ty);
        const SmoothTap& r = rows[static_cast<std::size_t>(ty)];
        if (!r.valid) {
          std::memset(out, 0, row_bytes);
          continue;
        }
        const std::uint16_t* top = sums_of(r.first, held[0] == r.second ? 0 : held[1] == r.second ? 1 : -1);
        const int top_slot = held[0] == r.first ? 0 : 1;
        const std::uint16_t* bottom = sums_of(r.second, top_slot);
        smooth_blend_rows_sse2(out, top, bottom, cols.size(), r.weight);
      }
    });
    return true;
  }
#endif
  run_row_bands(pool, job_scale_smooth, 0, static_cast<int>(rows.size()), [&](int begin, int end) {
    for (int ty = begin; ty < end; ++ty) {
      std::uint8_t* out = target.row(ty);
      const SmoothTap& r = rows[static_cast<std::size_t>(ty)];
      if (!r.valid) {
        std::memset(out, 0, row_bytes);
        continue;
      }
      scale_row(out, source.row(r.first), source.row(r.second), cols.data(), cols.size(), r.weight);
    }
  });
  return true;
}

bool smooth_scale_whole(MutableImageView target, ImageView source, WorkerPool* pool, RowTier tier) {
  if (source.empty() || target.empty()) return false;
  return smooth_scale(target, source, 0, 0, std::int64_t{source.width - 1} * 100,
                      std::int64_t{source.height - 1} * 100, std::int64_t{target.width} * 100,
                      std::int64_t{target.height} * 100, pool, tier);
}

}  // namespace kivra::graphics
