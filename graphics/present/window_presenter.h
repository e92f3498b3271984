#pragma once
// The presenter of a platform window: the client picture is handed to the
// window as BGRA rows, drawn 1:1 (the SDL window uploads it into a
// streaming ARGB8888 texture, whose bytes are the same, without scaling).
#include "graphics/present/presenter.h"
#include "platform/window.h"

namespace kivra::graphics {

class WindowPresenter final : public Presenter {
public:
  explicit WindowPresenter(platform::Window& window) : window_(window) {}
  int client_width() const override { return window_.size().width; }
  int client_height() const override { return window_.size().height; }
  void show() override;

private:
  platform::Window& window_;
};

}  // namespace kivra::graphics
