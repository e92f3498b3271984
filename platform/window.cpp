#include "platform/window.h"

#include <cstring>

namespace kivra::platform {

void Window::present_bgra(const std::uint8_t* pixels, int width, int height, int stride) {
  if (pixels && width > 0 && height > 0 && stride >= width * 4) {
    const Surface target = surface(width, height);
    const auto row = static_cast<std::size_t>(width) * 4;
    if (!target.empty())
      for (int y = 0; y < height; ++y)
        std::memcpy(target.pixels + row * static_cast<std::size_t>(y),
                    pixels + static_cast<std::size_t>(stride) * static_cast<std::size_t>(y), row);
  }
  present_surface();
}

}  // namespace kivra::platform
