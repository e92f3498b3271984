// Stacking values, flash requests and the layer masks of the drag area and
// the shape, mapped through a window's drawing offset and scale.
#include <gtest/gtest.h>

#include <vector>

#include "window/window_effects.h"

namespace kivra::window {
namespace {

TEST(WindowEffects, StackingTakesZeroToThreeAndThreeOnlyForSubWindows) {
  struct Case {
    std::int64_t value;
    bool main;
    std::optional<Stacking> expected;
  };
  const Case cases[] = {
      {0, true, Stacking::normal},   {1, true, Stacking::topmost},     {2, true, Stacking::bottom},
      {3, true, std::nullopt},       {3, false, Stacking::above_main}, {4, false, std::nullopt},
      {-1, false, std::nullopt},     {1LL << 32, false, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(stacking_from_number(c.value, c.main), c.expected) << c.value << (c.main ? " main" : " sub");
}

TEST(WindowEffects, FlashFlagsAndCountChooseHowLong) {
  struct Case {
    std::int64_t flags;
    std::optional<std::int64_t> count;
    FlashRequest expected;
  };
  const Case cases[] = {
      {0, 5, {FlashKind::stop, 0}},                // stop, whatever the count
      {3, 4, {FlashKind::briefly, 4}},             // caption and task bar, four times
      {1, std::nullopt, {FlashKind::briefly, 1}},  // no count: once
      {2, 0, {FlashKind::none, 0}},                // counted zero times: nothing
      {2, -3, {FlashKind::none, 0}},
      {3 | 4, 0, {FlashKind::until_focused, 0}},   // the timer: until stopped
      {3 | 12, 2, {FlashKind::until_focused, 0}},  // until the window comes forward
      {16, 1, {FlashKind::none, 0}},               // no part of the window to flash
  };
  for (const Case& c : cases)
    EXPECT_EQ(flash_request(c.flags, c.count), c.expected) << c.flags << " " << c.count.value_or(-99);
}

// A 4 x 2 layer: black, red, transparent green (with alpha), blue / white, black, dark, black.
std::vector<std::uint8_t> pixels() {
  return {0, 0, 0, 255,    0, 0, 200, 255, 0, 200, 0, 0, 200, 0, 0, 255,  // row 0, then padding
          9, 9, 9, 9,
          255, 255, 255, 255, 0, 0, 0, 255, 1, 0, 0, 255, 0, 0, 0, 0,
          9, 9, 9, 9};
}

TEST(WindowEffects, AMaskIsTheLayersNonBlackPixelsAtItsPlace) {
  const std::vector<std::uint8_t> p = pixels();
  struct Case {
    bool has_alpha;
    std::vector<std::uint8_t> expected;
  };
  const Case cases[] = {
      {true, {0, 1, 0, 1, 1, 0, 1, 0}},   // the transparent green is not part of it
      {false, {0, 1, 1, 1, 1, 0, 1, 0}},  // without alpha every coloured pixel is
  };
  for (const Case& c : cases) {
    const LayerMask m = mask_from_pixels(p.data(), 4, 2, 20, c.has_alpha, 10, 20);
    EXPECT_EQ(m.set, c.expected) << c.has_alpha;
    EXPECT_TRUE(m.contains(11, 20));
    EXPECT_FALSE(m.contains(1, 0)) << "the mask sits at the layer's place";
    EXPECT_FALSE(m.contains(14, 20)) << "right of the layer";
    EXPECT_FALSE(m.contains(10, 22)) << "below the layer";
  }
  EXPECT_TRUE(mask_from_pixels(nullptr, 4, 2, 20, false, 0, 0).empty());
  EXPECT_TRUE(mask_from_pixels(p.data(), 0, 2, 20, false, 0, 0).empty());
  // A place far off the picture stays off it.
  EXPECT_FALSE(mask_from_pixels(p.data(), 4, 2, 20, false, -(1LL << 40), 0).contains(1, 0));
}

TEST(WindowEffects, ClientPointsAreMappedThroughTheDrawingOffsetAndScale) {
  const std::vector<std::uint8_t> p = pixels();
  const LayerMask m = mask_from_pixels(p.data(), 4, 2, 20, true, 10, 20);  // red at picture (11, 20)
  // A 100 x 50 picture drawn twice as large at offset (20, 10) in a wider client area.
  const PointerMapping scaled{20, 10, 200, 100, 100, 50};
  const PointerMapping one_to_one{0, 0, 100, 50, 100, 50};
  struct Case {
    int x, y;
    const PointerMapping& mapping;
    bool covered;
  };
  const Case cases[] = {
      {11, 20, one_to_one, true},
      {10, 20, one_to_one, false},   // black
      {20 + 22, 10 + 40, scaled, true},  // picture (11, 20)
      {20 + 23, 10 + 41, scaled, true},  // the same picture pixel, drawn 2 x 2
      {20 + 20, 10 + 40, scaled, false},  // picture (10, 20): black
      {11, 20, scaled, false},            // in the border left of the picture
      {-1, 20, one_to_one, false},
  };
  for (const Case& c : cases) EXPECT_EQ(mask_covers(m, c.x, c.y, c.mapping), c.covered) << c.x << "," << c.y;
  // Within the border round the picture, where the division rounds to 0.
  const LayerMask corner = mask_from_pixels(p.data() + 4, 1, 1, 4, false, 0, 0);  // one red pixel at (0, 0)
  EXPECT_TRUE(mask_covers(corner, 20, 10, scaled));
  EXPECT_FALSE(mask_covers(corner, 19, 10, scaled));
  EXPECT_FALSE(mask_covers(corner, 20, 9, scaled));
  EXPECT_FALSE(mask_covers(LayerMask{}, 0, 0, one_to_one));
}

}  // namespace
}  // namespace kivra::window
