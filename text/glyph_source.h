#pragma once
// Where glyph shapes come from: a source draws one character into a white
// cell with the glyph's top-left at (0, 0). FreeType does it for the
// engine (text/freetype_source.h); tests use sources that draw known
// patterns, so everything after the drawing is pixel-exact to check.
#include <cstdint>
#include <string_view>

#include "text/cell_bitmap.h"
#include "text/font_list.h"

namespace kivra::text {

// The face a character is drawn with: the font entry, the cell height in
// pixels (four times the size when smoothing) and the weight.
struct GlyphFace {
  std::int64_t font = 0;        // index into the font list
  const FontEntry* entry = nullptr;  // null: no such font
  int pixel_height = 0;
  bool bold = false;
  friend bool operator==(const GlyphFace& a, const GlyphFace& b) {
    return a.font == b.font && a.pixel_height == b.pixel_height && a.bold == b.bold;
  }
};

class GlyphSource {
public:
  virtual ~GlyphSource() = default;
  // Draws the character (one CP932 byte, or a lead and a trail byte) into
  // the cell, which is white. A face or character it cannot draw leaves
  // the cell white.
  virtual void draw(const GlyphFace& face, std::string_view character, CellBitmap& cell) = 0;
};

}  // namespace kivra::text
