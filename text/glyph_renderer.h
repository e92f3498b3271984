#pragma once
// Render and measure, and draw a character: each font slot has its own
// cell, remade when the slot's size, height, font height, weight or font
// change. A character is drawn by the glyph source (or copied from the
// cache), measured from the cell, and composed into a layer image once or
// at the offsets of a thickening or shadow spread.
#include <array>
#include <cstdint>
#include <string_view>

#include "graphics/layers/layer_record.h"
#include "text/cell_bitmap.h"
#include "text/composition.h"
#include "text/font_list.h"
#include "text/font_slots.h"
#include "text/glyph_cache.h"
#include "text/glyph_source.h"
#include "text/text_look.h"

namespace kivra::text {

struct Measure {
  int advance = 0;
  int height = 0;
};

class GlyphRenderer {
public:
  // The cache may be null (every character is rendered anew).
  GlyphRenderer(GlyphSource& source, const FontList& fonts, GlyphCache* cache)
      : source_(source), fonts_(fonts), cache_(cache) {}

  // Renders the character (1 or 2 CP932 bytes) into the slot's cell and
  // measures it.
  Measure render(int slot, const FontSlot& settings, std::string_view character);
  const CellBitmap& cell(int slot) const { return cells_[static_cast<std::size_t>(slot)].bits; }

  // Draws the character into the layer's image at (x, y) with the spread;
  // returns the advance. Sets has_alpha even when the cell is clipped;
  // a layer without pixels only advances.
  int draw(graphics::LayerRecord& layer, int slot, const FontSlot& settings, std::string_view character,
           std::int64_t x, std::int64_t y, std::int64_t spread);

  void set_cache(GlyphCache* cache) { cache_ = cache; }
  // Drops every slot's cell (shutdown).
  void release();

private:
  struct SlotCell {
    bool made = false;
    int size = 0, height = 0, pixel_height = 0;
    bool bold = false;
    std::int64_t font = 0;
    CellBitmap bits;
  };
  GlyphSource& source_;
  const FontList& fonts_;
  GlyphCache* cache_;
  std::array<SlotCell, slot_count> cells_;
  GlyphCoverage coverage_;  // the last drawn glyph's, kept for its buffers
};

}  // namespace kivra::text
