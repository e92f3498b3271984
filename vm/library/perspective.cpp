/*
 * Computes a picture's position and scales, either flat or through power-of-two depth factors. The
 * depth path adds up x and y in stages, and the scale correction comes last because a branch may
 * have replaced s2.
 */
#include "vm/library/perspective.h"

#include <cmath>

namespace kivra::vm::library {

Placement place_in_perspective(const PerspectiveInput& in) {
  const auto& I = in.i;
  const auto& R = in.r;
  Placement p;
  if (I[0] != 0) {
    // No depth: the anchor point R[18], R[19] (in percent of the scale) sits
    // on R[13], R[14].
    p.x = R[13] - R[18] * R[16] / 100;
    p.y = R[14] - R[19] * R[17] / 100;
    p.scale_x = R[16];
    p.scale_y = R[17];
    return p;
  }
  const double d = R[5] + R[30];
  const double kx = R[20] / 100, ky = R[21] / 100;
  const double s1 = std::pow(2.0, (R[27] - R[8] + d) / 100);
  double s2 = std::pow(2.0, (R[27] - R[15] + d) / 100);
  double x = (R[6] - R[9] - (R[3] + R[28]) * kx) * s1 + R[11] * kx + I[5] * 0.5;
  double y = (R[7] - R[10] - (R[4] + R[29]) * ky) * s1 + R[12] * ky + I[6] * 0.5;
  if (I[1] != I[2]) {
    x += R[9] * s1;
    y += R[10] * s1;
    if (I[4] == 0) {
      x += (R[13] * kx - R[18]) * s2;
      y += (R[14] * ky - R[19]) * s2;
    } else {
      s2 = std::pow(2.0, (R[27] - R[24] + d) / 100);
      x += ((R[13] + R[22]) * kx - R[18] - R[25]) * s2;
      y += ((R[14] + R[23]) * ky - R[19] - R[26]) * s2;
    }
  }
  // When the branch above has taken off the full R[18] * s2, this restores the part the scale
  // removes. With R[18] = 40, R[16] = 50 and s2 = 1, -40 + 20 leaves -20, matching the flat case.
  x += R[18] * (100 - R[16]) * s2 / 100;
  y += R[19] * (100 - R[17]) * s2 / 100;
  p.x = x;
  p.y = y;
  p.scale_x = R[16] * s2;
  p.scale_y = R[17] * s2;
  return p;
}

}  // namespace kivra::vm::library
