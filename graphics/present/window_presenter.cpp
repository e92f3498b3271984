#include "graphics/present/window_presenter.h"

namespace kivra::graphics {

void WindowPresenter::follow_client_size() {
  const platform::Size size = window_.size();
  const platform::Surface surface = window_.surface(size.width, size.height);
  image_ = ClientImage(surface.pixels, surface.width, surface.height);
}

void WindowPresenter::show() {
  follow_client_size();
  if (image_.width() < 1 || image_.height() < 1) return;
  window_.present_surface();
}

}  // namespace kivra::graphics
