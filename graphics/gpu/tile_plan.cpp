#include "graphics/gpu/tile_plan.h"

#include <algorithm>
#include <cstdio>

namespace kivra::graphics::gpu {
namespace {

int floor_power_of_two(int v) {
  int p = 1;
  while (p <= v / 2) p *= 2;
  return p;
}

// The largest side a texture may have: the smallest of the limits that are
// set, as a power of two (a limit that is not one is rounded down).
int side_limit(const TileLimits& l) {
  int limit = 8192;
  for (int v : {l.device_max, l.configured, l.layer})
    if (v > 0) limit = std::min(limit, v);
  return floor_power_of_two(std::max(limit, 1));
}

int next_side(int remaining, int limit) {
  int side = 16;
  while (side < remaining && side < 8192) side *= 2;
  return std::min(side, limit);
}

}  // namespace

TilePlan plan_tiles(int image_width, int image_height, const TileLimits& limits) {
  TilePlan plan;
  const int limit = side_limit(limits);
  for (int rest = std::max(image_width, 1); rest > 0;) {
    int side = next_side(rest, limit);
    if (plan.columns.empty() && image_width < 512) side = std::min(512, limit);
    if (static_cast<int>(plan.columns.size()) == max_tile_columns) {
      plan.error = "TXNUM Overflow Error.";
      return plan;
    }
    plan.columns.push_back(side);
    rest -= side;
  }
  for (int rest = std::max(image_height, 1); rest > 0;) {
    if (static_cast<int>(plan.rows.size()) == max_tile_rows) {
      char text[96];
      std::snprintf(text, sizeof text, "TYNUM Overflow Error. SX = %d, SY = %d, mRest = %d", image_width,
                    image_height, rest);
      plan.error = text;
      return plan;
    }
    const int side = next_side(rest, limit);
    plan.rows.push_back(side);
    rest -= side;
  }
  int y = 0;
  for (int h : plan.rows) {
    int x = 0;
    for (int w : plan.columns) {
      plan.tiles.push_back({x, y, w, h, std::clamp(image_width - x, 0, w), std::clamp(image_height - y, 0, h)});
      x += w;
    }
    y += h;
  }
  plan.ok = true;
  return plan;
}

}  // namespace kivra::graphics::gpu
