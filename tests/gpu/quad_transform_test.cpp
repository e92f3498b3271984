// Where a tile's corners land: scale, then the rotation about the centre
// (roll, pitch, yaw in that order), then the fine position and the parents'
// offset.
#include "graphics/gpu/quad_transform.h"

#include <gtest/gtest.h>

namespace kivra::graphics::gpu {
namespace {

struct TransformCase {
  const char* what;
  std::int64_t fine_x, fine_y, scale_x, scale_y, centre_x, centre_y;
  double rot_x, rot_y, rot_z;  // roll, yaw, pitch in 1/100 degree
  std::int64_t parent_x, parent_y;
  double in_x, in_y, out_x, out_y;
};

TEST(QuadTransform, PlacesPoints) {
  const TransformCase cases[] = {
      {"identity", 0, 0, 10000, 10000, 0, 0, 0, 0, 0, 0, 0, 10, 20, 10, 20},
      {"fine position in 1/100 pixel", 1250, -300, 10000, 10000, 0, 0, 0, 0, 0, 0, 0, 10, 20, 22.5, 17},
      {"parents' offset", 100, 0, 10000, 10000, 0, 0, 0, 0, 0, 7, 9, 0, 0, 8, 9},
      {"scale 200% x, 50% y", 0, 0, 20000, 5000, 0, 0, 0, 0, 0, 0, 0, 10, 20, 20, 10},
      {"roll 90 degrees about (50, 50)", 0, 0, 10000, 10000, 5000, 5000, 9000, 0, 0, 0, 0, 100, 50, 50, 100},
      {"yaw 180 mirrors x about the centre", 0, 0, 10000, 10000, 5000, 0, 0, 18000, 0, 0, 0, 10, 30, 90, 30},
      {"pitch 180 mirrors y about the centre", 0, 0, 10000, 10000, 0, 5000, 0, 0, 18000, 0, 0, 10, 30, 10, 70},
      {"the centre is taken after scaling", 0, 0, 20000, 20000, 10000, 10000, 18000, 0, 0, 0, 0, 0, 0, 200, 200},
      {"roll 90, then yaw mirrors x", 0, 0, 10000, 10000, 0, 0, 9000, 18000, 0, 0, 0, 0, 10, 10, 0},
  };
  for (const TransformCase& c : cases) {
    QuadPlacement p = placement_of(c.fine_x, c.fine_y, c.scale_x, c.scale_y, c.centre_x, c.centre_y, c.rot_x,
                                   c.rot_y, c.rot_z, c.parent_x, c.parent_y);
    Point out = place(p, c.in_x, c.in_y);
    EXPECT_NEAR(out.x, c.out_x, 1e-9) << c.what;
    EXPECT_NEAR(out.y, c.out_y, 1e-9) << c.what;
  }
}

TEST(QuadTransform, RectCornersAreInStripOrder) {
  QuadPlacement p = placement_of(500, 0, 10000, 10000, 0, 0, 0, 0, 0, 0, 0);
  auto c = place_rect(p, 0, 0, 4, 2);
  EXPECT_DOUBLE_EQ(c[0].x, 5);
  EXPECT_DOUBLE_EQ(c[1].x, 9);
  EXPECT_DOUBLE_EQ(c[2].y, 2);
  EXPECT_DOUBLE_EQ(c[3].x, 9);
  EXPECT_DOUBLE_EQ(c[3].y, 2);
}

}  // namespace
}  // namespace kivra::graphics::gpu
