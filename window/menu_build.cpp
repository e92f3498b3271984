#include "window/menu_build.h"

#include "window/menu_tree.h"

namespace kivra::window {
namespace {

// Fills menus[index] from the group; false once the set is full.
bool fill(BuiltMenuSet& set, std::size_t index, const trees::Node& group) {
  for (const trees::Node* child = group.first_child(); child; child = child->next()) {
    const auto* r = child->record_as<MenuRecord>();
    if (!r || r->shown == 0) continue;
    BuiltMenuItem item;
    item.caption = r->caption;
    item.separator = r->caption.empty();
    item.enabled = !item.separator && r->enabled != 0;
    item.checked = r->checked == 1;
    item.id = static_cast<std::uint32_t>(static_cast<std::uint64_t>(r->value));
    const bool submenu = child->is_group() && child->child_count() > 0;
    if (submenu) {
      if (set.menus.size() + 1 >= kMenusPerSet) return false;
      item.submenu = static_cast<int>(set.menus.size());
      set.menus.emplace_back();
      set.menus[index].items.push_back(item);
      if (!fill(set, static_cast<std::size_t>(item.submenu), *child)) return false;
    } else {
      set.menus[index].items.push_back(item);
    }
  }
  return true;
}

}  // namespace

int BuiltMenuSet::popup_menu() const {
  if (menus.empty()) return -1;
  if (!menus[0].items.empty() && menus[0].items[0].submenu >= 0) return menus[0].items[0].submenu;
  return 0;
}

void build_menu_set(BuiltMenuSet& set, MenuSetId id, const trees::Node& group) {
  set.menus.clear();
  set.menus.emplace_back();
  if (id == MenuSetId::menu_bar) {
    fill(set, 0, group);
    return;
  }
  BuiltMenuItem top;
  top.caption = "MENUSET";
  top.id = 1;
  top.submenu = 1;
  set.menus[0].items.push_back(top);
  set.menus.emplace_back();
  fill(set, 1, group);
}

}  // namespace kivra::window
