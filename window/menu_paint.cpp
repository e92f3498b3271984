#include "window/menu_paint.h"

#include <algorithm>

#include "base/cp932.h"

namespace kivra::window {
namespace {

void put(graphics::PixelBuffer& p, int x, int y, std::uint32_t rgb) {
  if (x < 0 || y < 0 || x >= p.width() || y >= p.height()) return;
  std::uint8_t* px = p.pixel(x, y);
  px[0] = static_cast<std::uint8_t>(rgb);
  px[1] = static_cast<std::uint8_t>(rgb >> 8);
  px[2] = static_cast<std::uint8_t>(rgb >> 16);
  px[3] = 255;
}

// Draws the text from (x, y), underlining the character that starts at
// byte `underline`; returns the x after it.
int draw_text(graphics::PixelBuffer& p, MenuGlyphs& glyphs, std::string_view text, int x, int y, std::uint32_t rgb,
              int underline, int underline_y) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = cp932::char_bytes(text, i);
    const std::string_view ch = text.substr(i, n);
    const int w = glyphs.advance(ch);
    glyphs.draw(p, ch, x, y, rgb);
    if (static_cast<int>(i) == underline) fill_menu_rect(p, {x, underline_y, std::max(1, w), 1}, rgb);
    x += w;
    i += n;
  }
  return x;
}

// A check mark in a 7 x 7 box whose top-left is (x, y).
void check_mark(graphics::PixelBuffer& p, int x, int y, std::uint32_t rgb) {
  // Two strokes, three pixels thick: down-right from (0, 3), then up-right to (6, 0).
  for (int i = 0; i < 3; ++i)
    for (int t = 0; t < 3; ++t) put(p, x + i, y + 3 + i + t - 1, rgb);
  for (int i = 0; i < 5; ++i)
    for (int t = 0; t < 3; ++t) put(p, x + 2 + i, y + 4 - i + t, rgb);
}

// A right-pointing triangle, 4 wide and 7 high, from (x, y).
void arrow(graphics::PixelBuffer& p, int x, int y, std::uint32_t rgb) {
  for (int c = 0; c < 4; ++c) fill_menu_rect(p, {x + c, y + c, 1, 7 - 2 * c}, rgb);
}

void frame(graphics::PixelBuffer& p, MenuRect r, std::uint32_t rgb) {
  fill_menu_rect(p, {r.x, r.y, r.width, 1}, rgb);
  fill_menu_rect(p, {r.x, r.bottom() - 1, r.width, 1}, rgb);
  fill_menu_rect(p, {r.x, r.y, 1, r.height}, rgb);
  fill_menu_rect(p, {r.right() - 1, r.y, 1, r.height}, rgb);
}

}  // namespace

int menu_text_width(MenuGlyphs& glyphs, std::string_view text) {
  int w = 0;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = cp932::char_bytes(text, i);
    w += glyphs.advance(text.substr(i, n));
    i += n;
  }
  return w;
}

void fill_menu_rect(graphics::PixelBuffer& p, MenuRect r, std::uint32_t rgb) {
  const int x0 = std::max(0, r.x), y0 = std::max(0, r.y);
  const int x1 = std::min(p.width(), r.right()), y1 = std::min(p.height(), r.bottom());
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) put(p, x, y, rgb);
}

void paint_menu_bar(graphics::PixelBuffer& p, const BuiltMenu& menu, const MenuBarLayout& layout, int hot,
                    MenuGlyphs& glyphs, const MenuMetrics& m, const MenuColours& c) {
  fill_menu_rect(p, layout.bar, c.face);
  for (std::size_t i = 0; i < menu.items.size() && i < layout.items.size(); ++i) {
    const BuiltMenuItem& item = menu.items[i];
    if (item.separator) continue;
    const MenuRect r = layout.items[i];
    const bool lit = static_cast<int>(i) == hot;
    if (lit) fill_menu_rect(p, r, c.highlight);
    const MenuLabel label = menu_label(item.caption);
    const std::uint32_t ink = !item.enabled ? c.disabled : lit ? c.highlight_text : c.text;
    const int ty = r.y + (r.height - m.text_height) / 2;
    draw_text(p, glyphs, label.text, r.x + m.bar_padding, ty, ink, label.underline, ty + m.text_height);
  }
}

void paint_popup(graphics::PixelBuffer& p, const BuiltMenu& menu, const PopupLayout& layout, int hot,
                 MenuGlyphs& glyphs, const MenuMetrics& m, const MenuColours& c) {
  fill_menu_rect(p, layout.frame, c.face);
  frame(p, layout.frame, c.frame);
  for (std::size_t i = 0; i < menu.items.size() && i < layout.items.size(); ++i) {
    const BuiltMenuItem& item = menu.items[i];
    const MenuRect r = layout.items[i];
    if (item.separator) {
      fill_menu_rect(p, {r.x + 2, r.y + r.height / 2, r.width - 4, 1}, c.separator);
      continue;
    }
    const bool lit = static_cast<int>(i) == hot;
    if (lit) fill_menu_rect(p, r, c.highlight);
    const std::uint32_t ink = !item.enabled ? c.disabled : lit ? c.highlight_text : c.text;
    const int mid = r.y + r.height / 2;
    if (item.checked) check_mark(p, r.x + (m.check_column - 7) / 2, mid - 4, ink);
    const MenuLabel label = menu_label(item.caption);
    const int ty = r.y + (r.height - m.text_height) / 2;
    draw_text(p, glyphs, label.text, r.x + m.check_column, ty, ink, label.underline, ty + m.text_height);
    if (!label.shortcut.empty()) {
      const int sx = r.right() - m.arrow_column - menu_text_width(glyphs, label.shortcut);
      draw_text(p, glyphs, label.shortcut, sx, ty, ink, -1, 0);
    }
    if (item.submenu >= 0) arrow(p, r.right() - m.arrow_column / 2 - 2, mid - 3, ink);
  }
}

void paint_tracker(graphics::PixelBuffer& p, const BuiltMenuSet& set, const MenuTracker& tracker, MenuGlyphs& glyphs,
                   const MenuMetrics& m, const MenuColours& c) {
  if (tracker.bar_mode() && !set.empty()) paint_menu_bar(p, set.menus[0], tracker.bar(), tracker.bar_hot(), glyphs, m, c);
  for (const MenuTracker::Level& level : tracker.levels())
    if (level.menu >= 0 && static_cast<std::size_t>(level.menu) < set.menus.size())
      paint_popup(p, set.menus[static_cast<std::size_t>(level.menu)], level.layout, level.hot, glyphs, m, c);
}

}  // namespace kivra::window
