#include "text/font_slots.h"

namespace kivra::text {

void FontSlots::update_status() {
  const FontSlot& s = slots[0];
  status = {s.size, s.height, s.colour_1, s.colour_2, s.gradient, s.rotation, s.bold, s.blend, s.smoothing};
}

}  // namespace kivra::text
