#pragma once
// The engine's input: every input (mouse buttons, wheel, movement, keyboard
// keys by Windows virtual-key code, joystick directions and buttons) has one
// number in the 1024-entry key index space, a raw byte per frame and a
// tracker that turns it into a frame counter and a press count, which the
// scripts read as system variables (kept in vm::system::SystemInfo).
//
// A frame's work has two halves, both on the frame step's thread: poll()
// takes what the platform reports (keyboard bytes, mouse buttons, the
// pointer mapped into the picture, joysticks), update() applies the rules
// (presses outside the window, wheel and movement from the window events,
// the input switches) and advances the trackers. The window events write
// their values (wheel delta, moved flag, last key and button, touch) in
// between, as they arrive.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "vm/system/system_info.h"

namespace kivra::window {

using vm::system::KeyState;
using vm::system::SystemInfo;
inline constexpr std::size_t key_count = vm::system::key_index_count;
inline constexpr std::size_t input_window_count = vm::system::window_count;

inline constexpr int index_any_key = 0, index_left = 1, index_right = 2, index_middle = 4,
                     index_wheel_forward = 5, index_wheel_backward = 6, index_moved = 7;
inline constexpr int first_joystick = 384, joystick_inputs = 36, max_joysticks = 16;

// The keyboard keys the engine tracks, in the order they are updated.
std::span<const std::uint16_t> tracked_keys();

// One tracker step: pressed this frame or not.
void track(KeyState& key, bool pressed);

// How window 0's picture sits in its client area: drawn at the offset,
// display_width x display_height, from a picture_width x picture_height frame.
struct PointerMapping {
  int offset_x = 0, offset_y = 0;
  int display_width = 0, display_height = 0;
  int picture_width = 0, picture_height = 0;
};
struct MappedPointer {
  int x = 0, y = 0;
  bool outside = true;
  friend bool operator==(const MappedPointer&, const MappedPointer&) = default;
};
// Client coordinates to picture coordinates; outside when the point lies
// outside the picture enlarged on each side by the offset in picture units.
MappedPointer map_pointer(int client_x, int client_y, const PointerMapping& m);
// Picture coordinates back to client coordinates (moving the pointer).
std::array<int, 2> unmap_pointer(int picture_x, int picture_y, const PointerMapping& m);

// A joystick's reading: axes as SDL gives them (-32768..32767), buttons as a mask.
struct JoystickReading {
  bool ok = false;
  int x = 0, y = 0;
  std::uint32_t buttons = 0;
};
// Direction presses (up, down, left, right) of a reading: an axis counts
// only beyond the dead zone (a fraction of the full travel), so a stick at
// rest or jittering never reads as pressed.
std::array<bool, 4> joystick_directions(const JoystickReading& r, double dead_zone);

struct InputSwitches {
  bool keyboard = true, joystick = false, mouse = true;
};

// What the platform reports for one frame.
struct FramePoll {
  bool window_active = false;               // some engine window is the active one
  std::array<std::uint8_t, 256> keyboard{};  // bit 7 while held, by virtual-key code
  bool left = false, right = false, middle = false, extra1 = false, extra2 = false;
  std::array<MappedPointer, input_window_count> pointers{};  // in picture coordinates
  int active_window = 0;                    // the first active one
  std::vector<JoystickReading> joysticks;   // at most 16 are read
};

class InputState {
public:
  // Window events, as they arrive.
  void on_wheel(int delta) { wheel_delta_ += delta; }
  void on_move() { moved_ = 0x80; }
  void on_touch() { touch_countdown_ = 2; }
  // A key or button went down (its key index): a press that is over again
  // before the next poll still reads as pressed in that poll's frame.
  void on_press(int index) {
    if (index > 0 && static_cast<std::size_t>(index) < key_count) latched_[static_cast<std::size_t>(index)] = 0x80;
  }

  void poll(const FramePoll& p, SystemInfo& info);
  void update(SystemInfo& info);

  InputSwitches& switches() { return switches_; }
  double& dead_zone() { return dead_zone_; }
  const std::array<std::uint8_t, key_count>& raw() const { return raw_; }

private:
  std::array<std::uint8_t, key_count> raw_{};
  std::array<std::uint8_t, 256> latched_{};
  InputSwitches switches_;
  double dead_zone_ = 0.25;
  int wheel_delta_ = 0;
  std::uint8_t moved_ = 0;
  int touch_countdown_ = 0;
  bool active_ = false;
  bool outside_ = true;
  std::size_t joysticks_ = 0;
};

}  // namespace kivra::window
