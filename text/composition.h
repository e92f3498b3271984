#pragma once
// Composing a rendered glyph cell into a 32-bit BGRA image: the corner
// gradient of the look's two colours, rotation by quarter turns, 4 x 4
// coverage when smoothing, and the replace or blend rule. A cell that does
// not lie wholly inside the image is not drawn.
#include <cstdint>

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

// Draws the cell at (x, y); false when nothing was drawn (clipped, or a
// rotation without a mapping, or an empty cell size).
bool compose_glyph(graphics::PixelBuffer& image, const CellBitmap& cell, const TextLook& look,
                   std::int64_t x, std::int64_t y);

}  // namespace kivra::text
