#pragma once
// A slot's settings as drawing uses them, sanitised once: sizes within
// 0..256, colours as 24-bit RGB (colour 2 of -1 is colour 1), a gradient
// mode outside 0..8 as 0, the byte-sized switches as stored.
#include <cstdint>

#include "text/font_slots.h"

namespace kivra::text {

struct TextLook {
  int size = 20;       // cell width d (and the font height)
  int height = 20;     // cell height e
  std::uint32_t colour_1 = 0xFFFFFF, colour_2 = 0xFFFFFF;  // 0xRRGGBB
  int gradient = 1;    // 0..8
  std::int64_t rotation = 0;  // 0..3 drawn, others draw nothing
  bool smoothing = true;
  bool blend = false;
  bool bold = false;
};

TextLook look_of(const FontSlot& slot);

}  // namespace kivra::text
