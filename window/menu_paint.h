#pragma once
// Drawing an open menu into a picture (BGRA rows, the window's client
// coordinates): the menu bar, then every open popup level over it, in the
// look of a desktop menu — a light face, a dark frame, the highlighted row
// in the selection colour, greyed disabled rows, check marks, submenu
// arrows, separators and the "&" letter underlined. Glyphs come from a
// MenuGlyphs, so the engine draws with its own text pipeline and tests with
// a fixed pattern.
#include <cstdint>
#include <string_view>

#include "graphics/layers/pixel_buffer.h"
#include "window/menu_layout.h"
#include "window/menu_navigation.h"

namespace kivra::window {

class MenuGlyphs {
public:
  virtual ~MenuGlyphs() = default;
  // The advance of one character (one byte, or a lead and a trail byte).
  virtual int advance(std::string_view character) = 0;
  // Draws the character with its cell's top-left at (x, y), blended over
  // the picture in 0xRRGGBB; a cell not wholly inside is not drawn.
  virtual void draw(graphics::PixelBuffer& picture, std::string_view character, int x, int y,
                    std::uint32_t rgb) = 0;
};

// The width of a text: the sum of its characters' advances.
int menu_text_width(MenuGlyphs& glyphs, std::string_view cp932_text);

struct MenuColours {
  std::uint32_t face = 0xF0F0F0, frame = 0x808080, text = 0x000000, disabled = 0x8C8C8C,
                highlight = 0x3399FF, highlight_text = 0xFFFFFF, separator = 0xB4B4B4;
};

// Fills a rectangle (clipped to the picture) with an opaque colour.
void fill_menu_rect(graphics::PixelBuffer& picture, MenuRect r, std::uint32_t rgb);

void paint_menu_bar(graphics::PixelBuffer& picture, const BuiltMenu& menu, const MenuBarLayout& layout, int hot,
                    MenuGlyphs& glyphs, const MenuMetrics& m, const MenuColours& c = {});
void paint_popup(graphics::PixelBuffer& picture, const BuiltMenu& menu, const PopupLayout& layout, int hot,
                 MenuGlyphs& glyphs, const MenuMetrics& m, const MenuColours& c = {});
// The bar (in bar mode) and every open level of a tracker.
void paint_tracker(graphics::PixelBuffer& picture, const BuiltMenuSet& set, const MenuTracker& tracker,
                   MenuGlyphs& glyphs, const MenuMetrics& m, const MenuColours& c = {});

}  // namespace kivra::window
