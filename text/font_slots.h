#pragma once
// The eight font slots scripts configure, the current slot, and the status
// copy of slot 0's settings the text query reads. Settings are stored as
// the settings command leaves them (colour 2 may be -1); whoever draws
// sanitises them (text/text_look.h).
#include <array>
#include <cstdint>

namespace kivra::text {

inline constexpr int slot_count = 8;

struct FontSlot {
  std::int64_t font = 0;  // 0-based index into the font list
  std::int64_t size = 20;
  std::int64_t height = 20;
  std::int64_t bold = 0;
  std::int64_t colour_1 = 0xFFFFFF;
  std::int64_t colour_2 = 0xFFFFFF;  // -1: the same as colour 1
  std::int64_t gradient = 1;
  std::int64_t rotation = 0;
  std::uint8_t smoothing = 1;
  std::int64_t blend = 0;
};

// The slot-0 settings kept in the engine's status record.
struct TextStatus {
  std::int64_t size = 20, height = 20;
  std::int64_t colour_1 = 0xFFFFFF, colour_2 = 0xFFFFFF;
  std::int64_t gradient = 1, rotation = 0, bold = 0, blend = 0;
  std::uint8_t smoothing = 1;
};

struct FontSlots {
  std::array<FontSlot, slot_count> slots{};
  int current = 0;
  TextStatus status;

  // Every slot takes this font (start-up).
  void set_default_font(std::int64_t font) {
    for (FontSlot& s : slots) s.font = font;
  }
  FontSlot& current_slot() { return slots[static_cast<std::size_t>(current)]; }
  // Copies slot 0 into the status record.
  void update_status();
};

}  // namespace kivra::text
