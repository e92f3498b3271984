#pragma once
// The nineteen blend modes: F(d, s) on one colour byte, d the target byte and
// s the source byte. These are the reference definitions the start-up tables
// are built from; drawing uses the tables and the row routines.
#include <cstdint>

namespace kivra::graphics {

inline constexpr int blend_mode_count = 19;

enum BlendMode : int {
  blend_normal = 0,
  blend_add = 1,
  blend_subtract = 2,      // source minus target
  blend_multiply = 3,
  blend_divide = 4,        // source divided by target
  blend_screen = 5,
  blend_lighten = 6,
  blend_darken = 7,
  blend_difference = 8,
  blend_exclusion = 9,
  blend_overlay = 10,
  blend_colour_dodge = 11,
  blend_colour_burn = 12,
  blend_linear_burn = 13,
  blend_hard_light = 14,
  blend_soft_light = 15,
  blend_vivid_light = 16,
  blend_linear_light = 17,
  blend_pin_light = 18,
};

// F(d, s) for every mode but soft light (whose curve is built in its own
// unit, see blend_tables.h). Division truncates toward zero.
int blend_function(int mode, int d, int s);

// Soft light, computed with double square roots, truncated and clamped.
int soft_light_function(int d, int s);

}  // namespace kivra::graphics
