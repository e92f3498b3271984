#pragma once
// What the effect families share: clamping, the rectangle bounded by a
// buffer, result allocation, pool splitting and the per-family kernels the
// dispatcher calls. Internal to graphics/effects.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

#include "graphics/effects/operations.h"

namespace kivra::graphics::effects_detail {

inline std::uint8_t clamp_byte(std::int64_t v) {
  return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// The rectangle limited to the buffer's own pixels (empty when none left).
inline EffectRect bounded(const EffectRect& r, const PixelBuffer& b) {
  return {std::max<std::int64_t>(r.x0, 0), std::max<std::int64_t>(r.y0, 0),
          std::min<std::int64_t>(r.x1, b.width() - 1), std::min<std::int64_t>(r.y1, b.height() - 1)};
}
inline bool covers(const EffectRect& r, const PixelBuffer& b) {
  return r.x0 <= 0 && r.y0 <= 0 && r.x1 >= b.width() - 1 && r.y1 >= b.height() - 1;
}

inline std::uint32_t load32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline void store32(std::uint8_t* p, std::uint32_t v) { std::memcpy(p, &v, 4); }

// Rows first .. last-1 split into `parts` bands; band k of n.
struct Band {
  std::int64_t begin, end;
};
inline Band band(std::int64_t first, std::int64_t last, unsigned k, unsigned n) {
  const std::int64_t span = last - first;
  return {first + span * k / n, first + span * (k + 1) / n};
}
// Runs work(begin, end) over first .. last-1 in bands on the pool, or at once.
template <class Work>
void for_rows(WorkerPool* pool, int code, std::int64_t first, std::int64_t last, Work&& work) {
  if (last <= first) return;
  if (!pool || pool->size() < 2 || last - first < 16) {
    work(first, last);
    return;
  }
  const unsigned parts = static_cast<unsigned>(std::min<std::int64_t>(pool->size(), last - first));
  pool->run(code, parts, [&](unsigned k, unsigned n) {
    const Band b = band(first, last, k, n);
    work(b.begin, b.end);
  });
}

// Kernels. `r` is already bounded by the source buffer and not empty.
// Result R x RH from the rectangle (colour effects, copies, moves, blurs).
void colour_pixels(FilterEffect e, const PixelBuffer& source, const EffectRect& r, const FilterArgs& a,
                   PixelBuffer& result);
// Whole-image effects in place on `image`; returns the has_alpha they decide
// (or `has_alpha` unchanged).
bool whole_image_pixels(FilterEffect e, PixelBuffer& image, const EffectRect& r, const FilterArgs& a,
                        bool has_alpha);
void move_pixels(FilterEffect e, const PixelBuffer& source, const EffectRect& r, const FilterArgs& a,
                 PixelBuffer& result);

bool is_colour_effect(FilterEffect e);
bool is_move_effect(FilterEffect e);
bool is_blur_effect(FilterEffect e);

// A result buffer of w x h after the size checks (reports on failure).
std::optional<PixelBuffer> result_buffer(std::int64_t w, std::int64_t h, Reporter& reporter);

// Writes `result` as the record's picture: into the owned buffer when it has
// exactly that size (keeping the buffer), else installed anew.
void store_picture(LayerRecord& record, PixelBuffer result);

}  // namespace kivra::graphics::effects_detail
