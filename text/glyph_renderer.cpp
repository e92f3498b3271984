#include "text/glyph_renderer.h"

#include <algorithm>

#include "text/composition.h"

namespace kivra::text {

Measure GlyphRenderer::render(int slot, const FontSlot& settings, std::string_view character) {
  const TextLook look = look_of(settings);
  SlotCell& sc = cells_[static_cast<std::size_t>(std::clamp(slot, 0, slot_count - 1))];
  const int side = cell_side(look.size);
  const int pixel_height = look.smoothing ? 4 * look.size : look.size;
  if (!sc.made || sc.size != look.size || sc.height != look.height || sc.pixel_height != pixel_height ||
      sc.bold != look.bold || sc.font != settings.font) {
    sc.made = true;
    sc.size = look.size;
    sc.height = look.height;
    sc.pixel_height = pixel_height;
    sc.bold = look.bold;
    sc.font = settings.font;
    sc.bits.reset(side);
  } else {
    sc.bits.clear();
  }
  const FontEntry* entry = fonts_.at(settings.font);
  const GlyphFace face{settings.font, entry, pixel_height, look.bold};
  std::uint16_t code = 0;
  for (char ch : character.substr(0, 2)) code = static_cast<std::uint16_t>(code << 8 | static_cast<std::uint8_t>(ch));
  const GlyphKey key{settings.font, pixel_height, look.bold, sc.bits.side(), code};
  if (!cache_ || !cache_->fetch(key, sc.bits)) {
    source_.draw(face, character, sc.bits);
    if (cache_) cache_->keep(key, sc.bits);
  }

  const std::uint8_t pitch = entry ? entry->pitch : std::uint8_t{pitch_variable};
  if (pitch == pitch_fixed) return {character.size() >= 2 ? look.size : look.size / 2, look.height};
  InkExtent ink;
  if (pitch == pitch_variable) ink = sc.bits.ink_extent();
  const int column = ink.any ? ink.right_column / 4 : 0;
  const int rows = ink.any ? (sc.bits.side() - ink.top_row) / 4 : 0;
  return {std::min(look.size, column + 4), std::min(look.height, rows + 4)};
}

int GlyphRenderer::draw(graphics::LayerRecord& layer, int slot, const FontSlot& settings,
                        std::string_view character, std::int64_t x, std::int64_t y, std::int64_t spread) {
  const Measure m = render(slot, settings, character);
  layer.has_alpha = true;
  if (!layer.owned_pixels) return m.advance;
  const TextLook look = look_of(settings);
  measure_coverage(cell(slot), look, coverage_);
  graphics::PixelBuffer& image = *layer.owned_pixels;
  bool drawn = false;
  auto at = [&](std::int64_t dx, std::int64_t dy) { drawn |= compose_coverage(image, coverage_, look, x + dx, y + dy); };
  if (spread >= 1 && spread <= 10) {
    at(spread, 0), at(0, -spread), at(0, 0), at(0, spread), at(-spread, 0);
  } else if (spread >= 11) {
    const std::int64_t t = spread - 10;
    at(t, 0), at(0, t), at(t, t);
  } else {
    at(0, 0);
  }
  if (drawn) layer.pixels_changed();
  return m.advance;
}

void GlyphRenderer::release() {
  for (SlotCell& sc : cells_) sc = SlotCell{};
}

}  // namespace kivra::text
