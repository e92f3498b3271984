#pragma once
// What the window command asks of a window beyond its size and place: the
// stacking order, flashing for attention, and the masks that make a layer
// the window's drag area or its shape. Free of any platform; the engine
// hands the results to platform::Window.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "window/input_state.h"

namespace kivra::window {

enum class Stacking : std::uint8_t { normal = 0, topmost = 1, bottom = 2, above_main = 3 };
// Nothing for a value the window does not take (3 is for sub-windows only).
std::optional<Stacking> stacking_from_number(std::int64_t value, bool main_window);

// The flags follow the desktop's flash request: 0 stops a flash; bit 0
// (caption) and bit 1 (task bar) flash `count` times; bit 2 (timer) flashes
// until stopped, and with bit 3 (timer while in the back) until the window
// comes forward. A count of 0 without the timer flashes nothing.
enum class FlashKind : std::uint8_t { none, stop, briefly, until_focused };
struct FlashRequest {
  FlashKind kind = FlashKind::none;
  int count = 0;  // times, for `briefly`
  friend bool operator==(const FlashRequest&, const FlashRequest&) = default;
};
// A count not given flashes once.
FlashRequest flash_request(std::int64_t flags, std::optional<std::int64_t> count);

// A layer's pixels as a mask in picture coordinates: set where the pixel is
// not black and, for a layer with alpha, not wholly transparent; placed at
// the layer's position in the picture.
struct LayerMask {
  int x = 0, y = 0, width = 0, height = 0;
  std::vector<std::uint8_t> set;  // width * height, row by row, 1 inside
  bool empty() const { return width < 1 || height < 1; }
  bool contains(int picture_x, int picture_y) const;
};
// Whether the layer's pixel at (x, y) of its own picture is part of a mask.
bool pixel_in_mask(const std::uint8_t* bgra, int width, int height, std::size_t stride, bool has_alpha, int x, int y);
LayerMask mask_from_pixels(const std::uint8_t* bgra, int width, int height, std::size_t stride, bool has_alpha,
                           std::int64_t x, std::int64_t y);

// Whether the mask covers a client point: the point is mapped through
// the window's drawing offset and scale; a point outside the picture never is.
bool mask_covers(const LayerMask& mask, int client_x, int client_y, const PointerMapping& mapping);

}  // namespace kivra::window
