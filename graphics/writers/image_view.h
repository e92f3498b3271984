#pragma once
// The picture a writer saves: BGRA rows top to bottom at a given stride,
// and whether the alpha bytes mean anything (without alpha the picture is
// saved opaque whatever its fourth bytes hold).
#include <cstddef>
#include <cstdint>

namespace kivra::writers {

struct ImageView {
  std::int32_t width = 0;
  std::int32_t height = 0;
  const std::uint8_t* pixels = nullptr;
  std::size_t stride = 0;  // bytes from one row to the next, at least width * 4
  bool has_alpha = false;

  const std::uint8_t* row(std::int32_t y) const {
    return pixels + stride * static_cast<std::size_t>(y);
  }
  bool usable() const {
    return pixels != nullptr && width >= 1 && height >= 1 &&
           stride >= static_cast<std::size_t>(width) * 4;
  }
};

}  // namespace kivra::writers
