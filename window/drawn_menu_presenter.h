#pragma once
// The engine-drawn menus of a real window (its window system offers none):
// tracking a popup or the menu bar is modal — a small loop of its own takes
// the platform's event turns, draws the picture the window showed with the
// open menus over it, and shows it, until the player chooses or leaves.
// Afterwards the window shows its picture again. The menu bar is kept as
// built and drawn into a strip of bar_height rows along the top of the
// window (the inset the game picture is drawn below). Requests to quit or
// close that arrive while a menu is open end it and are handed on.
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/window.h"
#include "window/menu_paint.h"
#include "window/menu_presenter.h"

namespace kivra::window {

struct DrawnMenuHost {
  std::function<platform::Window*()> window;            // the main window, or null
  std::function<MenuGlyphs*()> glyphs;                  // null: menus show no text
  std::function<std::vector<platform::Event>()> poll;   // one event turn of the platform
  std::function<void(const platform::Event&)> pass_on;  // quit and close requests seen meanwhile
  std::function<void()> idle;                           // a short wait when nothing happened
};

class DrawnMenuPresenter final : public MenuPresenter {
public:
  explicit DrawnMenuPresenter(DrawnMenuHost host, MenuMetrics metrics = {}) : host_(std::move(host)), metrics_(metrics) {}

  std::uint32_t track(const BuiltMenuSet& set, int menu, MenuPoint at) override;
  void set_menu_bar(const BuiltMenuSet& set) override;

  // The rows the menu bar takes at the top of the window (0 without one).
  int inset() const { return bar_.empty() || bar_.menus[0].items.empty() ? 0 : metrics_.bar_height; }
  // Draws the bar into the window's surface (its top inset rows).
  void draw_bar(platform::Surface surface);
  // Tracks the bar from a press at client (x, y): the chosen id, nothing
  // when nothing was chosen or no bar item is there.
  std::optional<std::uint32_t> track_bar(int x, int y);

  const MenuMetrics& metrics() const { return metrics_; }

private:
  std::optional<std::uint32_t> run(const BuiltMenuSet& set, MenuTracker& tracker, platform::Window& window);
  MenuMeasure measure();

  DrawnMenuHost host_;
  MenuMetrics metrics_;
  BuiltMenuSet bar_;
};

}  // namespace kivra::window
