#include "graphics/effects/draw_text.h"

#include <algorithm>

#include "base/cp932.h"

namespace kivra::graphics {

std::int64_t draw_text(LayerRecord& layer, text::TextSystem& text, std::string_view s, std::int64_t x,
                       std::int64_t y, std::int64_t spread) {
  text::FontSlots& slots = text.slots();
  const int slot = slots.current;
  const text::FontSlot& settings = slots.current_slot();
  std::int64_t pen = x;
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<std::uint8_t>(s[i]);
    if (b == '\n') {
      pen = x;
      y += std::clamp<std::int64_t>(settings.height, 0, 256);
      ++i;
      continue;
    }
    const std::size_t n = cp932::is_lead_byte(b) ? 2 : 1;
    if (i + n > s.size()) break;
    pen += text.renderer().draw(layer, slot, settings, s.substr(i, n), pen, y, spread);
    i += n;
  }
  return pen;
}

}  // namespace kivra::graphics
