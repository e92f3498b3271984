#include "window/cursor.h"

namespace kivra::window {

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
