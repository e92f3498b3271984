#pragma once
// Views of BGRA pictures for the scalers and presenters: a pointer, a size
// and a row stride, read-only or writable. A view never owns its pixels;
// pixel buffers, scratch frames and client images all hand out views.
#include <cstddef>
#include <cstdint>

#include "graphics/layers/pixel_buffer.h"

namespace kivra::graphics {

struct ImageView {
  const std::uint8_t* pixels = nullptr;
  int width = 0, height = 0;
  std::size_t stride = 0;  // bytes from one row to the next

  const std::uint8_t* row(int y) const { return pixels + stride * static_cast<std::size_t>(y); }
  bool empty() const { return !pixels || width < 1 || height < 1; }
};

struct MutableImageView {
  std::uint8_t* pixels = nullptr;
  int width = 0, height = 0;
  std::size_t stride = 0;

  std::uint8_t* row(int y) const { return pixels + stride * static_cast<std::size_t>(y); }
  bool empty() const { return !pixels || width < 1 || height < 1; }
  operator ImageView() const { return {pixels, width, height, stride}; }
};

inline ImageView view_of(const PixelBuffer& b) { return {b.data(), b.width(), b.height(), b.stride()}; }
inline MutableImageView view_of(PixelBuffer& b) { return {b.data(), b.width(), b.height(), b.stride()}; }

}  // namespace kivra::graphics
