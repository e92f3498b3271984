#include "graphics/present/presentation.h"

#include <algorithm>
#include <utility>

#include "graphics/present/nearest_scaler.h"
#include "graphics/present/smooth_scaler.h"

namespace kivra::graphics {

void Presentation::attach(int window, Presenter* presenter) {
  if (window < 0 || window >= window_count) return;
  windows_[window] = WindowState{};
  windows_[window].presenter = presenter;
  windows_[window].active = presenter != nullptr;
}

Presenter* Presentation::presenter(int window) const {
  return window >= 0 && window < window_count ? windows_[window].presenter : nullptr;
}

void Presentation::set_active(int window, bool active) {
  if (window >= 0 && window < window_count) windows_[window].active = active;
}

namespace {
struct TargetSize {
  int width = 0, height = 0;
};
TargetSize target_size(const LayerTree& tree) {
  trees::Node* t = tree.display_target(0);
  const LayerRecord* r = t ? layer_of(*t) : nullptr;
  return r ? TargetSize{r->width, r->height} : TargetSize{};
}
}  // namespace

WindowMode Presentation::current_mode() const {
  if (mode_) return *mode_;
  const Presenter* p = windows_[0].presenter;
  const TargetSize t = target_size(tree_);
  // Without a presenter there is no client size to compare, so the mode falls back to windowed.
  if (!p || (p->client_width() == t.width && p->client_height() == t.height))
    return WindowMode::windowed;
  return WindowMode::scaled_window;
}

FitSize Presentation::display_size() const {
  if (display_) return *display_;
  const TargetSize t = target_size(tree_);
  const Presenter* p = windows_[0].presenter;
  if (!p || current_mode() == WindowMode::windowed) return {t.width, t.height};
  // An empty client or target gives 0 x 0 here, which plan_paint answers with no paint.
  return fit_keeping_aspect(p->client_width(), p->client_height(), t.width, t.height);
}

void Presentation::repaint(int window) {
  if (window >= 0 && window < window_count) windows_[window].stale = true;
}

Presentation::Shape Presentation::shape_of(int window, const WindowState& w) const {
  Shape shape{w.presenter->client_width(), w.presenter->client_height(), WindowMode::windowed, 0, 0};
  if (window == 0) {
    shape.mode = current_mode();
    const FitSize d = display_size();
    shape.display_width = d.width;
    shape.display_height = d.height;
  }
  return shape;
}

void Presentation::present_frame(bool quitting) {
  for (int w = 0; w < window_count; ++w) present_window(w, quitting);
}

void Presentation::paint_black(int window, WindowState& w) {
  w.presenter->fill_black();
  if (!show_with_overlay(window, w)) w.presenter->show();
}

void Presentation::set_frame_scaler(FrameScaler scaler, std::function<void()> failed) {
  frame_scaler_ = std::move(scaler);
  frame_scaler_failed_ = std::move(failed);
  windows_[0].stale = true;  // the picture shown was scaled the other way
}

bool Presentation::show_with_overlay(int window, WindowState& w) {
  if (window != 0 || !overlay_) return false;
  if (!overlay_(w.presenter->client_image().mutable_view())) return false;
  w.presenter->show();
  return true;
}

bool Presentation::present_window(int window, bool quitting) {
  if (window < 0 || window >= window_count) return false;
  WindowState& w = windows_[window];
  if (!w.presenter) return false;
  trees::Node* target = tree_.display_target(window);
  LayerRecord* s = target ? layer_of(*target) : nullptr;
  if (!w.active || !s || !s->visible) {
    paint_black(window, w);
    w.painted = false;
    return false;
  }
  const bool whole = !w.painted || w.stale || shape_of(window, w) != w.shape;
  if ((!s->modified && !w.painted) || (!whole && !s->modified)) {
    // The window still shows this picture; an overlay changes on its own.
    show_with_overlay(window, w);
    return false;
  }
  return paint(window, w, *target, quitting, whole);
}

bool Presentation::scale(int window, const PaintPlan& plan, ImageView frame, MutableImageView out) {
  if (window == 0 && frame_scaler_) {
    if (frame_scaler_(frame, out)) return true;
    frame_scaler_ = {};
    switches_.smooth = true;
    if (auto failed = std::exchange(frame_scaler_failed_, {})) failed();
    return smooth_scale_whole(out, frame, pool_, tier_);
  }
  return plan.scaler == Scaler::smooth ? smooth_scale_whole(out, frame, pool_, tier_)
                                       : nearest_scale(out, frame, 0, 0, frame.width - 1, frame.height - 1, pool_);
}

bool Presentation::paint(int window, WindowState& w, trees::Node& target, bool quitting, bool whole) {
  LayerRecord& s = *layer_of(target);
  const PixelBuffer* pixels = s.current_pixels();
  if (!pixels) return false;
  // The record's size never claims more than its buffer holds.
  const int fw = std::min(s.width, pixels->width()), fh = std::min(s.height, pixels->height());
  const Rect frame_rect = Rect::of_size(0, 0, fw, fh);
  // Only what was recomposed, unless the window needs its whole picture.
  s.present_rect = whole || s.present_rect.empty() ? frame_rect : s.present_rect.intersect(frame_rect);

  PaintInput in;
  in.window = window;
  in.mode = window == 0 ? current_mode() : WindowMode::windowed;
  in.client_width = w.presenter->client_width();
  in.client_height = w.presenter->client_height();
  const FitSize display = window == 0 ? display_size() : FitSize{fw, fh};
  in.display_width = display.width;
  in.display_height = display.height;
  in.switches = switches_;
  in.target_width = fw;
  in.target_height = fh;
  in.target_x = s.x;
  in.target_y = s.y;
  in.present_rect = s.present_rect;
  in.quitting = quitting;
  const PaintPlan plan = plan_paint(in);
  if (!plan.paint) return false;

  const ImageView frame{pixels->data(), fw, fh, pixels->stride()};
  std::size_t bytes = 0;
  if (plan.scaler == Scaler::none) {
    bytes = w.presenter->blit(frame, plan.blit);
  } else {
    const std::size_t stride = static_cast<std::size_t>(plan.scaled_width) * 4;
    scratch_.assign(stride * (static_cast<std::size_t>(plan.scaled_height) + 1) + 4, 0);
    const MutableImageView out{scratch_.data(), plan.scaled_width, plan.scaled_height, stride};
    if (!scale(window, plan, frame, out)) return false;
    bytes = w.presenter->blit(out, plan.blit);
  }
  last_blit_ = {plan.blit, bytes, window};
  if (show_with_overlay(window, w)) {
    // Shown whole: the overlay's place changed too.
  } else if (whole) {
    w.presenter->show();
  } else {
    w.presenter->show_area(plan.blit);
  }
  w.painted = true;
  w.stale = false;
  w.shape = shape_of(window, w);
  return true;
}

}  // namespace kivra::graphics
