#pragma once
// The slide-in menu bar of full screen, where the window has no bar of its
// own: it shows while the pointer is in the top rows (a bar's height) and
// a menu bar exists, and hides once the pointer leaves them or the menu is
// gone; outside full screen a shown strip hides. Hiding marks the whole
// picture for redraw.
namespace kivra::window {

enum class StripChange { none, show, hide };

StripChange slide_strip(bool full_screen, bool has_menu, bool shown, int pointer_y, int bar_height);

}  // namespace kivra::window
