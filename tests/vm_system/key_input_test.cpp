#include <gtest/gtest.h>

#include <string>

#include "system_harness.h"
#include "vm/core/messages.h"

namespace kivra::vm::testing {
namespace {

TEST(KeyInput, FrameCounterWritesFollowTheHeldRule) {
  struct Case {
    bool held;
    std::int64_t written, stored;
  };
  const Case cases[] = {{true, 5, 5}, {true, 0, 0}, {true, -1, 0}, {false, 5, 0}, {false, -1, -1}, {false, 0, 0}};
  for (const auto& c : cases) {
    SystemHarness h;
    h.assemble("key_frames[13] = " + std::to_string(c.written) + "\nquit\n");
    auto& key = h.sys->info().keys[13];
    key.held = c.held;
    key.frame_counter = c.held ? 40 : -40;
    ASSERT_TRUE(h.start());
    h.frames(1);
    EXPECT_EQ(key.frame_counter, c.stored) << c.held << " " << c.written;
    EXPECT_TRUE(h.reporter.requests.empty());
  }
}

TEST(KeyInput, ReadsThroughTheKeyMapAndJoystickIndexes) {
  SystemHarness h;
  h.assemble("quit\n");
  auto& map = h.program.mutable_commands().key_map;
  map = {};  // only the entries set here
  map[0] = 13;
  map[128] = 1;
  ASSERT_TRUE(h.start());
  auto& keys = h.sys->info().keys;
  keys[13] = {7, 3, true};
  keys[1] = {-2, 9, false};
  keys[384 + 36 * 2 + 3] = {4, 5, true};       // joystick 2, right
  keys[388 + 36 * 1 + 31] = {-6, 8, false};    // joystick 1, button 31
  keys[1023] = {11, 12, true};
  struct Case {
    std::uint32_t number, element;
    std::int64_t expected;
  };
  const Case cases[] = {
      {144, 13, 7},    {144, 0, 0},  {144, 1023, 11}, {144, 1024, 0},
      {147, 0, 7},     {275, 0, -2}, {281, 0, 3},     {408, 0, 0},
      {415, 0, 13},    {542, 0, 0},  {279, 2, 4},     {413, 2, 5},
      {546, 2, 459},   {280, 63, -6}, {414, 63, 8},   {547, 63, 455},
      // Past index 1023: joystick 18 and above read 0.
      {276, 18, 0},    {543, 17, 996}, {546, 17, 999}, {543, 18, 0},
      {547, 18 * 32, 0}, {280, 0xFFFFFFFF, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(h.get(c.number, c.element), c.expected) << c.number << "[" << c.element << "]";
}

TEST(KeyInput, WritesThroughTheKeyMapAndJoysticksStayInside) {
  // Declared by number and wider than the catalogue has them, so the
  // writes past index 1023 reach the system variables' own rule.
  SystemHarness h;
  h.assemble(R"(
.nosysvars
.var mapped_key_0 int num=147
.var mapped_press_128 int num=409
.var mapped_press_0 int num=281
.var wide_joy_up int[40] num=276
.var wide_joy_button_presses int[1000] num=414
.var mapped_index_0 int num=415
.var x int
mapped_key_0 = 0                 ; consume the press of mapped key 0
mapped_press_0 = -1              ; press counts take the value
mapped_press_128 = 6
wide_joy_up[18] = -5             ; past 1023: nothing
wide_joy_up[0] = -5
wide_joy_button_presses[33] = 2  ; joystick 1, button 1
mapped_index_0 = 1               ; the key map itself is read-only
x = 1
quit
)");
  auto& map = h.program.mutable_commands().key_map;
  map = {};  // only the entries set here
  map[0] = 13;
  map[128] = 20;
  auto& keys = h.sys->info().keys;
  keys[13] = {9, 1, true};
  ASSERT_TRUE(h.start());
  const auto before = keys;
  h.frames(1);
  EXPECT_EQ(keys[13].frame_counter, 0);
  EXPECT_EQ(keys[13].press_count, ~std::uint64_t{0});
  EXPECT_EQ(keys[20].press_count, 6u);
  EXPECT_EQ(keys[384].frame_counter, -5);
  EXPECT_EQ(keys[388 + 36 + 1].press_count, 2u);
  for (std::size_t k = 0; k < keys.size(); ++k) {
    if (k == 13 || k == 20 || k == 384 || k == 388 + 36 + 1) continue;
    EXPECT_EQ(keys[k].frame_counter, before[k].frame_counter) << k;
    EXPECT_EQ(keys[k].press_count, before[k].press_count) << k;
  }
  EXPECT_EQ(h.numbers(), std::vector<int>{msg::not_writable});
}

}  // namespace
}  // namespace kivra::vm::testing
