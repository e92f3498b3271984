#pragma once
// Menu glyphs from the engine's text pipeline: the glyph source and font
// list the text commands use, one font (the list's default) at one size,
// smoothed and blended over the menu's face. It keeps its own cell, so
// drawing a menu never disturbs the scripts' font slots.
#include <memory>

#include "text/font_list.h"
#include "text/glyph_renderer.h"
#include "text/glyph_source.h"
#include "window/menu_paint.h"

namespace kivra::window {

class TextMenuGlyphs final : public MenuGlyphs {
public:
  // The cache may be null.
  TextMenuGlyphs(text::GlyphSource& source, const text::FontList& fonts, text::GlyphCache* cache, int size);
  int advance(std::string_view character) override;
  void draw(graphics::PixelBuffer& picture, std::string_view character, int x, int y, std::uint32_t rgb) override;

private:
  text::GlyphRenderer renderer_;
  text::FontSlot slot_;
  text::GlyphCoverage coverage_;
};

}  // namespace kivra::window
