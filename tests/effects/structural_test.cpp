// Trim, canvas margins and the record half of swapping two layers.
#include <gtest/gtest.h>

#include "tests/effects/effect_fixture.h"

namespace kivra::graphics {
namespace {

PixelBuffer framed(int w, int h, int border) {
  return make_buffer(w, h, [=](int x, int y) {
    const bool inside = x >= border && x < w - border && y >= border && y < h - border;
    return Px{x, y, 7, inside ? 255 : 0};
  });
}

TEST(Trim, FlagsChooseWhichSidesMoveToTheOpaqueBox) {
  struct Case {
    std::uint32_t flags;
    int x0, y0, w, h;
  } cases[] = {{15, 3, 3, 4, 2}, {0, 0, 0, 10, 8}, {8, 0, 3, 10, 5}, {4, 0, 0, 10, 5}, {2, 3, 0, 7, 8}, {1, 0, 0, 7, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    Scene sc;
    sc.source = record_with(framed(10, 8, 3), true);
    auto t = sc.target(true);
    ASSERT_EQ(trim_effect(t, c.flags, 0), 0);
    ASSERT_EQ(sc.dest.width, c.w);
    ASSERT_EQ(sc.dest.height, c.h);
    EXPECT_EQ(px(*sc.dest.owned_pixels, 0, 0).b, c.x0);
    EXPECT_EQ(px(*sc.dest.owned_pixels, 0, 0).g, c.y0);
    EXPECT_TRUE(sc.dest.has_alpha);
  }
}

TEST(Trim, TheThresholdIsSignedAndAnEmptyBoxChangesNothing) {
  Scene sc;
  sc.source = record_with(framed(6, 6, 6));  // fully transparent
  auto t = sc.target();
  ASSERT_EQ(trim_effect(t, 15, 0), 0);
  EXPECT_EQ(sc.source.width, 6);
  ASSERT_EQ(trim_effect(t, 15, 0xFF), 0);  // threshold -1: alpha 0 counts
  EXPECT_EQ(sc.source.width, 6);
  EXPECT_TRUE(same_pixels(*sc.source.owned_pixels, framed(6, 6, 6)));
  // Into an equal-sized destination the rows are copied into its buffer.
  Scene d;
  d.source = record_with(framed(10, 8, 3));
  d.dest = record_with(coded(4, 2));
  const std::uint8_t* before = d.dest.owned_pixels->data();
  auto td = d.target(true);
  ASSERT_EQ(trim_effect(td, 15, 0), 0);
  EXPECT_EQ(d.dest.owned_pixels->data(), before);
  EXPECT_EQ(px(*d.dest.owned_pixels, 3, 1), (Px{6, 4, 7, 255}));
}

TEST(ExtendCanvas, MarginsGrowOrCropAndFillWithTransparentGrey) {
  struct Case {
    const char* name;
    EffectRect margins;  // left, top, right, bottom
    int w, h;
    Px at00;
  } cases[] = {
      {"zero margins copy", {0, 0, 0, 0}, 10, 4, {0, 0, 7, 255}},
      {"growth", {2, 1, 3, 0}, 15, 5, {0x80, 0x80, 0x80, 0}},
      {"negative crops", {-3, -1, -2, 0}, 5, 3, {3, 1, 7, 255}},
      {"an empty span leaves only the filler", {-15, 0, 10, 0}, 5, 4, {0x80, 0x80, 0x80, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene sc;
    sc.source = record_with(coded(10, 4));
    auto t = sc.target(true);
    ASSERT_EQ(extend_canvas_effect(t, c.margins), 0);
    ASSERT_EQ(sc.dest.width, c.w);
    ASSERT_EQ(sc.dest.height, c.h);
    EXPECT_EQ(px(*sc.dest.owned_pixels, 0, 0), c.at00);
  }
  Scene g;
  g.source = record_with(coded(10, 4));
  auto t = g.target(true);
  ASSERT_EQ(extend_canvas_effect(t, {2, 1, 3, 0}), 0);
  EXPECT_EQ(px(*g.dest.owned_pixels, 2, 1), (Px{0, 0, 7, 255}));
  EXPECT_EQ(px(*g.dest.owned_pixels, 11, 4), (Px{9, 3, 7, 255}));
  EXPECT_TRUE(g.dest.has_alpha);
}

TEST(ExtendCanvas, ASizeOfZeroOrLessIsRefusedAndChangesNothing) {
  Scene sc;
  sc.source = record_with(coded(10, 4));
  auto t = sc.target();
  EXPECT_EQ(extend_canvas_effect(t, {-5, 0, -5, 0}), extend_bad_size);
  EXPECT_EQ(extend_canvas_effect(t, {0, std::int64_t{1} << 62, 0, std::int64_t{-1} << 63}), extend_bad_size);
  EXPECT_TRUE(same_pixels(*sc.source.owned_pixels, coded(10, 4)));
  EXPECT_EQ(extend_canvas_effect(t, {0, 0, 9000, 0}), -1);  // wider than 8192: reported
  EXPECT_TRUE(sc.reporter.has(msg_image_too_wide));
}

TEST(Swap, RecordsExchangePlacesAndWithLooksTheirAppearance) {
  LayerRecord a, b;
  a.x = 1, a.y = 2, a.fine_x = 100, a.fine_y = 200, a.opacity = 10, a.blend_mode = 3;
  b.x = 5, b.y = 6, b.fine_x = 500, b.fine_y = 600, b.opacity = 20, b.blend_mode = 4;
  swap_record_places(a, b, false);
  EXPECT_EQ(a.x, 5);
  EXPECT_EQ(a.fine_y, 600);
  EXPECT_EQ(b.y, 2);
  EXPECT_EQ(a.opacity, 10);
  swap_record_places(a, b, true);
  EXPECT_EQ(a.x, 1);
  EXPECT_EQ(a.opacity, 20);
  EXPECT_EQ(b.blend_mode, 3);
}

}  // namespace
}  // namespace kivra::graphics
