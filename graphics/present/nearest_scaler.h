#pragma once
// The nearest-neighbour scaler shared by presentation and the resize
// effects: the source rectangle x0..x1 by y0..y1 (inclusive pixels, which may
// reach outside the source) is stretched over the whole target with 16.16
// steps; target pixels whose source lies outside the source are zero.
// Steps are computed in 64 bits, so tall sources cannot overflow them.
#include <cstdint>
#include <vector>

#include "base/worker_pool.h"
#include "base/image_view.h"

namespace kivra::graphics {

// Source position of each target column (or row); -1 where it falls outside
// 0 .. source_size-1. Empty for an empty target or source rectangle.
std::vector<std::int32_t> nearest_positions(std::int64_t first, std::int64_t last,
                                            std::int64_t target_size, std::int64_t source_size);

// False (target untouched) for an empty target, an empty source picture or
// a rectangle whose last edge is before its first. Rows run in bands over
// the pool when one is given.
bool nearest_scale(MutableImageView target, ImageView source, std::int64_t x0, std::int64_t y0,
                   std::int64_t x1, std::int64_t y1, WorkerPool* pool = nullptr);

}  // namespace kivra::graphics
