#pragma once
// Draws a CP932 text into a layer's image with the current font slot, one
// character after another from (x, y), each advancing the pen. A line feed
// starts a new line at x, one slot height lower. A lead byte at the very
// end (a broken character) ends the text.
#include <cstdint>
#include <string_view>

#include "graphics/layers/layer_record.h"
#include "text/text_system.h"

namespace kivra::graphics {

// Returns the pen's x after the last character.
std::int64_t draw_text(LayerRecord& layer, text::TextSystem& text, std::string_view characters, std::int64_t x,
                       std::int64_t y, std::int64_t spread);

}  // namespace kivra::graphics
