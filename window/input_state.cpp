#include "window/input_state.h"

#include <algorithm>
#include <cmath>

namespace kivra::window {
namespace {

constexpr std::array<std::uint16_t, 117> make_tracked_keys() {
  std::array<std::uint16_t, 117> keys{};
  std::size_t n = 0;
  auto range = [&](int first, int last) {
    for (int k = first; k <= last; ++k) keys[n++] = static_cast<std::uint16_t>(k);
  };
  range(8, 9);
  range(13, 13);
  range(16, 19);
  range(27, 27);
  range(32, 40);
  range(44, 57);
  range(65, 90);
  range(96, 135);
  range(144, 145);
  range(160, 165);
  range(186, 192);
  range(219, 222);
  range(226, 226);
  return keys;
}
constexpr auto kTrackedKeys = make_tracked_keys();
static_assert(kTrackedKeys.back() == 226, "117 keys, the last one 226");

bool pressed(std::uint8_t raw) { return (raw & 0x80) != 0; }

// Picture units of a client distance (no scaling while nothing is displayed).
int to_picture(int client, int picture, int display) {
  if (display <= 0) return client;
  return static_cast<int>(static_cast<std::int64_t>(client) * picture / display);
}

}  // namespace

std::span<const std::uint16_t> tracked_keys() { return kTrackedKeys; }

void track(KeyState& key, bool down) {
  if (!key.held) {
    if (!down) {
      --key.frame_counter;
    } else {
      key.frame_counter = 1;
      key.held = true;
      ++key.press_count;
    }
  } else if (!down) {
    key.frame_counter = -1;
    key.held = false;
  } else {
    ++key.frame_counter;
  }
}

MappedPointer map_pointer(int cx, int cy, const PointerMapping& m) {
  MappedPointer p;
  p.x = to_picture(cx - m.offset_x, m.picture_width, m.display_width);
  p.y = to_picture(cy - m.offset_y, m.picture_height, m.display_height);
  const int margin_x = to_picture(m.offset_x, m.picture_width, m.display_width);
  const int margin_y = to_picture(m.offset_y, m.picture_height, m.display_height);
  // Integer division rounds towards zero; a point left of the client area
  // must still read as outside.
  const bool left = cx < 0, above = cy < 0;
  p.outside = left || above || p.x < -margin_x || p.y < -margin_y || p.x >= m.picture_width + margin_x ||
              p.y >= m.picture_height + margin_y;
  return p;
}

std::array<int, 2> unmap_pointer(int px, int py, const PointerMapping& m) {
  auto back = [](int v, int picture, int display, int offset) {
    if (picture <= 0 || display <= 0) return v + offset;
    return static_cast<int>(static_cast<std::int64_t>(v) * display / picture) + offset;
  };
  return {back(px, m.picture_width, m.display_width, m.offset_x),
          back(py, m.picture_height, m.display_height, m.offset_y)};
}

std::array<bool, 4> joystick_directions(const JoystickReading& r, double dead_zone) {
  if (!r.ok) return {};
  const double limit = std::clamp(dead_zone, 0.0, 0.99) * 32767.0;
  return {r.y < -limit, r.y > limit, r.x < -limit, r.x > limit};
}

void InputState::poll(const FramePoll& p, SystemInfo& info) {
  active_ = p.window_active;
  if (!active_) {
    // No engine window has the focus: everything reads as released.
    raw_.fill(0);
    latched_.fill(0);
    outside_ = true;
    return;
  }
  for (std::size_t k = 0; k < 256; ++k) raw_[k] = p.keyboard[k] & 0x80;
  // The mouse buttons share the keyboard's numbering (virtual keys 1, 2, 4, 5, 6).
  raw_[index_left] = p.left ? 0x80 : 0;
  raw_[index_right] = p.right ? 0x80 : 0;
  raw_[index_middle] = p.middle ? 0x80 : 0;
  raw_[index_wheel_forward] = p.extra1 ? 0x80 : 0;
  raw_[index_wheel_backward] = p.extra2 ? 0x80 : 0;
  raw_[index_moved] = 0;
  for (std::size_t k = 0; k < 256; ++k) raw_[k] |= latched_[k];
  latched_.fill(0);
  if (touch_countdown_ > 0) {
    if (touch_countdown_ == 1) raw_[index_left] = 0x80;
    --touch_countdown_;
  }
  for (std::size_t w = 0; w < input_window_count; ++w) {
    info.mouse_x[w] = p.pointers[w].x;
    info.mouse_y[w] = p.pointers[w].y;
  }
  const std::size_t active = p.active_window >= 0 && static_cast<std::size_t>(p.active_window) < input_window_count
                                 ? static_cast<std::size_t>(p.active_window)
                                 : 0;
  outside_ = p.pointers[active].outside;
  joysticks_ = std::min<std::size_t>(p.joysticks.size(), max_joysticks);
  for (std::size_t j = 0; j < joysticks_; ++j) {
    const JoystickReading& r = p.joysticks[j];
    const std::size_t base = first_joystick + joystick_inputs * j;
    const auto dirs = joystick_directions(r, dead_zone_);
    for (std::size_t d = 0; d < 4; ++d) raw_[base + d] = dirs[d] ? 0x80 : 0;
    for (std::size_t b = 0; b < 32; ++b) raw_[base + 4 + b] = r.ok && ((r.buttons >> b) & 1u) ? 0x80 : 0;
  }
}

void InputState::update(SystemInfo& info) {
  auto& keys = info.keys;
  if (switches_.mouse) {
    if (active_ && outside_) {
      // A press that began inside keeps counting; one outside is none of ours.
      for (int i : {1, 2, 4, 5, 6, 7})
        if (keys[static_cast<std::size_t>(i)].frame_counter <= 0) raw_[static_cast<std::size_t>(i)] = 0;
    } else if (active_) {
      if (wheel_delta_ > 0) raw_[index_wheel_forward] = 0x80;
      if (wheel_delta_ < 0) raw_[index_wheel_backward] = 0x80;
      raw_[index_moved] = moved_;
    }
    for (std::size_t i = 1; i <= 7; ++i) track(keys[i], pressed(raw_[i]));
  }
  moved_ = 0;
  wheel_delta_ = 0;
  if (switches_.keyboard) {
    bool any = false;
    for (std::uint16_t k : kTrackedKeys) {
      const bool down = pressed(raw_[k]);
      any = any || down;
      track(keys[k], down);
    }
    track(keys[index_any_key], any);
  }
  if (switches_.joystick) {
    for (std::size_t j = 0; j < joysticks_; ++j)
      for (std::size_t i = 0; i < joystick_inputs; ++i) {
        const std::size_t k = first_joystick + joystick_inputs * j + i;
        track(keys[k], pressed(raw_[k]));
      }
  }
}

}  // namespace kivra::window
