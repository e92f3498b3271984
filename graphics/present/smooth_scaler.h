#pragma once
// The smooth scaler shared by presentation and the resize effects: bilinear
// filtering on positions kept in 1/100 pixel, with 8.8 fixed-point table
// entries whose fractions are sharpened (1.25 x around the middle) so edges
// stay crisper than plain linear interpolation.
//
// The source rectangle is a .. c by b .. d in 1/100 pixel, the target size
// g x h in 1/100 pixel (g / 100 x h / 100 target pixels). Each channel is
// (top * (256 - wy) >> 16) + (bottom * wy >> 16): the two vertical halves are
// floored separately, as games always showed it (a uniform 255 may come out
// as 254). The neighbour column and row are clamped to the picture, so no
// read goes past the last column or into the spare row; target pixels whose
// source lies outside the picture are zero. Negative positions use floor
// division and floor modulo. Tables are local to each call, so calls may run
// on any thread at the same time. The row tier picks the row form (see
// smooth_rows.h); every form gives the same bytes. The default takes the
// best form the processor has.
#include <cstdint>
#include <vector>

#include "base/worker_pool.h"
#include "base/image_view.h"
#include "graphics/compositor/row_routines.h"

namespace kivra::graphics {

// The 8.8 entries of one axis before sharpening (i = 0 .. target / 100 - 1).
std::vector<std::int64_t> smooth_entries(std::int64_t first, std::int64_t last,
                                         std::int64_t target_size_100);
// The sharpened fraction: clamp(trunc(1.25 * (f - 128) + 128), 0, 255).
constexpr int sharpen_fraction(int f) {
  const int v = (5 * f - 128) / 4;  // 1.25 (f - 128) + 128, truncated toward zero
  return v < 0 ? 0 : v > 255 ? 255 : v;
}

// False (target untouched) for an empty source, a target below one pixel in
// either direction or a target view smaller than g / 100 x h / 100. Rows
// run in strips over the pool when one is given.
bool smooth_scale(MutableImageView target, ImageView source, std::int64_t a, std::int64_t b,
                  std::int64_t c, std::int64_t d, std::int64_t g, std::int64_t h,
                  WorkerPool* pool = nullptr, RowTier tier = RowTier::avx2);

// The whole source onto the whole target: the rectangle 0 .. (w - 1) x 100
// by 0 .. (h - 1) x 100 to the target's size x 100, as presentation uses it.
bool smooth_scale_whole(MutableImageView target, ImageView source, WorkerPool* pool = nullptr,
                        RowTier tier = RowTier::avx2);

}  // namespace kivra::graphics
