/*
 * Evaluates one blend mode for one pair of bytes in plain int arithmetic; the table builder calls
 * it for modes 3 to 18. Soft light is passed on to soft_light_function, and an unknown mode
 * returns the source byte, as normal does.
 */
#include "graphics/compositor/blend_modes.h"

#include <algorithm>
#include <cstdlib>

namespace kivra::graphics {

int blend_function(int mode, int d, int s) {
  switch (mode) {
    case blend_normal: return s;
    case blend_add: return std::min(255, d + s);
    case blend_subtract: return std::max(0, s - d);
    case blend_multiply: return s * d / 255;
    // A zero target cannot divide, so the source alone decides: s = 0 gives 0, and s = 1 or more
    // gives 255.
    case blend_divide: return d == 0 ? std::min(255, 255 * s) : std::min(255, 255 * s / d);
    case blend_screen: return s + d - s * d / 255;
    case blend_lighten: return std::max(s, d);
    case blend_darken: return std::min(s, d);
    case blend_difference: return std::abs(s - d);
    case blend_exclusion: return s + d - 2 * (s * d / 255);
    case blend_overlay:
      if (d < 128) return 2 * s * d / 255;
      if (d == 128) return s;
      return 2 * d - 257 + 2 * s * (256 - d) / 255;
    case blend_colour_dodge: return std::min(255, 256 * d / (256 - s));
    case blend_colour_burn: return std::max(0, 255 - 256 * (255 - d) / (s + 1));
    case blend_linear_burn: return std::min(255, std::max(0, s + d - 255));
    case blend_hard_light:
      if (s < 128) return 2 * s * d / 255;
      if (s == 128) return d;
      return 2 * s - 257 + 2 * d * (256 - s) / 255;
    case blend_soft_light: return soft_light_function(d, s);
    case blend_vivid_light:
      // Both ends are handled apart because 2 * s is 0 at s = 0 and 2 * (255 - s) is 0 at s = 255.
      if (s == 0) return 0;
      if (s < 128) return std::max(0, 255 * (2 * s + d - 255) / (2 * s));
      if (s < 255) return std::min(255, 255 * d / (2 * (255 - s)));
      return 255;
    case blend_linear_light: return std::min(255, std::max(0, d + 2 * s - 256));
    case blend_pin_light: return s < 128 ? std::min(d, 2 * s) : std::max(d, 2 * s - 255);
    default: return s;
  }
}

}  // namespace kivra::graphics
