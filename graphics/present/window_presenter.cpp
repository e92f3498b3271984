/*
 * Follows the client size first, then hands the picture to the window unless it is empty.
 */
#include "graphics/present/window_presenter.h"

namespace kivra::graphics {

void WindowPresenter::show() {
  follow_client_size();
  if (image_.width() < 1 || image_.height() < 1) return;
  window_.present_bgra(image_.bytes().data(), image_.width(), image_.height(), image_.width() * 4);
}

}  // namespace kivra::graphics
