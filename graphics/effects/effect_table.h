#pragma once
// The effect selectors in the order the effect command tests them, with
// the checks each makes before its operation runs: the largest value it takes,
// its rectangle rule and the destinations it needs.
#include <cstdint>
#include <span>

namespace kivra::graphics {

enum class RectRule : std::uint8_t {
  clamped,    // limited to the source image
  unclamped,  // positions or margins, used as given
  forbidden,  // no rectangle argument may be given
  unused,
};
enum class Needs : std::uint8_t { nothing, destination_1, destinations_1_2 };
enum class EffectKind : std::uint8_t { operation, font_slot, draw_text };

struct EffectEntry {
  std::uint8_t selector;
  EffectKind kind;
  std::int64_t max_value;  // value (argument 9) as unsigned 32-bit, 0..max; -1: not checked
  RectRule rect;
  int rect_error;          // reported for a rectangle under `forbidden`
  Needs needs;
  int needs_error;         // reported when a needed destination is missing
};

std::span<const EffectEntry> effect_table();
// Whether the rectangle of this command is used as given (one of the
// selectors 24-28, 34-39 or 41 is present).
bool rectangle_unclamped(std::uint8_t selector);

}  // namespace kivra::graphics
