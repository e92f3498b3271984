#include "graphics/present/smooth_scaler.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <optional>

#include "graphics/present/smooth_rows.h"

namespace kivra::graphics {
namespace {

// Division in C++ truncates toward zero, so a quotient with a remainder and unlike signs is
// lowered by one: -150 / 100 gives -1, then -2, and floor_mod yields 50.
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

// Target rows run in strips, several for each thread, which the threads
// claim in turn: a thread the system wakes late or suspends takes fewer
// strips and leaves the rest to the others, rather than holding a fixed
// share of the rows. A strip is at least this many rows, so small targets
// use fewer threads.
constexpr int min_strip_rows = 8;
constexpr unsigned strips_per_thread = 8;

// Runs strip(state, begin, end) over rows 0 .. rows-1; each thread makes
// its state (scratch rows) once, on its first strip, and keeps it.
template <class State, class Make, class Strip>
void run_strips(WorkerPool* pool, int rows, Make&& make, Strip&& strip) {
  const unsigned most = static_cast<unsigned>(std::max(1, rows / min_strip_rows));
  const unsigned threads = pool ? std::min(pool->size(), most) : 1;
  if (threads <= 1) {
    State state = make();
    strip(state, 0, rows);
    return;
  }
  const unsigned strips = std::min(most, threads * strips_per_thread);
  std::atomic<unsigned> next{0};
  pool->run(job_scale_smooth, threads, [&](unsigned, unsigned) {
    std::optional<State> state;
    for (unsigned s = next.fetch_add(1, std::memory_order_relaxed); s < strips;
         s = next.fetch_add(1, std::memory_order_relaxed)) {
      if (!state) state.emplace(make());
      const long long n = rows;
      strip(*state, static_cast<int>(n * s / strips), static_cast<int>(n * (s + 1) / strips));
    }
  });
}

// The column sums of the last two source rows a thread read: neighbouring
// target rows mostly share them, across strips too when a thread takes
// neighbouring strips.
struct SumRows {
  std::vector<std::uint16_t> sums;  // two rows of count * 4
  std::int32_t held[2] = {-1, -1};
  std::size_t row_size = 0;

  explicit SumRows(std::size_t count) : sums(count * 8), row_size(count * 4) {}

  // The sums of source_row, computed by fill(out, row) when not held; the
  // slot holding keep is not overwritten.
  template <class Fill>
  const std::uint16_t* of(std::int32_t source_row, std::int32_t keep, Fill&& fill) {
    for (int k = 0; k < 2; ++k)
      if (held[k] == source_row) return sums.data() + k * row_size;
    const int k = held[0] == keep ? 1 : 0;
    fill(sums.data() + k * row_size, source_row);
    held[k] = source_row;
    return sums.data() + k * row_size;
  }
};

// The SIMD forms: sums of each source row once a thread, then two sum rows
// blended into each target row.
template <class Columns, class Blend>
void scale_by_sums(MutableImageView target, const std::vector<SmoothTap>& rows, std::size_t count,
                   WorkerPool* pool, Columns&& columns, Blend&& blend) {
  run_strips<SumRows>(pool, static_cast<int>(rows.size()), [&] { return SumRows(count); },
                      [&](SumRows& sums, int begin, int end) {
                        for (int ty = begin; ty < end; ++ty) {
                          std::uint8_t* out = target.row(ty);
                          const SmoothTap& r = rows[static_cast<std::size_t>(ty)];
                          if (!r.valid) {
                            std::memset(out, 0, count * 4);
                            continue;
                          }
                          const std::uint16_t* top = sums.of(r.first, r.second, columns);
                          const std::uint16_t* bottom = sums.of(r.second, r.first, columns);
                          blend(out, top, bottom, r.weight);
                        }
                      });
}

}  // namespace

RowTier smooth_tier(RowTier tier) {
#if defined(KIVRA_X86_SIMD)
  if (tier == RowTier::avx2 && row_tier_supported(RowTier::avx2)) return RowTier::avx2;
  if (tier != RowTier::scalar && row_tier_supported(RowTier::sse2)) return RowTier::sse2;
#else
  (void)tier;
#endif
  return RowTier::scalar;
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
  // Where every numerator fits 64 bits (any real picture), the quotient and
  // remainder grow step by step: the same floors without a division per
  // entry, which the serial start of each call would otherwise pay.
  const bool fraction_inside = target_size_100 < span;
  const __int128 largest = static_cast<__int128>(span) * (256 * static_cast<__int128>(count) + 256) + 256;
  if (span >= 0 && largest <= std::numeric_limits<std::int64_t>::max()) {
    const std::int64_t step = span * 256, step_q = step / divisor, step_r = step % divisor;
    const std::int64_t start = fraction_inside ? span * fraction : 0;
    const std::int64_t added = fraction_inside ? 0 : fraction;
    std::int64_t q = start / divisor, r = start % divisor;
    for (std::int64_t& e : out) {
      e = q + added;
      q += step_q;
      r += step_r;
      if (r >= divisor) {
        ++q;
        r -= divisor;
      }
    }
    return out;
  }
  for (std::int64_t i = 0; i < count; ++i) {
    __int128 e;
    if (fraction_inside)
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
  const std::size_t count = cols.size();
  switch (smooth_tier(tier)) {
#if defined(KIVRA_X86_SIMD)
    case RowTier::avx2: {
      const std::vector<SmoothGroup> groups = smooth_groups(cols, source.width);
      const std::size_t whole = groups.size() * 8;
      scale_by_sums(
          target, rows, count, pool,
          [&](std::uint16_t* out, std::int32_t row) {
            smooth_columns_avx2(out, source.row(row), groups.data(), groups.size(), cols.data() + whole,
                                count - whole);
          },
          [&](std::uint8_t* out, const std::uint16_t* top, const std::uint16_t* bottom, std::uint32_t wy) {
            smooth_blend_rows_avx2(out, top, bottom, count, wy);
          });
      return true;
    }
    case RowTier::sse2: {
      const std::vector<SmoothColumn> plan = smooth_columns(cols);
      scale_by_sums(
          target, rows, count, pool,
          [&](std::uint16_t* out, std::int32_t row) {
            smooth_columns_sse2(out, source.row(row), plan.data(), plan.size());
          },
          [&](std::uint8_t* out, const std::uint16_t* top, const std::uint16_t* bottom, std::uint32_t wy) {
            smooth_blend_rows_sse2(out, top, bottom, count, wy);
          });
      return true;
    }
#endif
    default:
      break;
  }
  // The scalar form: each target row straight from its two source rows.
  run_strips<int>(pool, static_cast<int>(rows.size()), [] { return 0; }, [&](int, int begin, int end) {
    for (int ty = begin; ty < end; ++ty) {
      std::uint8_t* out = target.row(ty);
      const SmoothTap& r = rows[static_cast<std::size_t>(ty)];
      if (!r.valid) {
        std::memset(out, 0, count * 4);
        continue;
      }
      smooth_row_scalar(out, source.row(r.first), source.row(r.second), cols.data(), count, r.weight);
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
