// The key trackers over frame sequences, the pointer mapping and the
// joystick dead zone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "window/input_state.h"

namespace kivra::window {
namespace {

// What one frame brings: the polled state and the window events before it.
struct Frame {
  bool key = false;       // virtual key 65 held
  bool left = false;      // left button held
  bool outside = false;   // pointer outside the window
  int wheel = 0;          // wheel delta of the events
  bool touch = false;
  bool moved = false;
  bool active = true;
  bool tap = false;       // virtual key 65 went down and up again before the poll
};

struct InputRun {
  InputState input;
  SystemInfo info;
  void frame(const Frame& f) {
    if (f.wheel) input.on_wheel(f.wheel);
    if (f.touch) input.on_touch();
    if (f.moved) input.on_move();
    if (f.tap) input.on_press(65);
    FramePoll p;
    p.window_active = f.active;
    p.keyboard[65] = f.key ? 0x80 : 0;
    p.left = f.left;
    p.pointers[0] = {10, 20, f.outside};
    input.poll(p, info);
    input.update(info);
  }
};

TEST(InputState, FrameSequences) {
  struct Case {
    const char* what;
    std::vector<Frame> frames;
    int index;
    std::vector<std::int64_t> counters;  // after each frame
    std::uint64_t presses;
  };
  const Frame none{}, key{.key = true}, left{.left = true}, left_out{.left = true, .outside = true};
  const Case cases[] = {
      {"a key held three frames", {key, key, key, none, none}, 65, {1, 2, 3, -1, -2}, 1},
      {"never pressed counts down from the first frame", {none, none, none}, 65, {-1, -2, -3}, 0},
      {"any key follows the keyboard", {key, key, none}, 0, {1, 2, -1}, 1},
      {"any key never counts the mouse", {left, left}, 0, {-1, -2}, 0},
      {"a press outside the window is none", {left_out, left_out, none}, 1, {-1, -2, -3}, 0},
      {"a press inside keeps counting outside", {left, left_out, left_out, none}, 1, {1, 2, 3, -1}, 1},
      {"one wheel notch forward", {Frame{.wheel = 120}, none}, 5, {1, -1}, 1},
      {"one wheel notch backward", {Frame{.wheel = -120}, none}, 6, {1, -1}, 1},
      {"the wheel outside is none", {Frame{.outside = true, .wheel = 120}}, 5, {-1}, 0},
      {"a touch presses left on the second frame", {Frame{.touch = true}, none, none}, 1, {-1, 1, -1}, 1},
      {"movement", {Frame{.moved = true}, none}, 7, {1, -1}, 1},
      {"an inactive window releases everything", {key, Frame{.key = true, .active = false}}, 65, {1, -1}, 1},
      {"a tap between two polls is one frame's press", {Frame{.tap = true}, none}, 65, {1, -1}, 1},
      {"a tap while held changes nothing", {key, Frame{.key = true, .tap = true}}, 65, {1, 2}, 1},
      {"a tap of an inactive window is none", {Frame{.active = false, .tap = true}, none}, 65, {-1, -2}, 0},
  };
  for (const Case& c : cases) {
    InputRun run;
    std::vector<std::int64_t> seen;
    for (const Frame& f : c.frames) {
      run.frame(f);
      seen.push_back(run.info.keys[static_cast<std::size_t>(c.index)].frame_counter);
    }
    EXPECT_EQ(seen, c.counters) << c.what;
    EXPECT_EQ(run.info.keys[static_cast<std::size_t>(c.index)].press_count, c.presses) << c.what;
  }
}

TEST(InputState, SwitchesStopTheirInputsAndThePointerReachesTheScripts) {
  InputRun run;
  run.input.switches().keyboard = false;
  run.frame({.key = true, .left = true});
  EXPECT_EQ(run.info.keys[65].frame_counter, 0);  // not updated at all
  EXPECT_EQ(run.info.keys[1].frame_counter, 1);
  EXPECT_EQ(run.info.mouse_x[0], 10);
  EXPECT_EQ(run.info.mouse_y[0], 20);
  run.input.switches().mouse = false;
  run.frame({.left = false});
  EXPECT_EQ(run.info.keys[1].frame_counter, 1);
}

TEST(InputState, TracksTheListedKeysOnly) {
  EXPECT_EQ(tracked_keys().size(), 117u);
  InputRun run;
  FramePoll p;
  p.window_active = true;
  p.keyboard[20] = 0x80;   // caps lock: not tracked
  p.keyboard[226] = 0x80;  // the key beside left shift: tracked
  run.input.poll(p, run.info);
  run.input.update(run.info);
  EXPECT_EQ(run.info.keys[20].frame_counter, 0);
  EXPECT_EQ(run.info.keys[226].frame_counter, 1);
  EXPECT_EQ(run.info.keys[0].frame_counter, 1);
}

TEST(PointerMapping, ClientToPictureAndBack) {
  // 800x600 shown 1440x1080 at offset 240 in a 1920x1080 client.
  const PointerMapping scaled{240, 0, 1440, 1080, 800, 600};
  const PointerMapping plain{0, 0, 640, 480, 640, 480};
  struct Case {
    PointerMapping m;
    int cx, cy;
    MappedPointer expected;
  };
  const Case cases[] = {
      {plain, 10, 20, {10, 20, false}},
      {plain, 639, 479, {639, 479, false}},
      {plain, 640, 0, {640, 0, true}},
      {plain, -1, 5, {-1, 5, true}},
      {scaled, 240, 0, {0, 0, false}},
      {scaled, 1679, 1079, {799, 599, false}},
      // In the side bars: outside the picture but inside the client area.
      {scaled, 100, 10, {-77, 5, false}},
      {scaled, 1919, 10, {932, 5, false}},
      {scaled, 1920, 10, {933, 5, true}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(map_pointer(c.cx, c.cy, c.m), c.expected) << c.cx << "," << c.cy;
  }
  EXPECT_EQ(unmap_pointer(400, 300, scaled), (std::array<int, 2>{960, 540}));
  EXPECT_EQ(unmap_pointer(5, 6, plain), (std::array<int, 2>{5, 6}));
}

TEST(Joystick, AxesAtRestOrJitteringNeverPress) {
  struct Case {
    JoystickReading r;
    std::array<bool, 4> expected;  // up, down, left, right
  };
  const Case cases[] = {
      {{true, 0, 0, 0}, {false, false, false, false}},
      {{true, -1, -1, 0}, {false, false, false, false}},          // SDL's centre is -1 or 0
      {{true, 4000, -4000, 0}, {false, false, false, false}},     // jitter inside the dead zone
      {{true, 32767, 0, 0}, {false, false, false, true}},
      {{true, -32768, 32767, 0}, {false, true, true, false}},
      {{true, 0, -20000, 0}, {true, false, false, false}},
      {{false, 32767, 32767, 0}, {false, false, false, false}},   // a failed read
  };
  for (const Case& c : cases) EXPECT_EQ(joystick_directions(c.r, 0.25), c.expected) << c.r.x << "," << c.r.y;
}

TEST(Joystick, ButtonsAndDirectionsReachTheirIndexes) {
  InputState input;
  SystemInfo info;
  input.switches().joystick = true;
  FramePoll p;
  p.window_active = true;
  p.joysticks = {{true, 0, 0, 0}, {true, 32767, 0, 1u << 31}};
  input.poll(p, info);
  input.update(info);
  EXPECT_EQ(info.keys[384 + 36 + 3].frame_counter, 1);       // joystick 1 right
  EXPECT_EQ(info.keys[384 + 36 + 4 + 31].frame_counter, 1);  // joystick 1 button 31
  EXPECT_EQ(info.keys[384 + 3].frame_counter, -1);
}

}  // namespace
}  // namespace kivra::window
