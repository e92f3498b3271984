#include "graphics/present/presenter.h"

#include <algorithm>
#include <cstring>

namespace kivra::graphics {

void ClientImage::fill_black() {
  const std::size_t size = bytes().size();
  for (std::size_t i = 3; i < size; i += 4) {
    pixels_[i - 3] = pixels_[i - 2] = pixels_[i - 1] = 0;
    pixels_[i] = 0xFF;
  }
}

std::size_t ClientImage::blit(ImageView frame, const BlitRect& r) {
  if (frame.empty() || width_ < 1 || height_ < 1) return 0;
  // Clip the source rectangle to the frame, then the target to the picture,
  // moving both together.
  std::int64_t sx = r.source_x, sy = r.source_y, x = r.x, y = r.y, w = r.width, h = r.height;
  auto clip = [&](std::int64_t& a, std::int64_t& b, std::int64_t& len, std::int64_t limit) {
    if (a < 0) {
      len += a;
      b -= a;
      a = 0;
    }
    len = std::min(len, limit - a);
  };
  clip(sx, x, w, frame.width);
  clip(sy, y, h, frame.height);
  clip(x, sx, w, width_);
  clip(y, sy, h, height_);
  if (w <= 0 || h <= 0) return 0;
  const std::size_t bytes = static_cast<std::size_t>(w) * 4;
  for (std::int64_t k = 0; k < h; ++k)
    std::memcpy(pixels_ + (static_cast<std::size_t>(y + k) * width_ + x) * 4,
                frame.row(static_cast<int>(sy + k)) + sx * 4, bytes);
  return bytes * static_cast<std::size_t>(h);
}

std::uint32_t ClientImage::pixel(int x, int y) const {
  const std::uint8_t* p = pixels_ + (static_cast<std::size_t>(y) * width_ + x) * 4;
  return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t{p[3]} << 24;
}

void MemoryPresenter::follow_client_size() {
  const int w = std::max(0, width_), h = std::max(0, height_);
  if (image_.width() == w && image_.height() == h && !memory_.empty()) return;
  memory_.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 0);
  image_ = ClientImage(memory_.data(), w, h);
  image_.fill_black();
}

void Presenter::fill_black() {
  follow_client_size();
  image_.fill_black();
}

std::size_t Presenter::blit(ImageView frame, const BlitRect& rect) {
  follow_client_size();
  return image_.blit(frame, rect);
}

std::size_t MemoryPresenter::blit(ImageView frame, const BlitRect& rect) {
  // Stores the rectangle as requested, before clipping; the byte count reflects the clipped copy.
  last_blit_ = rect;
  last_bytes_ = Presenter::blit(frame, rect);
  ++blits_;
  return last_bytes_;
}

void MemoryPresenter::fill_black() {
  Presenter::fill_black();
  ++blacks_;
}

}  // namespace kivra::graphics
