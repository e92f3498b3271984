#pragma once
// Composing a rendered glyph cell into a 32-bit BGRA image: the corner
// gradient of the look's two colours, rotation by quarter turns, 4 x 4
// coverage when smoothing, and the replace or blend rule. A cell that does
// not lie wholly inside the image is not drawn.
#include <cstdint>
#include <vector>

#include "graphics/layers/pixel_buffer.h"
#include "text/cell_bitmap.h"
#include "text/text_look.h"

namespace kivra::text {

// Per byte value: 256 x (0 bits among bits 7-4) + (0 bits among bits 3-0).
const std::uint16_t* coverage_table();
// Ink count 0..16 to alpha: min(18 n, 255).
std::uint8_t coverage_alpha(int count);

// The four corner colours (0xRRGGBB) of a cell in screen orientation.
struct Corners {
  std::uint32_t top_left, top_right, bottom_left, bottom_right;
};
Corners screen_corners(const TextLook& look);

// What a cell contributes to each pixel of its d x e character cell: the
// coverage alpha when smoothing, else 255 for ink and 0 for none; rows
// whose source lies beyond the cell are not drawn. Measured once, it is
// composed at every offset of a spread.
struct GlyphCoverage {
  int size = 0, height = 0;
  bool smoothing = false;
  std::vector<std::uint8_t> row_drawn;  // per cell row
  std::vector<std::uint8_t> alpha;      // row by row, size per row
};
void measure_coverage(const CellBitmap& cell, const TextLook& look, GlyphCoverage& out);

// Draws the glyph at (x, y); false when nothing was drawn (clipped, a
// rotation without a mapping, an empty cell size, or coverage measured for
// another look).
bool compose_coverage(graphics::PixelBuffer& image, const GlyphCoverage& glyph, const TextLook& look,
                      std::int64_t x, std::int64_t y);
// Both steps at once.
bool compose_glyph(graphics::PixelBuffer& image, const CellBitmap& cell, const TextLook& look,
                   std::int64_t x, std::int64_t y);

}  // namespace kivra::text
