// Clip to target, the alpha pastes, the cross-fade and the difference masks.
#include <gtest/gtest.h>

#include "tests/effects/effect_fixture.h"

namespace kivra::graphics {
namespace {

TEST(ClipToTarget, EachAxisCaseGivesItsOverlap) {
  struct Case {
    const char* name;
    std::int64_t x, sw, tw;
    std::int64_t source, target, width;
  } cases[] = {
      {"inside", 2, 3, 10, 0, 2, 3},          {"far edge", 8, 5, 10, 0, 8, 2},
      {"near edge", -2, 5, 10, 2, 0, 3},      {"both", -2, 20, 10, 2, 0, 10},
      {"wholly right", 10, 5, 10, 0, 10, 0},  {"wholly left", -5, 5, 10, 5, 0, 0},
      {"huge position", std::int64_t{1} << 62, 5, 10, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ClipResult h = clip_to_target(c.x, 0, c.sw, 1, c.tw, 1);
    const ClipResult v = clip_to_target(0, c.x, 1, c.sw, 1, c.tw);
    EXPECT_EQ(h.width, c.width > 0 ? c.width : h.width);
    EXPECT_EQ(h.empty(), c.width <= 0);
    if (c.width > 0) {
      EXPECT_EQ(h.source_x, c.source);
      EXPECT_EQ(h.target_x, c.target);
      EXPECT_EQ(v.source_y, c.source);
      EXPECT_EQ(v.target_y, c.target);
      EXPECT_EQ(v.height, c.width);
    }
  }
}

Scene pair(Px s, Px d, int opacity = 256) {
  Scene sc;
  sc.source = record_with(make_buffer(2, 2, [s](int, int) { return s; }), true);
  sc.source.opacity = static_cast<std::int16_t>(opacity);
  sc.dest = record_with(make_buffer(3, 3, [d](int, int) { return d; }));
  return sc;
}

TEST(Paste, OverFollowsTheAlphaRulesAtFullAndPartOpacity) {
  struct Case {
    const char* name;
    PasteEffect effect;
    int opacity;
    Px s, d, expect;
  } cases[] = {
      {"opaque source copies its colours", PasteEffect::paste_over, 256, {10, 20, 30, 255}, {200, 200, 200, 0}, {10, 20, 30, 255}},
      {"transparent source leaves the target", PasteEffect::paste_over, 256, {10, 20, 30, 0}, {200, 100, 50, 80}, {200, 100, 50, 80}},
      // f = 128 * Q(127, 255) = 65792 without the cap: black over white came out white.
      {"half opacity onto transparent white stays black", PasteEffect::paste_over, 128, {0, 0, 0, 255}, {255, 255, 255, 0}, {0, 0, 0, 127}},
      {"faded at full opacity", PasteEffect::paste_over_faded, 256, {10, 20, 30, 255}, {200, 200, 200, 255}, {10, 20, 30, 255}},
      {"faded at half opacity", PasteEffect::paste_over_faded, 128, {0, 0, 0, 255}, {200, 200, 200, 255}, {101, 101, 101, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene sc = pair(c.s, c.d, c.opacity);
    auto t = sc.target(true);
    ASSERT_EQ(paste_effect(c.effect, t, 1, 1), 0);
    EXPECT_EQ(px(*sc.dest.owned_pixels, 1, 1), c.expect);
    EXPECT_EQ(px(*sc.dest.owned_pixels, 2, 2), c.expect);
    EXPECT_EQ(px(*sc.dest.owned_pixels, 0, 0), c.d);  // outside the placed source
    EXPECT_TRUE(sc.dest.has_alpha);
  }
}

TEST(Paste, OpacityZeroAndPlacementsOutsideChangeNoPixel) {
  Scene sc = pair({1, 2, 3, 255}, {9, 9, 9, 255}, 0);
  auto t = sc.target(true);
  const PixelBuffer before = sc.dest.owned_pixels->clone();
  ASSERT_EQ(paste_effect(PasteEffect::paste_over, t, 0, 0), 0);
  EXPECT_FALSE(sc.dest.has_alpha);
  sc.source.opacity = 256;
  for (auto [x, y] : {std::pair{3, 0}, {-2, 0}, {0, 3}, {0, -2}}) ASSERT_EQ(paste_effect(PasteEffect::paste_over, t, x, y), 0);
  EXPECT_TRUE(same_pixels(*sc.dest.owned_pixels, before));
  // A destination made by the same command has no pixels yet.
  Scene fresh;
  fresh.source = record_with(coded(2, 2));
  auto f = fresh.target(true);
  EXPECT_EQ(paste_effect(PasteEffect::paste_over, f, 0, 0), 0);
  EXPECT_EQ(cross_fade_effect(f, 0, 0, 5), 0);
}

TEST(Paste, KeepDifferentAndKeepEqualCompareWholePixels) {
  Scene sc;
  sc.source = record_with(coded(3, 3));
  sc.dest = record_with(coded(3, 3));
  testing::set(*sc.dest.owned_pixels, 1, 1, {0, 0, 0, 0});
  auto t = sc.target(true);
  Scene eq;
  eq.source = record_with(coded(3, 3));
  eq.dest = record_with(sc.dest.owned_pixels->clone());
  ASSERT_EQ(paste_effect(PasteEffect::keep_different, t, 0, 0), 0);
  EXPECT_EQ(px(*sc.dest.owned_pixels, 0, 0), (Px{}));
  EXPECT_EQ(px(*sc.dest.owned_pixels, 1, 1), (Px{1, 1, 7, 255}));
  auto te = eq.target(true);
  ASSERT_EQ(paste_effect(PasteEffect::keep_equal, te, 0, 0), 0);
  EXPECT_EQ(px(*eq.dest.owned_pixels, 0, 0), (Px{0, 0, 7, 255}));
  EXPECT_EQ(px(*eq.dest.owned_pixels, 1, 1), (Px{}));
}

TEST(Paste, ASourcePastedOntoItselfReadsItsOriginalPixels) {
  Scene sc;
  sc.source = record_with(coded(4, 4));
  EffectTarget t{sc.source, &sc.source, nullptr, sc.reporter, {}, nullptr};
  ASSERT_EQ(paste_effect(PasteEffect::paste_over, t, 1, 1), 0);
  for (int y = 1; y < 4; ++y)
    for (int x = 1; x < 4; ++x) ASSERT_EQ(px(*sc.source.owned_pixels, x, y), (Px{x - 1, y - 1, 7, 255}));
}

TEST(CrossFade, WeightsRunFromTheSourceToDestinationOne) {
  struct Case {
    std::uint32_t value;
    int expect;  // a = 0, b = 200
  } cases[] = {{0, 0}, {127, 100}, {128, 100}, {200, 157}, {255, 200}, {300, 200}, {0xFFFFFFFFu, 200}};
  for (const Case& c : cases) {
    Scene sc;
    sc.source = record_with(make_buffer(4, 4, [](int, int) { return Px{0, 0, 0, 0}; }));
    sc.dest = record_with(make_buffer(4, 4, [](int, int) { return Px{200, 200, 200, 200}; }));
    LayerRecord out = record_with(coded(4, 4));
    EffectTarget t{sc.source, &sc.dest, &out, sc.reporter, {}, nullptr};
    ASSERT_EQ(cross_fade_effect(t, 0, 0, c.value), 0);
    EXPECT_EQ(px(*out.owned_pixels, 2, 2), (Px{c.expect, c.expect, c.expect, c.expect})) << c.value;
    EXPECT_TRUE(out.has_alpha);
  }
}

TEST(CrossFade, ADestinationSmallerThanTheSourceLimitsTheArea) {
  Scene sc;
  sc.source = record_with(coded(6, 6));
  sc.dest = record_with(make_buffer(2, 3, [](int, int) { return Px{50, 50, 50, 50}; }));
  LayerRecord out = record_with(make_buffer(8, 8, [](int, int) { return Px{9, 9, 9, 9}; }));
  EffectTarget t{sc.source, &sc.dest, &out, sc.reporter, {}, nullptr};
  ASSERT_EQ(cross_fade_effect(t, 1, 1, 255), 0);
  EXPECT_EQ(px(*out.owned_pixels, 1, 1), (Px{50, 50, 50, 50}));
  EXPECT_EQ(px(*out.owned_pixels, 2, 3), (Px{50, 50, 50, 50}));
  EXPECT_EQ(px(*out.owned_pixels, 3, 1), (Px{9, 9, 9, 9}));
  EXPECT_EQ(px(*out.owned_pixels, 1, 4), (Px{9, 9, 9, 9}));
  EffectTarget no_d2{sc.source, &sc.dest, nullptr, sc.reporter, {}, nullptr};
  EXPECT_EQ(cross_fade_effect(no_d2, 0, 0, 1), 0);
}

}  // namespace
}  // namespace kivra::graphics
