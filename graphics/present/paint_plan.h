#pragma once
// What one paint of a window does, decided from the window's mode, its
// client and display sizes and the scaling switches, without touching any
// pixels: which scaler (if any) brings the frame to the display size, where
// the result goes in the client area (letterbox offsets), and which
// rectangle of it is blitted 1:1. Kept pure so that every combination can
// be checked as a table.
#include <cstdint>

#include "graphics/layers/rect.h"

namespace kivra::graphics {

enum class WindowMode : std::uint8_t { windowed, scaled_window, full_screen };
enum class Scaler : std::uint8_t { none, smooth, nearest };

struct ScalingSwitches {
  // The engine scales frames itself (else the platform would stretch them;
  // that stretch is done by the nearest scaler so every output is the same
  // everywhere).
  bool frame_scaling = true;
  bool smooth = true;  // smooth scaler, else nearest
};

struct PaintInput {
  int window = 0;  // 0 is the main window
  WindowMode mode = WindowMode::windowed;
  int client_width = 0, client_height = 0;
  int display_width = 0, display_height = 0;
  ScalingSwitches switches;
  // The display target: its size, position and present rectangle.
  int target_width = 0, target_height = 0;
  std::int64_t target_x = 0, target_y = 0;
  Rect present_rect;
  bool quitting = false;
};

// A 1:1 copy of w x h pixels from (source_x, source_y) of the frame (the
// scaled frame when a scaler runs) to (x, y) of the client area.
struct BlitRect {
  std::int64_t source_x = 0, source_y = 0, x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const BlitRect&, const BlitRect&) = default;
};

struct PaintPlan {
  bool paint = false;
  Scaler scaler = Scaler::none;
  int scaled_width = 0, scaled_height = 0;  // the scratch frame when scaling
  int offset_x = 0, offset_y = 0;           // letterbox offsets (0 unless scaled modes)
  BlitRect blit;
};

PaintPlan plan_paint(const PaintInput& in);

// The largest size of the game's aspect that fits the client area (at least
// 1 x 1 when both are non-empty, 0 x 0 otherwise).
struct FitSize {
  int width = 0, height = 0;
};
FitSize fit_keeping_aspect(int client_width, int client_height, int game_width, int game_height);

}  // namespace kivra::graphics
