#pragma once
// The presenter of a platform window: the client picture is the window's
// own surface (BGRA rows at the client size), painted in place and shown
// 1:1 by the window, so no copy of the frame is kept here. A top inset (the
// rows a menu bar takes) is left to whoever draws it: the picture is the
// client area below it.
#include <algorithm>

#include "graphics/present/presenter.h"
#include "platform/window.h"

namespace kivra::graphics {

class WindowPresenter final : public Presenter {
public:
  explicit WindowPresenter(platform::Window& window) : window_(window) {}
  int client_width() const override { return window_.size().width; }
  int client_height() const override { return std::max(0, window_.size().height - inset_); }
  void set_top_inset(int rows) { inset_ = std::max(0, rows); }
  int top_inset() const { return inset_; }
  void show() override;
  void show_area(const BlitRect& area) override;

private:
  void follow_client_size() override;
  platform::Window& window_;
  int inset_ = 0;
};

}  // namespace kivra::graphics
