#pragma once
// The seam between the menu model and whatever shows menus. A presenter
// shows a built popup at a point of the window's client area (the pointer's
// position when the popup was asked for) and answers the chosen item's id,
// 0 when nothing was chosen; it also receives the menu bar whenever that is
// rebuilt. A real window uses the engine-drawn presenter
// (window/drawn_menu_presenter.h: the menu bar as a top inset, popups over
// the game picture), a headless run ScriptedMenuPresenter.
#include <cstdint>
#include <deque>
#include <vector>

#include "window/menu_build.h"

namespace kivra::window {

struct MenuPoint {
  int x = 0, y = 0;
};

class MenuPresenter {
public:
  virtual ~MenuPresenter() = default;
  virtual std::uint32_t track(const BuiltMenuSet& set, int menu, MenuPoint at) = 0;
  virtual void set_menu_bar(const BuiltMenuSet& set) = 0;
};

class NullMenuPresenter final : public MenuPresenter {
public:
  std::uint32_t track(const BuiltMenuSet&, int, MenuPoint) override { return 0; }
  void set_menu_bar(const BuiltMenuSet&) override {}
};

// The id an item of menus[menu] or of its submenus answers when chosen: the
// item's id when it is an enabled command item there, else 0 (nothing).
std::uint32_t choice_in(const BuiltMenuSet& set, int menu, std::uint32_t id);

// Answers each popup with the next scripted id (0 when none is left),
// checked against the popup as choice_in says; keeps what it showed.
class ScriptedMenuPresenter final : public MenuPresenter {
public:
  struct Shown {
    BuiltMenuSet set;
    int menu = -1;
    MenuPoint at;
  };
  std::uint32_t track(const BuiltMenuSet& set, int menu, MenuPoint at) override;
  void set_menu_bar(const BuiltMenuSet& set) override { menu_bar = set; }

  void script_choice(std::uint32_t id) { choices_.push_back(id); }
  std::vector<Shown> shown;
  BuiltMenuSet menu_bar;

private:
  std::deque<std::uint32_t> choices_;
};

}  // namespace kivra::window
