// Soft light's curve uses double square roots truncated to an integer. This
// unit is compiled with floating-point contraction off: a fused multiply-add
// of 16384 - a * b rounds once instead of twice and can move a truncation.
#include <algorithm>
#include <cmath>

#include "graphics/compositor/blend_modes.h"

namespace kivra::graphics {

int soft_light_function(int d, int s) {
  const double root = std::sqrt(256.0 - d);
  int f;
  if (s < 128) {
    const int v = static_cast<int>(16384.0 - root);
    f = d + (((s - 128) * v) >> 15);
  } else if (d <= 32) {
    const double product = (768.0 - 8.0 * d) * root;
    const int v = static_cast<int>(16384.0 - product);
    f = d + (((s - 128) * v) >> 15);
  } else {
    const int v = static_cast<int>(16384.0 - root);
    f = d + (((s - 128) * v) >> 16);
  }
  return std::clamp(f, 0, 255);
}

}  // namespace kivra::graphics
