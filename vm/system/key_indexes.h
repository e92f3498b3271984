#pragma once
// Where the key-input system variables point in the key index space: up to
// 16 joysticks of 36 inputs from index 384 (4 directions, then 32 buttons).
// Indexes computed for larger joystick numbers fall outside the space and
// are refused, so they read 0 and take no writes.
#include <cstdint>
#include <optional>

#include "vm/system/system_info.h"

namespace kivra::vm::system {

inline constexpr std::uint64_t first_joystick_index = 384;
inline constexpr std::uint64_t joystick_stride = 36;
inline constexpr std::uint64_t joystick_button_offset = 4;
inline constexpr std::uint64_t joystick_buttons = 32;

inline std::optional<std::uint32_t> checked_key_index(std::uint64_t index) {
  if (index >= key_index_count) return std::nullopt;
  return static_cast<std::uint32_t>(index);
}
// Direction 0-3 (up, down, left, right) of joystick j.
inline std::optional<std::uint32_t> joystick_direction_index(std::uint64_t joystick, std::uint32_t direction) {
  return checked_key_index(first_joystick_index + joystick_stride * joystick + direction);
}
// e = joystick x 32 + button.
inline std::optional<std::uint32_t> joystick_button_index(std::uint64_t e) {
  return checked_key_index(first_joystick_index + joystick_button_offset +
                           joystick_stride * (e / joystick_buttons) + e % joystick_buttons);
}

}  // namespace kivra::vm::system
