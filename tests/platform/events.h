#pragma once
// Player events as a window system hands them on, for the tests that feed
// them to a loop of their own (menus, input boxes).
#include <string>

#include "platform/window.h"

namespace kivra::platform::testing {

inline Event plain(EventType type) {
  Event e;
  e.type = type;
  return e;
}
inline Event key(int vk) {
  Event e = plain(EventType::key_down);
  e.key = vk;
  return e;
}
inline Event mouse(EventType type, int x, int y, int button = 0) {
  Event e = plain(type);
  e.x = x;
  e.y = y;
  e.button = button;
  return e;
}
inline Event text_event(EventType type, const std::string& utf8) {
  Event e = plain(type);
  e.text = utf8;
  return e;
}

}  // namespace kivra::platform::testing
