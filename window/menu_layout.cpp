#include "window/menu_layout.h"

#include <algorithm>

#include "base/cp932.h"

namespace kivra::window {
namespace {

int text_width(const MenuMeasure& measure, std::string_view text) { return text.empty() ? 0 : measure(text); }

// The frame's size: the widest row decides the width.
struct PopupSize {
  int width = 0, height = 0;
};
PopupSize popup_size(const BuiltMenu& menu, const MenuMetrics& m, const MenuMeasure& measure) {
  int caption = 0, shortcut = 0, height = 0;
  for (const BuiltMenuItem& item : menu.items) {
    if (item.separator) {
      height += m.separator_height;
      continue;
    }
    height += m.item_height;
    const MenuLabel label = menu_label(item.caption);
    caption = std::max(caption, text_width(measure, label.text));
    shortcut = std::max(shortcut, text_width(measure, label.shortcut));
  }
  const int inner = m.check_column + caption + (shortcut > 0 ? m.shortcut_gap + shortcut : 0) + m.arrow_column;
  return {std::max(m.min_popup_width, inner + 2 * m.border), height + 2 * m.border};
}

PopupLayout rows_at(const BuiltMenu& menu, int x, int y, PopupSize size, const MenuMetrics& m) {
  PopupLayout l;
  l.frame = {x, y, size.width, size.height};
  int row_y = y + m.border;
  for (const BuiltMenuItem& item : menu.items) {
    const int h = item.separator ? m.separator_height : m.item_height;
    l.items.push_back({x + m.border, row_y, size.width - 2 * m.border, h});
    row_y += h;
  }
  return l;
}

// Where a span of `size` starting at `want` stays inside [0, limit): the
// alternative start when `want` overflows, and the far edge when neither fits.
int place(int want, int alternative, int size, int limit) {
  if (want + size <= limit) return std::max(0, want);
  if (alternative >= 0 && alternative + size <= limit) return alternative;
  return std::max(0, limit - size);
}

}  // namespace

MenuLabel menu_label(std::string_view caption) {
  MenuLabel label;
  std::string* out = &label.text;
  for (std::size_t i = 0; i < caption.size();) {
    const char c = caption[i];
    if (c == '\t' && out == &label.text) {
      out = &label.shortcut;
      ++i;
      continue;
    }
    const std::size_t n = cp932::char_bytes(caption, i);
    if (n == 1 && c == '&' && i + 1 < caption.size()) {
      const char next = caption[i + 1];
      if (next == '&') {
        out->push_back('&');
        i += 2;
        continue;
      }
      if (out == &label.text && label.underline < 0 && !cp932::is_lead_byte(static_cast<std::uint8_t>(next)) &&
          next != '\t') {
        label.underline = static_cast<int>(label.text.size());
        if ((next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z') || (next >= '0' && next <= '9'))
          label.key = static_cast<char>(next >= 'a' && next <= 'z' ? next - 'a' + 'A' : next);
      }
      ++i;  // the marker itself is not shown
      continue;
    }
    out->append(caption.substr(i, n));
    i += n;
  }
  return label;
}

MenuBarLayout layout_menu_bar(const BuiltMenu& menu, int window_width, const MenuMetrics& m,
                              const MenuMeasure& measure) {
  MenuBarLayout l;
  l.bar = {0, 0, std::max(0, window_width), m.bar_height};
  int x = 0;
  for (const BuiltMenuItem& item : menu.items) {
    // A separator in a bar takes a padding's width and is never hit as an item.
    const int w = item.separator ? m.bar_padding : text_width(measure, menu_label(item.caption).text) + 2 * m.bar_padding;
    l.items.push_back({x, 0, w, m.bar_height});
    x += w;
  }
  return l;
}

PopupLayout layout_popup(const BuiltMenu& menu, int x, int y, int window_width, int window_height,
                         const MenuMetrics& m, const MenuMeasure& measure) {
  const PopupSize size = popup_size(menu, m, measure);
  return rows_at(menu, place(x, x - size.width, size.width, window_width),
                 place(y, y - size.height, size.height, window_height), size, m);
}

PopupLayout layout_submenu(const BuiltMenu& menu, const PopupLayout& parent, int row, int window_width,
                           int window_height, const MenuMetrics& m, const MenuMeasure& measure) {
  const PopupSize size = popup_size(menu, m, measure);
  const MenuRect r = row >= 0 && static_cast<std::size_t>(row) < parent.items.size()
                         ? parent.items[static_cast<std::size_t>(row)]
                         : parent.frame;
  const int x = place(parent.frame.right() - m.border, parent.frame.x - size.width + m.border, size.width, window_width);
  return rows_at(menu, x, place(r.y - m.border, -1, size.height, window_height), size, m);
}

PopupLayout layout_drop_down(const BuiltMenu& menu, MenuRect bar_item, int window_width, int window_height,
                             const MenuMetrics& m, const MenuMeasure& measure) {
  const PopupSize size = popup_size(menu, m, measure);
  return rows_at(menu, place(bar_item.x, -1, size.width, window_width),
                 place(bar_item.bottom(), -1, size.height, window_height), size, m);
}

int hit(const std::vector<MenuRect>& rects, int x, int y) {
  for (std::size_t i = 0; i < rects.size(); ++i)
    if (rects[i].contains(x, y)) return static_cast<int>(i);
  return -1;
}

}  // namespace kivra::window
