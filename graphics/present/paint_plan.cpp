/*
 * Decides how a frame reaches the client area and computes the largest size of a given aspect that
 * fits it. plan_paint takes the first case that applies: nothing to paint, main window in a scaled
 * mode, main window with a target of another size, then a plain copy.
 */
#include "graphics/present/paint_plan.h"

#include <algorithm>

namespace kivra::graphics {

PaintPlan plan_paint(const PaintInput& in) {
  PaintPlan plan;
  if (in.quitting || in.present_rect.empty() || in.display_width < 1 || in.display_height < 1 ||
      in.target_width < 1 || in.target_height < 1)
    return plan;
  plan.paint = true;
  auto scaled = [&](Scaler s, std::int64_t x, std::int64_t y) {
    plan.scaler = s;
    plan.scaled_width = in.display_width;
    plan.scaled_height = in.display_height;
    // The source starts at 0, 0 because the blit reads the scaled frame, not the target.
    plan.blit = {0, 0, x, y, in.display_width, in.display_height};
  };
  const bool main_window = in.window == 0;
  if (main_window && in.mode != WindowMode::windowed) {
    // Negative when the display is larger than the client; the blit has to clip that.
    plan.offset_x = (in.client_width - in.display_width) / 2;
    plan.offset_y = (in.client_height - in.display_height) / 2;
    const bool scaled_window = in.mode == WindowMode::scaled_window;
    // With frame_scaling on, the smooth switch decides. With it off, a scaled window is smooth and
    // full screen is nearest, whatever that switch says.
    const bool smooth = (in.switches.frame_scaling && in.switches.smooth) ||
                        (scaled_window && !in.switches.frame_scaling);
    // The platform stretch of the remaining case is the nearest scaler.
    scaled(smooth ? Scaler::smooth : Scaler::nearest, plan.offset_x, plan.offset_y);
    return plan;
  }
  if (main_window &&
      (in.target_width != in.display_width || in.target_height != in.display_height)) {
    scaled(in.switches.smooth ? Scaler::smooth : Scaler::nearest, in.target_x, in.target_y);
    return plan;
  }
  // 1:1: only the recomposed rectangle, clipped to the frame.
  const Rect p = in.present_rect.intersect(Rect::of_size(0, 0, in.target_width, in.target_height));
  if (p.empty()) {
    plan.paint = false;
    return plan;
  }
  plan.blit = {p.left, p.top, in.target_x + p.left, in.target_y + p.top, p.width(), p.height()};
  return plan;
}

FitSize fit_keeping_aspect(int client_width, int client_height, int game_width, int game_height) {
  if (client_width < 1 || client_height < 1 || game_width < 1 || game_height < 1) return {};
  // Compare client_w / client_h with game_w / game_h in 64 bits.
  const std::int64_t cw = client_width, ch = client_height, gw = game_width, gh = game_height;
  FitSize s;
  // Cross-multiplied to avoid fractions. Client 1920 x 1080 with game 640 x 480 compares 921600
  // with 691200, so height limits and the result is 1440 x 1080.
  if (cw * gh <= ch * gw) {
    s.width = client_width;
    s.height = static_cast<int>(std::max<std::int64_t>(1, cw * gh / gw));
  } else {
    s.height = client_height;
    s.width = static_cast<int>(std::max<std::int64_t>(1, ch * gw / gh));
  }
  return s;
}

}  // namespace kivra::graphics
