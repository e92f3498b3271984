#pragma once
// The memory behind a window's surface, for backends that keep the picture
// in main memory (headless; SDL, which uploads it on present).
#include <cstdint>
#include <vector>

#include "platform/window.h"

namespace kivra::platform {

class SurfaceMemory {
public:
  // Brings the memory to width x height (opaque black when the size changes).
  Surface at(int width, int height) {
    if (width < 1 || height < 1) return {};
    if (width != width_ || height != height_) {
      width_ = width;
      height_ = height;
      bytes_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
      for (std::size_t i = 3; i < bytes_.size(); i += 4) bytes_[i] = 0xFF;
    }
    return current();
  }
  Surface current() const {
    if (bytes_.empty()) return {};
    return {const_cast<std::uint8_t*>(bytes_.data()), width_, height_};
  }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

private:
  std::vector<std::uint8_t> bytes_;
  int width_ = 0, height_ = 0;
};

}  // namespace kivra::platform
