#include "files/screen_read_back.h"

#include <cstring>

namespace kivra::files {
namespace {

// The alpha byte of a little-endian BGRA pixel read as one number.
constexpr std::uint32_t kOpaque = 0xFF000000u;

}  // namespace

bool copy_surface(const SurfaceView& surface, std::uint8_t* dst, std::int32_t width,
                  std::int32_t height) {
  if (!surface.pixels || !dst || width < 1 || height < 1) return false;
  if (surface.width != width || surface.height != height) return false;
  const std::size_t row_bytes = static_cast<std::size_t>(width) * 4;
  if (surface.pitch < row_bytes) return false;
  for (std::int32_t y = 0; y < height; ++y) {
    const std::int32_t from = surface.bottom_up ? height - 1 - y : y;
    const std::uint8_t* src = surface.pixels + surface.pitch * static_cast<std::size_t>(from);
    std::uint8_t* out = dst + row_bytes * static_cast<std::size_t>(y);
    // Whole pixels at a time, so the compiler can widen the loop.
    for (std::size_t x = 0; x < row_bytes; x += 4) {
      std::uint32_t v;
      std::memcpy(&v, src + x, 4);
      v |= kOpaque;
      std::memcpy(out + x, &v, 4);
    }
  }
  return true;
}

bool read_back_screen(const ScreenSource& source, graphics::LayerRecord& screen_layer) {
  if (!source || !screen_layer.owned_pixels) return false;
  auto surface = source();
  if (!surface) return false;
  graphics::PixelBuffer& buffer = *screen_layer.owned_pixels;
  if (buffer.width() != screen_layer.width || buffer.height() != screen_layer.height) return false;
  if (!copy_surface(*surface, buffer.data(), buffer.width(), buffer.height())) return false;
  screen_layer.pixels_changed();
  return true;
}

}  // namespace kivra::files
