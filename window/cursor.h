#pragma once
// The mouse cursor's visibility: shown, hidden, or hidden automatically
// after a delay without movement (and shown again on movement, a left press
// or the wheel, as chosen), with the show or hide carried out once a frame.
// Also the cursor command's other settings: the shape, a cursor made from
// a layer's picture, and moving the pointer.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "platform/window.h"

namespace kivra::window {

enum class CursorMode : std::uint8_t { hidden = 0, automatic = 1, shown = 2 };

// System cursor shapes, by the cursor command's numbers (anything else is the arrow).
enum class CursorShape : std::uint8_t {
  arrow = 0, ibeam = 1, wait = 2, cross = 3, up_arrow = 4, size_nwse = 5, size_nesw = 6, size_we = 7,
  size_ns = 8, size_all = 9, no = 10, hand = 11, wait_arrow = 12, help = 13,
};
CursorShape cursor_shape_from_number(std::int64_t n);

// A cursor from a layer's BGRA rows. The hot spot takes the low 16 bits of
// each value and is clamped into the picture (a window system refuses one
// outside). A layer without alpha, or whose alpha bytes are all 0, is opaque.
platform::CursorImage cursor_image_from_pixels(const std::uint8_t* pixels, int width, int height, std::size_t stride,
                                               bool has_alpha, std::int64_t hot_x, std::int64_t hot_y);

struct CursorInputs {
  std::uint32_t now_ms = 0;
  bool outside = false;      // the pointer is outside the main window
  bool moved = false;        // index 7's counter is positive
  bool left = false;         // index 1's counter is positive
  bool wheel = false;        // index 5's counter is positive
};

class CursorState {
public:
  void set_mode(CursorMode mode);
  void set_delay(std::uint32_t ms) { delay_ms_ = ms; }
  bool show_on_move = true, show_on_left = false, show_on_wheel = false;
  // The input switch turning mouse input off (hide) or on (show).
  void request(bool show);
  // Once a frame: the automatic hiding, then the pending show or hide;
  // returns the change to make (nothing when none).
  std::optional<bool> update(const CursorInputs& in);

  bool shown() const { return shown_; }
  CursorMode mode() const { return mode_; }
  // A layer's cursor could not be made: true the first time for that layer
  // (the failure is told once, not on every try).
  bool first_failure(std::string_view layer_path) { return failed_layers_.emplace(layer_path).second; }

private:
  CursorMode mode_ = CursorMode::shown;
  std::uint32_t delay_ms_ = 2500;
  bool shown_ = true;
  std::optional<bool> pending_;
  std::optional<std::uint32_t> timer_;
  std::set<std::string, std::less<>> failed_layers_;
};

}  // namespace kivra::window
