#pragma once
// Menu items as the menu builder makes them, for the tests that lay out,
// paint and present menu sets of their own.
#include <cstdint>
#include <string>

#include "window/menu_build.h"

namespace kivra::window::testing {

inline BuiltMenuItem command(std::string caption, std::uint32_t id, bool enabled = true, bool checked = false) {
  BuiltMenuItem i;
  i.caption = std::move(caption);
  i.id = id;
  i.enabled = enabled;
  i.checked = checked;
  return i;
}
inline BuiltMenuItem separator() {
  BuiltMenuItem i;
  i.separator = true;
  i.enabled = false;
  return i;
}
inline BuiltMenuItem submenu(std::string caption, int menu) {
  BuiltMenuItem i = command(std::move(caption), 0);
  i.submenu = menu;
  return i;
}

}  // namespace kivra::window::testing
