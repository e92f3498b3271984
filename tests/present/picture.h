#pragma once
// Small pictures for the presentation tests: a buffer with the layer
// layout, filled by a function of (x, y).
#include <cstdint>
#include <functional>
#include <vector>

#include "base/image_view.h"

namespace kivra::graphics::testing {

struct Picture {
  int width, height;
  std::vector<std::uint8_t> bytes;
  Picture(int w, int h) : width(w), height(h), bytes(std::size_t(w) * 4 * (h + 1) + 4, 0) {}
  Picture(int w, int h, const std::function<std::uint32_t(int, int)>& f) : Picture(w, h) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) set(x, y, f(x, y));
  }
  void set(int x, int y, std::uint32_t v) {
    std::uint8_t* p = &bytes[(std::size_t(y) * width + x) * 4];
    p[0] = v & 0xFF;
    p[1] = (v >> 8) & 0xFF;
    p[2] = (v >> 16) & 0xFF;
    p[3] = v >> 24;
  }
  std::uint32_t at(int x, int y) const {
    const std::uint8_t* p = &bytes[(std::size_t(y) * width + x) * 4];
    return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t{p[3]} << 24;
  }
  std::uint8_t channel(int x, int y, int c) const { return bytes[(std::size_t(y) * width + x) * 4 + c]; }
  ImageView view() const { return {bytes.data(), width, height, std::size_t(width) * 4}; }
  MutableImageView out() { return {bytes.data(), width, height, std::size_t(width) * 4}; }
};

// Blue = x, green = y: every output pixel tells where it came from.
inline std::uint32_t coordinates(int x, int y) { return 0xFF000000u | (std::uint32_t(y) << 8) | std::uint32_t(x); }

}  // namespace kivra::graphics::testing
