#include "window/scaling.h"

#include <algorithm>
#include <cstdlib>

namespace kivra::window {
namespace {

std::int64_t rounded_div(std::int64_t a, std::int64_t b) { return b == 0 ? 0 : (a + b / 2) / b; }

bool usable(Extent e) { return e.width > 0 && e.height > 0; }

}  // namespace

ScalingRule scaling_rule_from_setting(int index) {
  switch (index) {
    case 0: return ScalingRule::fit;
    case 1: return ScalingRule::cover;
    case 2: return ScalingRule::stretch;
    default: return ScalingRule::unscaled;
  }
}

DrawingSize drawing_size(ScalingRule rule, Extent game, Extent target, Extent desktop) {
  DrawingSize d{game.width, game.height, 0, 0, false};
  if (usable(game) && usable(target)) {
    const std::int64_t gw = game.width, gh = game.height, tw = target.width, th = target.height;
    const bool height_limited = th <= gh * tw / gw;
    auto by_height = [&] {
      d.height = target.height;
      d.width = static_cast<int>(gw * th / gh);
    };
    auto by_width = [&] {
      d.width = target.width;
      d.height = static_cast<int>(gh * tw / gw);
    };
    switch (rule) {
      case ScalingRule::fit: height_limited ? by_height() : by_width(); break;
      case ScalingRule::cover: height_limited ? by_width() : by_height(); break;
      case ScalingRule::stretch: d.width = target.width; d.height = target.height; break;
      case ScalingRule::unscaled: break;
    }
    if (rule != ScalingRule::cover && usable(desktop) && (d.width > desktop.width || d.height > desktop.height)) {
      d.width = desktop.width;
      d.height = desktop.height;
    }
    d.offset_x = (target.width - d.width) / 2;
    d.offset_y = (target.height - d.height) / 2;
  }
  d.too_large = d.width > max_drawing_width;
  return d;
}

DisplayMode choose_display_mode(const std::vector<DisplayMode>& modes, const DisplayMode& desktop, Extent game) {
  if (desktop.height <= 0) return desktop;
  const std::int64_t aspect = std::int64_t{desktop.width} * 1000 / desktop.height;
  const DisplayMode* best = nullptr;
  auto area = [](const DisplayMode& m) { return std::int64_t{m.width} * m.height; };
  for (const DisplayMode& m : modes) {
    if (m.height <= 0 || std::int64_t{m.width} * 1000 / m.height != aspect) continue;
    if (m.width < game.width || m.height < game.height || m.bits_per_pixel != desktop.bits_per_pixel) continue;
    if (!best || area(m) < area(*best) ||
        (area(m) == area(*best) && m.refresh_rate == desktop.refresh_rate && best->refresh_rate != desktop.refresh_rate))
      best = &m;
  }
  return best ? *best : desktop;
}

FullScreenPlan plan_full_screen(bool change_mode, const std::vector<DisplayMode>& modes, const DisplayMode& desktop,
                                Extent game) {
  FullScreenPlan plan;
  if (!change_mode) {
    plan.target = {desktop.width, desktop.height};
    return plan;
  }
  const DisplayMode want = choose_display_mode(modes, desktop, game);
  plan.target = {want.width, want.height};
  const DisplayMode* found = nullptr;
  for (const DisplayMode& m : modes) {
    if (m.width != want.width || m.height != want.height || m.bits_per_pixel != want.bits_per_pixel) continue;
    if (!found || (m.refresh_rate == desktop.refresh_rate && found->refresh_rate != desktop.refresh_rate)) found = &m;
  }
  if (found) plan.mode = *found;
  else plan.unsupported = true;
  return plan;
}

ClientLimits client_limits(Extent game, Extent desktop) {
  ClientLimits l;
  if (!usable(game)) return l;
  const std::int64_t gw = game.width, gh = game.height;
  l.smallest.height = std::max(1, std::min(game.width, game.height) / 4);
  l.smallest.width = std::max(1, static_cast<int>(gw * l.smallest.height / gh));
  l.largest = usable(desktop) ? desktop : game;
  if (std::int64_t{l.largest.width} * gh <= std::int64_t{l.largest.height} * gw)
    l.largest.height = static_cast<int>(std::int64_t{l.largest.width} * gh / gw);
  else
    l.largest.width = static_cast<int>(std::int64_t{l.largest.height} * gw / gh);
  return l;
}

Extent size_from_width(int width, Extent game, Extent desktop) {
  if (!usable(game)) return {width, width};
  const ClientLimits l = client_limits(game, desktop);
  const int w = std::clamp(width, l.smallest.width, l.largest.width);
  return {w, static_cast<int>(rounded_div(std::int64_t{w} * game.height, game.width))};
}

Extent size_from_height(int height, Extent game, Extent desktop) {
  if (!usable(game)) return {height, height};
  const ClientLimits l = client_limits(game, desktop);
  const int h = std::clamp(height, l.smallest.height, l.largest.height);
  return {static_cast<int>(rounded_div(std::int64_t{h} * game.width, game.height)), h};
}

Extent keep_aspect(Extent before, Extent dragged, Extent game, Extent desktop) {
  if (!usable(game) || !usable(dragged)) return dragged;
  // Compare the changes relative to the game's sides, so a corner drag
  // follows the side the player moved more.
  const std::int64_t dw = std::llabs(std::int64_t{dragged.width} - before.width) * game.height;
  const std::int64_t dh = std::llabs(std::int64_t{dragged.height} - before.height) * game.width;
  return dw >= dh ? size_from_width(dragged.width, game, desktop) : size_from_height(dragged.height, game, desktop);
}

}  // namespace kivra::window
