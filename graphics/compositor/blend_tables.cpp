/*
 * Fills the lookup tables from blend_function and plain integer formulas, then hands out one
 * shared instance.
 */
#include "graphics/compositor/blend_tables.h"

#include <algorithm>
#include <memory>

#include "graphics/compositor/blend_modes.h"

namespace kivra::graphics {
namespace {

std::unique_ptr<BlendTables> build() {
  auto t = std::make_unique<BlendTables>();
  for (int x = 0; x < 511; ++x) {
    t->saturating_sum[x] = static_cast<std::uint8_t>(std::min(x, 255));
    t->saturating_difference[x] = static_cast<std::uint8_t>(std::max(0, x - 255));
  }
  // Modes 0 to 2 get no table here: f() answers them from s itself or from the two saturating
  // rows.
  for (int mode = 3; mode < blend_mode_count; ++mode)
    for (int s = 0; s < 256; ++s)
      for (int d = 0; d < 256; ++d)
        t->modes[mode - 3][s][d] = static_cast<std::uint8_t>(blend_function(mode, d, s));
  for (int r = 0; r <= 256; ++r)
    for (int e = 0; e < 512; ++e) {
      t->product[r][e] = static_cast<std::int16_t>(r * (e - 255) / 255);
      t->product_by_256[r][e] = static_cast<std::int16_t>(r * (e - 255) / 256);
    }
  for (int j = 0; j < 256; ++j) t->reciprocal[0][j] = 0;
  // The largest entry, 256 * 255 / 1 = 65280, still fits 16 bits.
  for (int i = 1; i < 256; ++i)
    for (int j = 0; j < 256; ++j)
      t->reciprocal[i][j] = static_cast<std::uint16_t>(256 * j / i);
  return t;
}

}  // namespace

const BlendTables& blend_tables() {
  // Initialising a function-local static is thread-safe, so concurrent first callers still cause a
  // single build.
  static const std::unique_ptr<BlendTables> tables = build();
  return *tables;
}

}  // namespace kivra::graphics
