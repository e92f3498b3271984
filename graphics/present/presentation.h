#pragma once
// Presentation: after composition, each window's display target reaches its
// presenter. A window that is inactive, has no display target or whose
// target is hidden is painted black; otherwise a modified target (and, once
// painted, every later frame) is painted: scaled to the display size by the
// smooth or nearest scaler into a scratch frame placed at the letterbox
// offsets, or blitted 1:1 at the target's position.
//
// A still picture costs nothing: a window is painted and shown again only
// when its target was recomposed (1:1, only the recomposed rectangle is
// copied and shown), or when its client size, mode or display size changed
// or a repaint was asked for; otherwise the window keeps what it shows.
//
// Until display modes exist, window 0's mode and display size follow its
// client size: a client of the game's size is plain windowed, any other
// size is a scaled window whose display size keeps the game's aspect.
// Fixing the mode or display size overrides that.
//
// Window 0's scaled paints may go through a frame scaler instead of the
// CPU scalers (the GPU's screen filter). Its first failure ends that: the
// failure is told once, the smooth scaler is switched on and the same paint
// and all later ones are scaled by the CPU.
//
// An overlay (a window movie's picture) is laid over window 0's client
// picture after every present, painted or not, before it is shown.
//
// The row tier picks the smooth scaler's row form (the same bytes in every
// form); whoever creates the presentation passes the engine's tier.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "base/worker_pool.h"
#include "graphics/compositor/row_routines.h"
#include "graphics/layers/layer_tree.h"
#include "graphics/present/paint_plan.h"
#include "graphics/present/presenter.h"

namespace kivra::graphics {

struct LastBlit {
  BlitRect rect;
  std::size_t bytes = 0;
  int window = -1;
};

class Presentation {
public:
  Presentation(LayerTree& tree, WorkerPool* pool, RowTier tier = RowTier::sse2)
      : tree_(tree), pool_(pool), tier_(tier) {}

  // The presenter of window 0..3 (null detaches); a window without one is
  // skipped. Attaching makes the window active.
  void attach(int window, Presenter* presenter);
  Presenter* presenter(int window) const;
  void set_active(int window, bool active);

  ScalingSwitches& switches() { return switches_; }
  void set_mode(std::optional<WindowMode> mode) { mode_ = mode; }
  void set_display_size(std::optional<FitSize> size) { display_ = size; }
  // The mode and display size window 0 paints with right now.
  WindowMode current_mode() const;
  FitSize display_size() const;

  // Request present and paint for windows 0..3, then show each picture.
  void present_frame(bool quitting = false);
  // One window: true when it was painted (false: black, skipped, nothing).
  bool present_window(int window, bool quitting = false);

  // Scales window 0's whole frame to out's size; false when it failed.
  using FrameScaler = std::function<bool(ImageView frame, MutableImageView out)>;
  // Empty: the CPU scalers. `failed` is told at the scaler's first failure.
  void set_frame_scaler(FrameScaler scaler, std::function<void()> failed = {});
  bool has_frame_scaler() const { return static_cast<bool>(frame_scaler_); }

  // Draws over window 0's client picture; true when it drew. Empty: none.
  using Overlay = std::function<bool(MutableImageView client)>;
  void set_overlay(Overlay overlay) { overlay_ = std::move(overlay); }
  bool has_overlay() const { return static_cast<bool>(overlay_); }

  const LastBlit& last_blit() const { return last_blit_; }
  // The next present paints and shows window 0..3 whole, changed or not.
  void repaint(int window);

private:
  // What a paint depends on besides the target's pixels.
  struct Shape {
    int client_width = 0, client_height = 0;
    WindowMode mode = WindowMode::windowed;
    int display_width = 0, display_height = 0;
    friend bool operator==(const Shape&, const Shape&) = default;
  };
  struct WindowState {
    Presenter* presenter = nullptr;
    bool active = false;
    bool painted = false;  // the client picture holds the target's last paint
    bool stale = false;    // a repaint was asked for
    Shape shape;           // as painted
  };
  Shape shape_of(int window, const WindowState& w) const;
  void paint_black(int window, WindowState& w);
  bool paint(int window, WindowState& w, trees::Node& target, bool quitting, bool whole);
  bool scale(int window, const PaintPlan& plan, ImageView frame, MutableImageView out);
  // Lays the overlay over window 0's picture and shows it; false when it drew nothing.
  bool show_with_overlay(int window, WindowState& w);

  LayerTree& tree_;
  WorkerPool* pool_;
  RowTier tier_;
  std::array<WindowState, window_count> windows_{};
  ScalingSwitches switches_;
  std::optional<WindowMode> mode_;
  std::optional<FitSize> display_;
  std::vector<std::uint8_t> scratch_;
  FrameScaler frame_scaler_;
  std::function<void()> frame_scaler_failed_;
  Overlay overlay_;
  LastBlit last_blit_;
};

}  // namespace kivra::graphics
