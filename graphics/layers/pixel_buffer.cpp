#include "graphics/layers/pixel_buffer.h"

#include <cstring>
#include <new>

namespace kivra::graphics {

std::optional<std::size_t> pixel_buffer_bytes(std::int64_t width, std::int64_t height) {
  if (width < 1 || height < 1 || width > max_pixel_width) return std::nullopt;
  const auto w = static_cast<std::size_t>(width);
  const auto h = static_cast<std::size_t>(height);
  const std::size_t row = w * 4;
  if (h >= max_pixel_buffer_bytes / row) return std::nullopt;
  const std::size_t bytes = row * (h + 1) + 4;
  if (bytes > max_pixel_buffer_bytes) return std::nullopt;
  return bytes;
}

namespace {

std::unique_ptr<std::uint8_t[]> zeroed(std::size_t bytes) {
  return std::unique_ptr<std::uint8_t[]>(new (std::nothrow) std::uint8_t[bytes]());
}

bool check(std::int64_t width, std::int64_t height, Reporter& reporter) {
  if (width > max_pixel_width) {
    reporter.error(msg_image_too_wide, true, {width, height});
    return false;
  }
  if (!pixel_buffer_bytes(width, height)) {
    reporter.error(msg_no_pixel_memory, true, {std::string(), width, height});
    return false;
  }
  return true;
}

}  // namespace

std::optional<PixelBuffer> PixelBuffer::allocate(std::int64_t width, std::int64_t height,
                                                 Reporter& reporter) {
  if (!check(width, height, reporter)) return std::nullopt;
  PixelBuffer b;
  b.capacity_ = *pixel_buffer_bytes(width, height);
  b.bytes_ = zeroed(b.capacity_);
  if (!b.bytes_) {
    reporter.error(msg_no_pixel_memory, true, {std::string(), width, height});
    return std::nullopt;
  }
  b.width_ = static_cast<int>(width);
  b.height_ = static_cast<int>(height);
  return b;
}

bool PixelBuffer::resize(std::int64_t width, std::int64_t height, Reporter& reporter) {
  if (!check(width, height, reporter)) return false;
  const std::size_t bytes = *pixel_buffer_bytes(width, height);
  if (bytes > capacity_) {
    auto fresh = zeroed(bytes);
    if (!fresh) {
      reporter.error(msg_no_pixel_memory, true, {std::string(), width, height});
      return false;
    }
    bytes_ = std::move(fresh);
    capacity_ = bytes;
  } else {
    std::memset(bytes_.get(), 0, capacity_);
  }
  width_ = static_cast<int>(width);
  height_ = static_cast<int>(height);
  return true;
}

PixelBuffer PixelBuffer::clone() const {
  PixelBuffer b;
  b.capacity_ = capacity_;
  b.bytes_.reset(new std::uint8_t[capacity_]);
  std::memcpy(b.bytes_.get(), bytes_.get(), capacity_);
  b.width_ = width_;
  b.height_ = height_;
  return b;
}

}  // namespace kivra::graphics
