#pragma once
// A layer's pixel buffer: BGRA rows top to bottom, stride width * 4, stored
// zero-filled in width * 4 * (height + 1) + 4 bytes (a spare row and four
// spare bytes that row routines may touch past the last pixel). The buffer
// keeps its capacity, so a resize that fits reuses the storage, and a
// layer's size fields can never claim more pixels than the buffer holds.
// Rows start cache-line aligned; a buffer of a huge page or more starts on a
// huge page and asks for huge pages, since compositing streams whole
// full-screen buffers from memory every frame.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "base/report.h"

namespace kivra::graphics {

inline constexpr int max_pixel_width = 8192;
// Refuses buffers above 1 GiB: a script's size must not exhaust memory.
inline constexpr std::size_t max_pixel_buffer_bytes = std::size_t{1} << 30;

inline constexpr int msg_image_too_wide = 100010;  // arguments: width, height
inline constexpr int msg_no_pixel_memory = 104030; // arguments: name, width, height

// Bytes for a w x h buffer, or nothing when w or h is below 1, w exceeds
// max_pixel_width or the size exceeds max_pixel_buffer_bytes.
std::optional<std::size_t> pixel_buffer_bytes(std::int64_t width, std::int64_t height);

// Frees a pixel buffer's storage with the alignment it was allocated with.
struct PixelStorageRelease {
  std::size_t alignment = 0;
  void operator()(std::uint8_t* bytes) const;
};

class PixelBuffer {
public:
  // A zero-filled buffer, or nothing after a report (100010 for a width
  // above the limit, 104030 for any other size that cannot be held).
  static std::optional<PixelBuffer> allocate(std::int64_t width, std::int64_t height,
                                             Reporter& reporter);

  PixelBuffer(PixelBuffer&&) noexcept = default;
  PixelBuffer& operator=(PixelBuffer&&) noexcept = default;

  int width() const { return width_; }
  int height() const { return height_; }
  std::size_t stride() const { return static_cast<std::size_t>(width_) * 4; }
  std::size_t capacity() const { return capacity_; }
  std::uint8_t* data() { return bytes_.get(); }
  const std::uint8_t* data() const { return bytes_.get(); }
  std::uint8_t* row(int y) { return bytes_.get() + stride() * static_cast<std::size_t>(y); }
  const std::uint8_t* row(int y) const {
    return bytes_.get() + stride() * static_cast<std::size_t>(y);
  }
  std::uint8_t* pixel(int x, int y) { return row(y) + static_cast<std::size_t>(x) * 4; }
  const std::uint8_t* pixel(int x, int y) const { return row(y) + static_cast<std::size_t>(x) * 4; }

  // New size, zero-filled, in place when the capacity suffices; false after
  // a report (the buffer is then unchanged).
  bool resize(std::int64_t width, std::int64_t height, Reporter& reporter);
  PixelBuffer clone() const;

private:
  using Storage = std::unique_ptr<std::uint8_t[], PixelStorageRelease>;
  // Zero-filled unless told otherwise; null when memory runs out.
  static Storage storage(std::size_t bytes, bool zero = true);

  PixelBuffer() = default;
  Storage bytes_;
  std::size_t capacity_ = 0;
  int width_ = 0, height_ = 0;
};

}  // namespace kivra::graphics
