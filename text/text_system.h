#pragma once
// The text subsystem's state in one object: the font list, the eight font
// slots with the current slot and the status copy, the glyph source, the
// glyph cache and the renderer over them. The engine's text module owns one;
// tests build one over a fake source and font list.
#include <memory>
#include <optional>
#include <string_view>

#include "text/font_list.h"
#include "text/font_slots.h"
#include "text/glyph_cache.h"
#include "text/glyph_renderer.h"
#include "text/glyph_source.h"

namespace kivra::text {

class TextSystem {
public:
  // Every slot starts with the list's default font. Without a cache every
  // character is rendered anew.
  TextSystem(FontList fonts, std::unique_ptr<GlyphSource> source, bool cache = true);

  const FontList& fonts() const { return fonts_; }
  FontSlots& slots() { return slots_; }
  GlyphRenderer& renderer() { return renderer_; }
  // Where glyph shapes come from (others that draw text, such as menus, share it).
  GlyphSource& source() { return *source_; }
  GlyphCache* cache() { return cache_ ? &*cache_ : nullptr; }
  void use_cache(bool on);
  // Releases the slots' cells and the kept glyphs (shutdown).
  void release();

private:
  FontList fonts_;
  FontSlots slots_;
  std::unique_ptr<GlyphSource> source_;
  std::optional<GlyphCache> cache_;
  GlyphRenderer renderer_;
};

// The first character of a CP932 text: two bytes for a lead byte with its
// trail byte, one otherwise; empty for an empty text or a lead byte at the end.
std::string_view first_character(std::string_view text);

}  // namespace kivra::text
