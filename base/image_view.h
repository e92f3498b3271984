#pragma once
// Views of BGRA pictures: a pointer, a size, a row stride and whether the
// alpha bytes mean anything, read-only or writable. A view never owns its
// pixels; pixel buffers, scratch frames, client images and the pictures the
// writers save all hand out views. Without alpha a writer saves the picture
// opaque whatever its fourth bytes hold; the scalers and presenters copy
// all four bytes regardless.
#include <cstddef>
#include <cstdint>

namespace kivra {

struct ImageView {
  const std::uint8_t* pixels = nullptr;
  int width = 0, height = 0;
  std::size_t stride = 0;  // bytes from one row to the next
  bool has_alpha = false;

  const std::uint8_t* row(int y) const { return pixels + stride * static_cast<std::size_t>(y); }
  bool empty() const { return !pixels || width < 1 || height < 1; }
  // Not empty, and each row holds its width of four-byte pixels.
  bool usable() const { return !empty() && stride >= static_cast<std::size_t>(width) * 4; }
};

struct MutableImageView {
  std::uint8_t* pixels = nullptr;
  int width = 0, height = 0;
  std::size_t stride = 0;

  std::uint8_t* row(int y) const { return pixels + stride * static_cast<std::size_t>(y); }
  bool empty() const { return !pixels || width < 1 || height < 1; }
  operator ImageView() const { return {pixels, width, height, stride}; }
};

}  // namespace kivra
