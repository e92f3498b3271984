#pragma once
// What the player does in an open menu, as a state machine over the menu
// geometry: a popup (with its submenus) or the menu bar with the menu of
// one of its items dropped down. Pointer moves highlight rows and open
// submenus; releasing a button over an enabled command row chooses it; a
// press outside every open menu ends with nothing. Keys (virtual-key
// codes): up and down move through the rows (skipping separators), right
// opens a submenu (on the bar: the next item), left closes one (on the bar:
// the previous item), Enter and Space choose or open, Escape closes one
// level and at the top ends with nothing, and a caption's "&" letter picks
// its row. Nothing here draws or reads a device.
#include <cstdint>
#include <optional>
#include <vector>

#include "window/menu_build.h"
#include "window/menu_layout.h"

namespace kivra::window {

namespace menu_keys {
inline constexpr int enter = 13, escape = 27, space = 32, left = 37, up = 38, right = 39, down = 40, alt = 18,
                     f10 = 121;
}

class MenuTracker {
public:
  struct Level {
    int menu = -1;  // index into the set's menus
    PopupLayout layout;
    int hot = -1;   // the highlighted row, -1 none
  };

  // The set must outlive the tracker; the window's client size bounds every menu.
  MenuTracker(const BuiltMenuSet& set, const MenuMetrics& metrics, MenuMeasure measure, int window_width,
              int window_height);

  // Tracks menus[menu] as a popup with its corner at (x, y).
  void open_popup(int menu, int x, int y);
  // Tracks the bar (menus[0]) from a press at (x, y): false when no bar
  // item is there (then nothing is tracked).
  bool open_bar(int x, int y);

  void move(int x, int y);
  void press(int x, int y);
  void release(int x, int y);
  void key(int virtual_key);

  bool finished() const { return finished_; }
  // The chosen id once finished; nothing when the player chose nothing.
  std::optional<std::uint32_t> choice() const { return choice_; }

  const std::vector<Level>& levels() const { return levels_; }
  bool bar_mode() const { return bar_mode_; }
  const MenuBarLayout& bar() const { return bar_; }
  int bar_hot() const { return bar_hot_; }

private:
  const BuiltMenuItem* item(int level, int row) const;
  const BuiltMenuItem* bar_item(int index) const;
  bool opens(const BuiltMenuItem* it) const;
  void open_child(int level, bool highlight_first);
  void drop_down(int bar_index, bool highlight_first);
  void activate(int level, int row);
  void step(int direction);
  void step_bar(int direction);
  bool pick_key(int virtual_key);
  int deepest_at(int x, int y) const;
  void finish(std::optional<std::uint32_t> choice);

  const BuiltMenuSet& set_;
  MenuMetrics metrics_;
  MenuMeasure measure_;
  int width_, height_;
  std::vector<Level> levels_;
  bool bar_mode_ = false;
  MenuBarLayout bar_;
  int bar_hot_ = -1;
  bool finished_ = false;
  std::optional<std::uint32_t> choice_;
};

}  // namespace kivra::window
