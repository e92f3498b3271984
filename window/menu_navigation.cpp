#include "window/menu_navigation.h"

#include <utility>

namespace kivra::window {
namespace {

int first_row(const BuiltMenu& menu) {
  for (std::size_t i = 0; i < menu.items.size(); ++i)
    if (!menu.items[i].separator) return static_cast<int>(i);
  return -1;
}

}  // namespace

MenuTracker::MenuTracker(const BuiltMenuSet& set, const MenuMetrics& metrics, MenuMeasure measure, int window_width,
                         int window_height)
    : set_(set), metrics_(metrics), measure_(std::move(measure)), width_(window_width), height_(window_height) {}

const BuiltMenuItem* MenuTracker::item(int level, int row) const {
  if (level < 0 || static_cast<std::size_t>(level) >= levels_.size()) return nullptr;
  const BuiltMenu& m = set_.menus[static_cast<std::size_t>(levels_[static_cast<std::size_t>(level)].menu)];
  return row >= 0 && static_cast<std::size_t>(row) < m.items.size() ? &m.items[static_cast<std::size_t>(row)] : nullptr;
}

const BuiltMenuItem* MenuTracker::bar_item(int index) const {
  if (set_.empty() || index < 0 || static_cast<std::size_t>(index) >= set_.menus[0].items.size()) return nullptr;
  return &set_.menus[0].items[static_cast<std::size_t>(index)];
}

// An enabled row whose submenu has something to show.
bool MenuTracker::opens(const BuiltMenuItem* it) const {
  return it && it->enabled && it->submenu >= 0 && static_cast<std::size_t>(it->submenu) < set_.menus.size() &&
         !set_.menus[static_cast<std::size_t>(it->submenu)].items.empty();
}

void MenuTracker::open_popup(int menu, int x, int y) {
  levels_.clear();
  bar_mode_ = false;
  if (menu < 0 || static_cast<std::size_t>(menu) >= set_.menus.size() ||
      set_.menus[static_cast<std::size_t>(menu)].items.empty()) {
    finish(std::nullopt);  // an empty popup shows nothing
    return;
  }
  const BuiltMenu& m = set_.menus[static_cast<std::size_t>(menu)];
  levels_.push_back({menu, layout_popup(m, x, y, width_, height_, metrics_, measure_), -1});
}

bool MenuTracker::open_bar(int x, int y) {
  if (set_.empty()) return false;
  bar_ = layout_menu_bar(set_.menus[0], width_, metrics_, measure_);
  const int i = hit(bar_.items, x, y);
  const BuiltMenuItem* it = bar_item(i);
  if (!it || it->separator) return false;
  bar_mode_ = true;
  levels_.clear();
  bar_hot_ = i;
  if (opens(it)) drop_down(i, false);
  return true;
}

void MenuTracker::drop_down(int bar_index, bool highlight_first) {
  levels_.clear();
  bar_hot_ = bar_index;
  const BuiltMenuItem* it = bar_item(bar_index);
  if (!opens(it)) return;
  const BuiltMenu& m = set_.menus[static_cast<std::size_t>(it->submenu)];
  levels_.push_back({it->submenu,
                     layout_drop_down(m, bar_.items[static_cast<std::size_t>(bar_index)], width_, height_, metrics_,
                                      measure_),
                     highlight_first ? first_row(m) : -1});
}

void MenuTracker::open_child(int level, bool highlight_first) {
  levels_.resize(static_cast<std::size_t>(level) + 1);
  const Level& parent = levels_[static_cast<std::size_t>(level)];
  const BuiltMenuItem* it = item(level, parent.hot);
  if (!opens(it)) return;
  const BuiltMenu& m = set_.menus[static_cast<std::size_t>(it->submenu)];
  Level child{it->submenu, layout_submenu(m, parent.layout, parent.hot, width_, height_, metrics_, measure_),
              highlight_first ? first_row(m) : -1};
  levels_.push_back(std::move(child));
}

void MenuTracker::finish(std::optional<std::uint32_t> choice) {
  finished_ = true;
  choice_ = choice;
}

int MenuTracker::deepest_at(int x, int y) const {
  for (int l = static_cast<int>(levels_.size()) - 1; l >= 0; --l)
    if (levels_[static_cast<std::size_t>(l)].layout.frame.contains(x, y)) return l;
  return -1;
}

void MenuTracker::move(int x, int y) {
  if (finished_) return;
  const int l = deepest_at(x, y);
  if (l < 0) {
    if (bar_mode_ && !levels_.empty()) {
      const int i = hit(bar_.items, x, y);
      const BuiltMenuItem* it = bar_item(i);
      if (it && !it->separator && i != bar_hot_) drop_down(i, false);
    } else if (bar_mode_) {
      const int i = hit(bar_.items, x, y);
      const BuiltMenuItem* it = bar_item(i);
      if (it && !it->separator) bar_hot_ = i;
    }
    // Off every menu the innermost one highlights nothing (an open submenu keeps its parent's row).
    if (!levels_.empty()) levels_.back().hot = -1;
    return;
  }
  Level& level = levels_[static_cast<std::size_t>(l)];
  int row = hit(level.layout.items, x, y);
  const BuiltMenuItem* it = item(l, row);
  if (!it || it->separator) row = -1;
  const bool child_open = static_cast<std::size_t>(l) + 1 < levels_.size();
  if (row == level.hot && child_open) {
    levels_.resize(static_cast<std::size_t>(l) + 2);
    levels_.back().hot = -1;
    return;
  }
  level.hot = row;
  levels_.resize(static_cast<std::size_t>(l) + 1);
  if (opens(item(l, row))) open_child(l, false);
}

void MenuTracker::press(int x, int y) {
  if (finished_) return;
  if (deepest_at(x, y) >= 0) {
    move(x, y);
    return;
  }
  if (bar_mode_) {
    const int i = hit(bar_.items, x, y);
    const BuiltMenuItem* it = bar_item(i);
    if (it && !it->separator) {
      // Pressing the open item again closes its menu, and with it the bar.
      if (i == bar_hot_ && !levels_.empty()) return finish(std::nullopt);
      drop_down(i, false);
      return;
    }
  }
  finish(std::nullopt);
}

void MenuTracker::release(int x, int y) {
  if (finished_) return;
  const int l = deepest_at(x, y);
  if (l >= 0) {
    const int row = hit(levels_[static_cast<std::size_t>(l)].layout.items, x, y);
    const BuiltMenuItem* it = item(l, row);
    if (it && it->enabled && it->submenu < 0) finish(it->id);
    return;
  }
  if (bar_mode_) {
    const int i = hit(bar_.items, x, y);
    const BuiltMenuItem* it = bar_item(i);
    if (it && i == bar_hot_ && it->enabled && it->submenu < 0) finish(it->id);
  }
}

void MenuTracker::activate(int l, int row) {
  const BuiltMenuItem* it = item(l, row);
  if (!it || it->separator) return;
  levels_[static_cast<std::size_t>(l)].hot = row;
  if (it->submenu >= 0) {
    open_child(l, true);
  } else if (it->enabled) {
    finish(it->id);
  }
}

void MenuTracker::step(int direction) {
  Level& level = levels_.back();
  const auto& items = set_.menus[static_cast<std::size_t>(level.menu)].items;
  const int n = static_cast<int>(items.size());
  int row = level.hot;
  for (int tries = 0; tries < n; ++tries) {
    row = row < 0 ? (direction > 0 ? 0 : n - 1) : (row + direction + n) % n;
    if (!items[static_cast<std::size_t>(row)].separator) {
      level.hot = row;
      return;
    }
  }
}

void MenuTracker::step_bar(int direction) {
  const int n = static_cast<int>(set_.menus[0].items.size());
  int i = bar_hot_;
  for (int tries = 0; tries < n; ++tries) {
    i = (i + direction + n) % n;
    if (!set_.menus[0].items[static_cast<std::size_t>(i)].separator) break;
  }
  const bool was_open = !levels_.empty();
  levels_.clear();
  bar_hot_ = i;
  if (was_open) drop_down(i, true);
}

bool MenuTracker::pick_key(int vk) {
  const bool on_bar = levels_.empty();
  const auto& items = on_bar ? set_.menus[0].items : set_.menus[static_cast<std::size_t>(levels_.back().menu)].items;
  std::vector<int> rows;
  for (std::size_t i = 0; i < items.size(); ++i)
    if (!items[i].separator && menu_label(items[i].caption).key == vk) rows.push_back(static_cast<int>(i));
  if (rows.empty()) return false;
  const int current = on_bar ? bar_hot_ : levels_.back().hot;
  if (rows.size() > 1) {
    // Several rows share the letter: it moves to the next of them.
    int next = rows.front();
    for (int r : rows)
      if (r > current) {
        next = r;
        break;
      }
    if (on_bar) bar_hot_ = next;
    else levels_.back().hot = next;
    return true;
  }
  if (on_bar) {
    const BuiltMenuItem* it = bar_item(rows.front());
    bar_hot_ = rows.front();
    if (opens(it)) drop_down(rows.front(), true);
    else if (it->enabled && it->submenu < 0) finish(it->id);
  } else {
    activate(static_cast<int>(levels_.size()) - 1, rows.front());
  }
  return true;
}

void MenuTracker::key(int vk) {
  if (finished_) return;
  namespace k = menu_keys;
  const int innermost = static_cast<int>(levels_.size()) - 1;
  if (vk == k::escape || vk == k::alt || vk == k::f10) {
    if (vk == k::escape && levels_.size() > 1) levels_.pop_back();
    else if (vk == k::escape && bar_mode_ && levels_.size() == 1) levels_.clear();
    else finish(std::nullopt);
    return;
  }
  if (levels_.empty()) {
    if (!bar_mode_) return;
    const BuiltMenuItem* it = bar_item(bar_hot_);
    if (vk == k::left || vk == k::right) step_bar(vk == k::right ? 1 : -1);
    else if (vk == k::down || vk == k::up || vk == k::enter || vk == k::space) {
      if (opens(it)) drop_down(bar_hot_, true);
      else if ((vk == k::enter || vk == k::space) && it && it->enabled && it->submenu < 0) finish(it->id);
    } else {
      pick_key(vk);
    }
    return;
  }
  Level& level = levels_.back();
  switch (vk) {
    case k::down: step(1); break;
    case k::up: step(-1); break;
    case k::right:
      if (opens(item(innermost, level.hot))) open_child(innermost, true);
      else if (bar_mode_) step_bar(1);
      break;
    case k::left:
      if (levels_.size() > 1) levels_.pop_back();
      else if (bar_mode_) step_bar(-1);
      break;
    case k::enter:
    case k::space: activate(innermost, level.hot); break;
    default: pick_key(vk); break;
  }
}

}  // namespace kivra::window
