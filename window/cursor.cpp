#include "window/cursor.h"

#include <algorithm>
#include <cstring>

namespace kivra::window {

platform::CursorImage cursor_image_from_pixels(const std::uint8_t* pixels, int width, int height, std::size_t stride,
                                               bool has_alpha, std::int64_t hot_x, std::int64_t hot_y) {
  platform::CursorImage c;
  if (!pixels || width < 1 || height < 1) return c;
  c.width = width;
  c.height = height;
  const std::size_t row = static_cast<std::size_t>(width) * 4;
  c.bgra.resize(row * static_cast<std::size_t>(height));
  bool any_alpha = false;
  for (int y = 0; y < height; ++y) {
    std::uint8_t* out = c.bgra.data() + row * static_cast<std::size_t>(y);
    std::memcpy(out, pixels + stride * static_cast<std::size_t>(y), row);
    for (std::size_t i = 3; i < row && !any_alpha; i += 4) any_alpha = out[i] != 0;
  }
  // Without alpha the picture is drawn whole, as the layer is.
  if (!has_alpha || !any_alpha)
    for (std::size_t i = 3; i < c.bgra.size(); i += 4) c.bgra[i] = 0xFF;
  c.hot_x = std::min(static_cast<int>(hot_x & 0xFFFF), width - 1);
  c.hot_y = std::min(static_cast<int>(hot_y & 0xFFFF), height - 1);
  return c;
}

CursorShape cursor_shape_from_number(std::int64_t n) {
  return n >= 1 && n <= 13 ? static_cast<CursorShape>(n) : CursorShape::arrow;
}

void CursorState::set_mode(CursorMode mode) {
  mode_ = mode;
  switch (mode) {
    case CursorMode::hidden:
      timer_.reset();
      request(false);
      break;
    case CursorMode::automatic:
      if (!shown_ && !timer_) request(true);
      break;
    case CursorMode::shown:
      timer_.reset();
      request(true);
      break;
  }
}

void CursorState::request(bool show) { pending_ = show; }

std::optional<bool> CursorState::update(const CursorInputs& in) {
  if (mode_ == CursorMode::automatic) {
    if (!timer_) timer_ = in.now_ms;
    if (in.now_ms - *timer_ >= delay_ms_ && shown_) pending_ = false;
    if (in.outside || (show_on_move && in.moved) || (show_on_left && in.left) || (show_on_wheel && in.wheel)) {
      timer_.reset();
      pending_ = true;
    }
  }
  if (!pending_) return std::nullopt;
  const bool show = *pending_;
  pending_.reset();
  if (show == shown_) return std::nullopt;  // a show while shown does nothing (nor a hide while hidden)
  shown_ = show;
  return show;
}

}  // namespace kivra::window
