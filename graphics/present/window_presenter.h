#pragma once
// The presenter of a platform window: the client picture is the window's
// own surface (BGRA rows at the client size), painted in place and shown
// 1:1 by the window, so no copy of the frame is kept here.
#include "graphics/present/presenter.h"
#include "platform/window.h"

namespace kivra::graphics {

class WindowPresenter final : public Presenter {
public:
  explicit WindowPresenter(platform::Window& window) : window_(window) {}
  int client_width() const override { return window_.size().width; }
  int client_height() const override { return window_.size().height; }
  void show() override;
  void show_area(const BlitRect& area) override;

private:
  void follow_client_size() override;
  platform::Window& window_;
};

}  // namespace kivra::graphics
