// The scalar row form: each channel as (top * (256 - wy) >> 16) +
// (bottom * wy >> 16), the two halves floored separately.
#include <algorithm>
#include <cstring>

#include "graphics/present/smooth_rows.h"

namespace kivra::graphics {
namespace {

inline std::uint32_t blend_channel(std::uint32_t p00, std::uint32_t p01, std::uint32_t p10,
                                   std::uint32_t p11, std::uint32_t wx, std::uint32_t wy) {
  const std::uint32_t top = std::min<std::uint32_t>(p00 * (256 - wx) + p01 * wx, 65535);
  const std::uint32_t bottom = std::min<std::uint32_t>(p10 * (256 - wx) + p11 * wx, 65535);
  const std::uint32_t v = ((top * (256 - wy)) >> 16) + ((bottom * wy) >> 16);
  return std::min<std::uint32_t>(v, 255);
}

}  // namespace

void smooth_row_scalar(std::uint8_t* out, const std::uint8_t* r0, const std::uint8_t* r1,
                       const SmoothTap* cols, std::size_t count, std::uint32_t wy) {
  for (std::size_t i = 0; i < count; ++i, out += 4) {
    const SmoothTap& t = cols[i];
    if (!t.valid) {
      std::memset(out, 0, 4);
      continue;
    }
    const std::size_t o0 = static_cast<std::size_t>(t.first) * 4;
    const std::size_t o1 = static_cast<std::size_t>(t.second) * 4;
    const std::uint32_t wx = t.weight;
    for (int ch = 0; ch < 4; ++ch)
      out[ch] = static_cast<std::uint8_t>(
          blend_channel(r0[o0 + ch], r0[o1 + ch], r1[o0 + ch], r1[o1 + ch], wx, wy));
  }
}

}  // namespace kivra::graphics
