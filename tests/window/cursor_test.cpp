// The cursor's visibility over frames: automatic hiding on the clock,
// shown again by what the settings choose, requests carried out once.
#include <gtest/gtest.h>

#include <vector>

#include "window/cursor.h"

namespace kivra::window {
namespace {

TEST(Cursor, AutomaticHidingAfterTheDelayAndShownAgainOnMovement) {
  CursorState c;
  c.set_mode(CursorMode::automatic);
  struct Step {
    std::uint32_t ms;
    bool moved;
    std::optional<bool> change;
    bool shown;
  };
  const Step steps[] = {
      {1000, false, std::nullopt, true},  // the timer starts
      {3499, false, std::nullopt, true},
      {3500, false, false, false},        // 2500 ms without movement
      {3600, false, std::nullopt, false},
      {3700, true, true, true},           // moved: shown; the timer starts again next frame
      {3717, false, std::nullopt, true},
      {6216, false, std::nullopt, true},
      {6217, false, false, false},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(c.update({s.ms, false, s.moved, false, false}), s.change) << s.ms;
    EXPECT_EQ(c.shown(), s.shown) << s.ms;
  }
}

TEST(Cursor, WhatShowsItAgainFollowsTheSettings) {
  struct Case {
    bool on_move, on_left, on_wheel;
    CursorInputs in;
    bool shown_again;
  };
  const Case cases[] = {
      {false, false, false, {9000, false, true, true, true}, false},
      {false, true, false, {9000, false, true, true, false}, true},
      {false, false, true, {9000, false, false, false, true}, true},
      {false, false, false, {9000, true, false, false, false}, true},  // outside the window
  };
  for (const Case& k : cases) {
    CursorState c;
    c.show_on_move = k.on_move;
    c.show_on_left = k.on_left;
    c.show_on_wheel = k.on_wheel;
    c.set_mode(CursorMode::automatic);
    c.update({0, false, false, false, false});
    c.update({2500, false, false, false, false});
    ASSERT_FALSE(c.shown());
    c.update(k.in);
    EXPECT_EQ(c.shown(), k.shown_again) << k.on_move << k.on_left << k.on_wheel;
  }
}

TEST(Cursor, ModesAndRequestsAreCarriedOutOnceAFrame) {
  CursorState c;
  EXPECT_EQ(c.update({}), std::nullopt);  // shown already: nothing to do
  c.set_mode(CursorMode::hidden);
  EXPECT_EQ(c.shown(), true);             // not before the frame's update
  EXPECT_EQ(c.update({}), false);
  EXPECT_EQ(c.update({}), std::nullopt);
  c.request(true);
  c.request(false);                       // the last request wins
  EXPECT_EQ(c.update({}), std::nullopt);
  c.set_mode(CursorMode::shown);
  EXPECT_EQ(c.update({}), true);
  EXPECT_EQ(cursor_shape_from_number(11), CursorShape::hand);
  EXPECT_EQ(cursor_shape_from_number(99), CursorShape::arrow);
  EXPECT_EQ(cursor_shape_from_number(0), CursorShape::arrow);
}

TEST(Cursor, AHotSpotIsClampedIntoTheLayersPicture) {
  struct Case {
    std::int64_t x, y;
    int hot_x, hot_y;
  };
  const Case cases[] = {
      {0, 0, 0, 0},    {2, 1, 2, 1},  {3, 2, 2, 1},         // the far corner is the last pixel
      {500, 40, 2, 1}, {-1, -1, 2, 1},                     // -1 is 0xFFFF in 16 bits
      {0x10001, 0x20000, 1, 0},                            // only the low 16 bits count
  };
  const std::uint8_t pixels[2 * 16] = {};
  for (const Case& k : cases) {
    const platform::CursorImage c = cursor_image_from_pixels(pixels, 3, 2, 16, true, k.x, k.y);
    EXPECT_EQ(c.hot_x, k.hot_x) << k.x;
    EXPECT_EQ(c.hot_y, k.hot_y) << k.y;
  }
}

TEST(Cursor, TheLayersPixelsAreCopiedAndAPictureWithoutAlphaIsOpaque) {
  // Rows 12 bytes apart for 2 pixels: the padding must not be copied.
  const std::uint8_t rows[] = {1, 2, 3, 0x80, 4, 5, 6, 0,    9, 9, 9, 9,
                               7, 8, 9, 0,    10, 11, 12, 0, 9, 9, 9, 9};
  const platform::CursorImage with = cursor_image_from_pixels(rows, 2, 2, 12, true, 0, 0);
  EXPECT_EQ(with.width, 2);
  EXPECT_EQ(with.height, 2);
  EXPECT_EQ(with.bgra, (std::vector<std::uint8_t>{1, 2, 3, 0x80, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 0}));
  const std::vector<std::uint8_t> opaque{1, 2, 3, 0xFF, 4, 5, 6, 0xFF, 7, 8, 9, 0xFF, 10, 11, 12, 0xFF};
  EXPECT_EQ(cursor_image_from_pixels(rows, 2, 2, 12, false, 0, 0).bgra, opaque);  // a layer without alpha
  const std::uint8_t clear[] = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 0};
  EXPECT_EQ(cursor_image_from_pixels(clear, 2, 2, 8, true, 0, 0).bgra, opaque);  // alpha all 0: no alpha at all
  EXPECT_TRUE(cursor_image_from_pixels(nullptr, 2, 2, 8, true, 0, 0).bgra.empty());
}

TEST(Cursor, AFailedLayerCursorIsToldOncePerLayer) {
  CursorState c;
  EXPECT_TRUE(c.first_failure("a"));
  EXPECT_FALSE(c.first_failure("a"));
  EXPECT_TRUE(c.first_failure("b"));
}

}  // namespace
}  // namespace kivra::window
