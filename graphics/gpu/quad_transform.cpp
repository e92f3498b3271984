#include "graphics/gpu/quad_transform.h"

#include <cmath>
#include <numbers>

namespace kivra::graphics::gpu {

QuadPlacement placement_of(std::int64_t fine_x, std::int64_t fine_y, std::int64_t scale_x,
                           std::int64_t scale_y, std::int64_t centre_x, std::int64_t centre_y,
                           double rotation_x, double rotation_y, double rotation_z,
                           std::int64_t parent_x, std::int64_t parent_y) {
  constexpr double radians_per_unit = std::numbers::pi / 180.0 / 100.0;
  QuadPlacement p;
  p.scale_x = static_cast<double>(scale_x) / 10000.0;
  p.scale_y = static_cast<double>(scale_y) / 10000.0;
  p.centre_x = static_cast<double>(centre_x) / 100.0;
  p.centre_y = static_cast<double>(centre_y) / 100.0;
  p.roll = rotation_x * radians_per_unit;
  p.yaw = rotation_y * radians_per_unit;
  p.pitch = rotation_z * radians_per_unit;
  p.x = static_cast<double>(fine_x) / 100.0 + static_cast<double>(parent_x);
  p.y = static_cast<double>(fine_y) / 100.0 + static_cast<double>(parent_y);
  return p;
}

Point place(const QuadPlacement& p, double x, double y) {
  // Scale, then move the centre to the origin for the rotation.
  double vx = x * p.scale_x - p.centre_x;
  double vy = y * p.scale_y - p.centre_y;
  double vz = 0;
  // Row vector times Rz(roll) Rx(pitch) Ry(yaw).
  const double cr = std::cos(p.roll), sr = std::sin(p.roll);
  double tx = vx * cr - vy * sr;
  double ty = vx * sr + vy * cr;
  vx = tx;
  vy = ty;
  const double cp = std::cos(p.pitch), sp = std::sin(p.pitch);
  ty = vy * cp - vz * sp;
  double tz = vy * sp + vz * cp;
  vy = ty;
  vz = tz;
  const double cy = std::cos(p.yaw), sy = std::sin(p.yaw);
  tx = vx * cy + vz * sy;
  vx = tx;
  return {vx + p.centre_x + p.x, vy + p.centre_y + p.y};
}

std::array<Point, 4> place_rect(const QuadPlacement& p, double x, double y, double w, double h) {
  return {place(p, x, y), place(p, x + w, y), place(p, x, y + h), place(p, x + w, y + h)};
}

}  // namespace kivra::graphics::gpu
