#pragma once
// Where a drawn menu's parts lie, as pure geometry in the window's client
// coordinates: the menu bar along the top, a popup's frame and item rows,
// and hit tests. Captions are read as a menu shows them: "&x" underlines x
// and makes it the item's key, "&&" is a plain "&", and a tab puts what
// follows in a right-aligned column (a shortcut's name). Text is measured by
// a function, so the geometry is the same whatever draws the glyphs.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "window/menu_build.h"

namespace kivra::window {

struct MenuRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool contains(int px, int py) const { return px >= x && py >= y && px < x + width && py < y + height; }
  int right() const { return x + width; }
  int bottom() const { return y + height; }
  friend bool operator==(const MenuRect&, const MenuRect&) = default;
};

// The width of a code page 932 text as drawn.
using MenuMeasure = std::function<int(std::string_view cp932_text)>;

struct MenuMetrics {
  int text_height = 12;
  int bar_height = 20;
  int bar_padding = 8;        // left and right of a bar item's caption
  int item_height = 20;
  int separator_height = 8;
  int border = 2;             // the popup's frame
  int check_column = 20;      // left of the caption: the check mark
  int arrow_column = 18;      // right of the caption: the submenu arrow
  int shortcut_gap = 16;      // between the caption and its tab column
  int min_popup_width = 80;
};

// A caption as shown: the text without its markers, the byte offset of the
// underlined character (-1 none), the key it gives (an upper-case ASCII
// letter or digit, 0 none) and the right-aligned part after a tab.
struct MenuLabel {
  std::string text;
  int underline = -1;
  char key = 0;
  std::string shortcut;
};
MenuLabel menu_label(std::string_view cp932_caption);

struct MenuBarLayout {
  MenuRect bar;                 // the whole strip, as wide as the window
  std::vector<MenuRect> items;  // one per item of the bar's menu
};
MenuBarLayout layout_menu_bar(const BuiltMenu& menu, int window_width, const MenuMetrics& m,
                              const MenuMeasure& measure);

struct PopupLayout {
  MenuRect frame;
  std::vector<MenuRect> items;  // rows inside the frame
};
// A popup with its top-left corner at (x, y), moved to the point's other
// side where it would leave the window, and kept inside where it can.
PopupLayout layout_popup(const BuiltMenu& menu, int x, int y, int window_width, int window_height,
                         const MenuMetrics& m, const MenuMeasure& measure);
// The submenu of a row opens to the right of the parent frame, level with
// the row, or to the left where the right has no room.
PopupLayout layout_submenu(const BuiltMenu& menu, const PopupLayout& parent, int row, int window_width,
                           int window_height, const MenuMetrics& m, const MenuMeasure& measure);
// A bar item's menu opens below it, moved left or up to stay inside.
PopupLayout layout_drop_down(const BuiltMenu& menu, MenuRect bar_item, int window_width, int window_height,
                             const MenuMetrics& m, const MenuMeasure& measure);

// The index of the rect holding the point, -1 for none.
int hit(const std::vector<MenuRect>& rects, int x, int y);

}  // namespace kivra::window
