#include "window/menu_strip.h"

namespace kivra::window {

StripChange slide_strip(bool full_screen, bool has_menu, bool shown, int pointer_y, int bar_height) {
  if (shown) return !full_screen || !has_menu || pointer_y >= bar_height ? StripChange::hide : StripChange::none;
  return full_screen && has_menu && pointer_y >= 0 && pointer_y < bar_height ? StripChange::show : StripChange::none;
}

}  // namespace kivra::window
