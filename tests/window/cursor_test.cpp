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

}  // namespace
}  // namespace kivra::window
