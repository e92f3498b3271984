#include "graphics/present/window_presenter.h"

namespace kivra::graphics {

void WindowPresenter::follow_client_size() {
  const platform::Size size = window_.size();
  const platform::Surface surface = window_.surface(size.width, size.height);
  const int inset = std::min(inset_, surface.height);
  std::uint8_t* below = surface.pixels ? surface.pixels + static_cast<std::size_t>(inset) * static_cast<std::size_t>(surface.width) * 4 : nullptr;
  image_ = ClientImage(surface.height > inset ? below : nullptr, surface.width, surface.height - inset);
}

void WindowPresenter::show() {
  follow_client_size();
  if (image_.width() < 1 || image_.height() < 1) return;
  window_.present_surface();
}

void WindowPresenter::show_area(const BlitRect& area) {
  follow_client_size();
  if (image_.width() < 1 || image_.height() < 1) return;
  window_.present_surface_area(static_cast<int>(area.x), static_cast<int>(area.y) + inset_, static_cast<int>(area.width),
                               static_cast<int>(area.height));
}

}  // namespace kivra::graphics
