#pragma once
// Where a texture tile's corners land on the picture: the tile's rectangle
// in the layer's own pixels is scaled (scale_x, scale_y in 1/100 percent:
// 10000 is 1:1), rotated about the centre point (centre_x, centre_y in
// 1/100 pixel) by roll (rotation_x), then pitch (rotation_z), then yaw
// (rotation_y), each in 1/100 degree, and placed at (fine_x, fine_y) in
// 1/100 pixel plus the offset of the layer sets above. The rotation is the
// yaw-pitch-roll matrix for row vectors (roll about z, pitch about x, yaw
// about y); depth is dropped, as by an orthographic view. GL's pixel
// centres already sit at +0.5, so no half-pixel shift is applied.
#include <array>
#include <cstdint>

namespace kivra::graphics::gpu {

struct QuadPlacement {
  double scale_x = 1, scale_y = 1;   // factors
  double centre_x = 0, centre_y = 0; // pixels, in the scaled layer
  double roll = 0, pitch = 0, yaw = 0;  // radians
  double x = 0, y = 0;               // where the layer's origin goes
};

struct Point {
  double x = 0, y = 0;
};

// From a layer record's stored fields (see the header comment) and the
// parents' offset in pixels.
QuadPlacement placement_of(std::int64_t fine_x, std::int64_t fine_y, std::int64_t scale_x,
                           std::int64_t scale_y, std::int64_t centre_x, std::int64_t centre_y,
                           double rotation_x, double rotation_y, double rotation_z,
                           std::int64_t parent_x, std::int64_t parent_y);

// One point of the layer's own pixel space on the picture.
Point place(const QuadPlacement& p, double x, double y);

// The corners of the rectangle (x, y, w, h) in strip order: top-left,
// top-right, bottom-left, bottom-right.
std::array<Point, 4> place_rect(const QuadPlacement& p, double x, double y, double w, double h);

}  // namespace kivra::graphics::gpu
