#pragma once
// The geometry of the main window, as pure functions: the scaling rule that
// sizes the picture inside a target (full screen, maximised window), the
// display mode chosen for full screen, the limits and refit that keep the
// game's aspect while the player resizes the window.
#include <cstdint>
#include <optional>
#include <vector>

namespace kivra::window {

struct Extent {
  int width = 0, height = 0;
  friend bool operator==(const Extent&, const Extent&) = default;
};

// The user settings' scaling index (0-3) picks a rule.
enum class ScalingRule : std::uint8_t { unscaled = 0, fit = 1, cover = 2, stretch = 3 };
ScalingRule scaling_rule_from_setting(int index);

struct DrawingSize {
  int width = 0, height = 0;
  int offset_x = 0, offset_y = 0;  // where the picture sits in the target (centred)
  bool too_large = false;          // wider than 8192: refused
  friend bool operator==(const DrawingSize&, const DrawingSize&) = default;
};
inline constexpr int max_drawing_width = 8192;
// The game picture into the target; every rule but cover is limited to the desktop.
DrawingSize drawing_size(ScalingRule rule, Extent game, Extent target, Extent desktop);

struct DisplayMode {
  int width = 0, height = 0;
  int bits_per_pixel = 32;
  int refresh_rate = 0;
  friend bool operator==(const DisplayMode&, const DisplayMode&) = default;
};
// Full screen with a mode change: the smallest mode of the desktop's aspect
// (width x 1000 / height, whole numbers) and colour depth that holds the
// game, the desktop's refresh rate preferred among equal sizes; without a
// candidate the desktop's own mode.
DisplayMode choose_display_mode(const std::vector<DisplayMode>& modes, const DisplayMode& desktop, Extent game);

// Entering full screen. Keeping the desktop's mode draws into the desktop;
// changing it takes the chosen mode, which the display must list with
// exactly that size and depth (the desktop's refresh rate preferred);
// when it does not, full screen is refused and the window stays as it is.
struct FullScreenPlan {
  std::optional<DisplayMode> mode;  // the mode to change to; none: keep the desktop's
  Extent target;                    // the size the picture is drawn into
  bool unsupported = false;         // no listed mode of the target size and depth
  friend bool operator==(const FullScreenPlan&, const FullScreenPlan&) = default;
};
FullScreenPlan plan_full_screen(bool change_mode, const std::vector<DisplayMode>& modes, const DisplayMode& desktop,
                                Extent game);

// The client sizes a windowed main window may take: the largest of the
// game's aspect inside the desktop, and a quarter of the smaller game side.
struct ClientLimits {
  Extent smallest, largest;
};
ClientLimits client_limits(Extent game, Extent desktop);
// A client size the player dragged to, brought back to the game's aspect:
// the side that changed more leads, the other follows (rounded), within the limits.
Extent keep_aspect(Extent before, Extent dragged, Extent game, Extent desktop);
// A client width (or height) asked for by a script: the other side follows the aspect.
Extent size_from_width(int width, Extent game, Extent desktop);
Extent size_from_height(int height, Extent game, Extent desktop);

}  // namespace kivra::window
