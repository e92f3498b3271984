#include "window/menu_text.h"

#include "text/composition.h"

namespace kivra::window {

TextMenuGlyphs::TextMenuGlyphs(text::GlyphSource& source, const text::FontList& fonts, text::GlyphCache* cache,
                               int size)
    : renderer_(source, fonts, cache) {
  slot_.font = fonts.default_font();
  slot_.size = slot_.height = size;
  slot_.colour_2 = -1;
  slot_.gradient = 0;
  slot_.smoothing = 1;
  slot_.blend = 1;
}

int TextMenuGlyphs::advance(std::string_view character) { return renderer_.render(0, slot_, character).advance; }

void TextMenuGlyphs::draw(graphics::PixelBuffer& picture, std::string_view character, int x, int y,
                          std::uint32_t rgb) {
  slot_.colour_1 = rgb & 0xFFFFFF;
  renderer_.render(0, slot_, character);
  const text::TextLook look = text::look_of(slot_);
  text::measure_coverage(renderer_.cell(0), look, coverage_);
  text::compose_coverage(picture, coverage_, look, x, y);
}

}  // namespace kivra::window
