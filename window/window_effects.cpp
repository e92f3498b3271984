#include "window/window_effects.h"

#include <algorithm>

namespace kivra::window {

std::optional<Stacking> stacking_from_number(std::int64_t value, bool main_window) {
  if (value < 0 || value > 3 || (main_window && value == 3)) return std::nullopt;
  return static_cast<Stacking>(value);
}

FlashRequest flash_request(std::int64_t flags, std::optional<std::int64_t> count) {
  constexpr std::int64_t caption = 1, task_bar = 2, timer = 4, timer_in_back = 8;
  if (flags == 0) return {FlashKind::stop, 0};
  if (flags & timer_in_back) return {FlashKind::until_focused, 0};
  // Until stopped: the nearest a desktop offers is until the player looks.
  if (flags & timer) return {FlashKind::until_focused, 0};
  const std::int64_t times = std::clamp<std::int64_t>(count.value_or(1), 0, 0x7FFFFFFF);
  if (!(flags & (caption | task_bar)) || times == 0) return {FlashKind::none, 0};
  return {FlashKind::briefly, static_cast<int>(times)};
}

bool LayerMask::contains(int px, int py) const {
  const std::int64_t cx = std::int64_t{px} - x, cy = std::int64_t{py} - y;
  if (cx < 0 || cy < 0 || cx >= width || cy >= height) return false;
  return set[static_cast<std::size_t>(cy * width + cx)] != 0;
}

bool pixel_in_mask(const std::uint8_t* bgra, int width, int height, std::size_t stride, bool has_alpha, int x, int y) {
  if (!bgra || x < 0 || y < 0 || x >= width || y >= height) return false;
  const std::uint8_t* p = bgra + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * 4;
  return (p[0] | p[1] | p[2]) != 0 && (!has_alpha || p[3] != 0);
}

LayerMask mask_from_pixels(const std::uint8_t* bgra, int width, int height, std::size_t stride, bool has_alpha,
                           std::int64_t x, std::int64_t y) {
  LayerMask m;
  if (!bgra || width < 1 || height < 1) return m;
  // A place beyond the picture's reach keeps the mask off the picture, never wraps.
  constexpr std::int64_t far = 1 << 20;
  m.x = static_cast<int>(std::clamp<std::int64_t>(x, -far, far));
  m.y = static_cast<int>(std::clamp<std::int64_t>(y, -far, far));
  m.width = width;
  m.height = height;
  m.set.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int row = 0; row < height; ++row)
    for (int col = 0; col < width; ++col)
      m.set[static_cast<std::size_t>(row) * static_cast<std::size_t>(width) + static_cast<std::size_t>(col)] =
          pixel_in_mask(bgra, width, height, stride, has_alpha, col, row);
  return m;
}

bool mask_covers(const LayerMask& mask, int client_x, int client_y, const PointerMapping& mapping) {
  if (mask.empty()) return false;
  // Left of or above the picture (in the border round it) even where the division rounds to 0.
  if (client_x < mapping.offset_x || client_y < mapping.offset_y) return false;
  const MappedPointer p = map_pointer(client_x, client_y, mapping);
  if (p.outside || p.x < 0 || p.y < 0 || p.x >= mapping.picture_width || p.y >= mapping.picture_height) return false;
  return mask.contains(p.x, p.y);
}

}  // namespace kivra::window
