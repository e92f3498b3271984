#pragma once
// Built menus: an immutable snapshot of a menu-tree group, so changing the
// tree later does not change a menu already built. Three sets: the window's
// menu bar, the script popup and the notification icon's popup. A popup
// set's root holds one hidden item ("MENUSET", id 1) whose submenu is the
// group; the menu bar's root is the group itself. A set holds at most
// kMenusPerSet - 1 menus (root included); building stops at the first
// submenu that would not fit.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/trees/node.h"

namespace kivra::window {

enum class MenuSetId : std::uint8_t { menu_bar = 0, popup = 1, notification = 2 };
inline constexpr std::size_t kMenuSetCount = 3;
inline constexpr std::size_t kMenusPerSet = 128;

struct BuiltMenuItem {
  std::string caption;       // code page 932; empty for a separator
  bool separator = false;    // always disabled
  bool enabled = true;
  bool checked = false;
  std::uint32_t id = 0;      // the low 32 bits of the item's value
  int submenu = -1;          // index into BuiltMenuSet::menus, -1 for a command item
};

struct BuiltMenu {
  std::vector<BuiltMenuItem> items;
};

struct BuiltMenuSet {
  std::vector<BuiltMenu> menus;  // menus[0] is the root; empty: nothing built
  bool empty() const { return menus.empty(); }
  // The menu a popup shows: the hidden item's submenu (or the root).
  int popup_menu() const;
};

// Replaces the set with one built from the group's children.
void build_menu_set(BuiltMenuSet& set, MenuSetId id, const trees::Node& group);

}  // namespace kivra::window
