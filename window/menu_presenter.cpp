#include "window/menu_presenter.h"

namespace kivra::window {
namespace {

bool offers(const BuiltMenuSet& set, int menu, std::uint32_t id, int depth) {
  if (menu < 0 || static_cast<std::size_t>(menu) >= set.menus.size() || depth > static_cast<int>(kMenusPerSet))
    return false;
  for (const BuiltMenuItem& item : set.menus[static_cast<std::size_t>(menu)].items) {
    if (!item.enabled) continue;
    if (item.submenu >= 0) {
      if (offers(set, item.submenu, id, depth + 1)) return true;
    } else if (item.id == id) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::uint32_t choice_in(const BuiltMenuSet& set, int menu, std::uint32_t id) {
  return offers(set, menu, id, 0) ? id : 0;
}

std::uint32_t ScriptedMenuPresenter::track(const BuiltMenuSet& set, int menu, MenuPoint at) {
  shown.push_back(Shown{set, menu, at});
  if (choices_.empty()) return 0;
  const std::uint32_t id = choices_.front();
  choices_.pop_front();
  return choice_in(set, menu, id);
}

}  // namespace kivra::window
