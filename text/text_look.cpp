#include "text/text_look.h"

#include <algorithm>

namespace kivra::text {

TextLook look_of(const FontSlot& s) {
  TextLook l;
  l.size = static_cast<int>(std::clamp<std::int64_t>(s.size, 0, 256));
  l.height = static_cast<int>(std::clamp<std::int64_t>(s.height, 0, 256));
  l.colour_1 = static_cast<std::uint32_t>(s.colour_1) & 0xFFFFFF;
  l.colour_2 = s.colour_2 == -1 ? l.colour_1 : static_cast<std::uint32_t>(s.colour_2) & 0xFFFFFF;
  l.gradient = s.gradient >= 0 && s.gradient <= 8 ? static_cast<int>(s.gradient) : 0;
  l.rotation = s.rotation;
  l.smoothing = s.smoothing == 1;
  l.blend = s.blend != 0;
  l.bold = s.bold != 0;
  return l;
}

}  // namespace kivra::text
