#include "graphics/compositor/mask_weights.h"

#include <algorithm>

namespace kivra::graphics {

MaskWeights build_mask_weights(int opacity, int threshold, int softness) {
  const int o = std::clamp(opacity, 0, 256);
  const int t = std::clamp(threshold, 0, 256);
  const int s = std::clamp(softness, 0, 256);
  MaskWeights m{};
  if (s == 256) {
    for (int v = 0; v < 256; ++v) m.weight[v] = v < 256 - t ? 0 : 256;
  } else {
    const int base = (s >> 1) * t - 128 * s + t;
    for (int v = 0; v < 256; ++v) m.weight[v] = std::min(base + ((v * s) >> 1), 255) + 1;
  }
  // Negative weights act like 0 (the pixel is left alone), so clamping them
  // changes no result and keeps the table in the routines' range.
  for (int v = 0; v < 256; ++v) m.weight[v] = std::clamp((m.weight[v] * o) >> 8, 0, 256);
  return m;
}

}  // namespace kivra::graphics
