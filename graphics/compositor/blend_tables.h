#pragma once
// The lookup tables every blend reads, built once before any drawing (the
// first call to blend_tables() builds them; start-up calls it early). They
// are immutable afterwards, so any thread may read them.
#include <cstdint>

namespace kivra::graphics {

struct BlendTables {
  // Entry x (0..510) = min(x, 255); indexed by d + s (add).
  std::uint8_t saturating_sum[511];
  // Entry x (0..510) = max(0, x - 255); indexed by s - d + 255 (subtract).
  std::uint8_t saturating_difference[511];
  // One table per mode 3..18: [s][d] = F(d, s).
  std::uint8_t modes[16][256][256];
  // Row r, entry e: trunc(r * (e - 255) / 255), for r * x / 255 with signed x.
  std::int16_t product[257][512];
  // Row r, entry e: trunc(r * (e - 255) / 256) (difference with opacity).
  std::int16_t product_by_256[257][512];
  // Row i (1..255), entry j: (256 * j) / i in 16 bits (layer-to-layer effects).
  std::uint16_t reciprocal[256][256];

  // F(d, s) of any mode 0..18 through the tables.
  int f(int mode, int d, int s) const {
    if (mode == 0) return s;
    if (mode == 1) return saturating_sum[d + s];
    if (mode == 2) return saturating_difference[s - d + 255];
    return modes[mode - 3][s][d];
  }
};

const BlendTables& blend_tables();

}  // namespace kivra::graphics
