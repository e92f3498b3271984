/*
 * Computes the size of pixel storage, then allocates, resizes and copies it. A size must pass
 * check, which reports a refusal, before its byte count is dereferenced and handed to storage. A
 * null from storage becomes a report in allocate and resize but an exception in clone, which has
 * no reporter.
 */
#include "graphics/layers/pixel_buffer.h"

#include <cstring>
#include <new>

#include "platform/huge_pages.h"

namespace kivra::graphics {

std::optional<std::size_t> pixel_buffer_bytes(std::int64_t width, std::int64_t height) {
  if (width < 1 || height < 1 || width > max_pixel_width) return std::nullopt;
  const auto w = static_cast<std::size_t>(width);
  const auto h = static_cast<std::size_t>(height);
  const std::size_t row = w * 4;
  // Dividing first keeps the product below from overflowing, since h + 1 is then at most the
  // quotient. The four extra bytes can still pass the limit, hence the second test: at width 8192,
  // height 32767 gives 2^30 + 4 and is refused, while 32766 fits.
  if (h >= max_pixel_buffer_bytes / row) return std::nullopt;
  const std::size_t bytes = row * (h + 1) + 4;
  if (bytes > max_pixel_buffer_bytes) return std::nullopt;
  return bytes;
}

void PixelStorageRelease::operator()(std::uint8_t* bytes) const {
  ::operator delete[](bytes, std::align_val_t{alignment});
}

PixelBuffer::Storage PixelBuffer::storage(std::size_t bytes, bool zero) {
  constexpr std::size_t cache_line = 64;
  const bool huge = bytes >= platform::huge_page_bytes;
  // A huge buffer takes whole huge pages, so its last part streams as
  // fast as the rest; the slack is never touched.
  const std::size_t alignment = huge ? platform::huge_page_bytes : cache_line;
  // Rounds up to a multiple of alignment; the mask needs a power of two. With 64, 100 bytes
  // reserve 128.
  const std::size_t reserved = (bytes + alignment - 1) & ~(alignment - 1);
  auto* p = static_cast<std::uint8_t*>(
      ::operator new[](reserved, std::align_val_t{alignment}, std::nothrow));
  if (!p) return Storage(nullptr, PixelStorageRelease{alignment});
  // Advice before the first touch, so the pages are huge from the start.
  if (huge) platform::advise_huge_pages(p, reserved);
  if (zero) std::memset(p, 0, bytes);
  return Storage(p, PixelStorageRelease{alignment});
}

namespace {

bool check(std::int64_t width, std::int64_t height, Reporter& reporter) {
  // Tested first, because pixel_buffer_bytes refuses such widths too and they would get the memory
  // message.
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
  b.bytes_ = storage(b.capacity_);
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
    // Allocated beside the old storage, which the move below releases only once this has
    // succeeded.
    Storage fresh = storage(bytes);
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
  // No zero fill, as the copy overwrites the full capacity.
  b.bytes_ = storage(capacity_, false);
  if (!b.bytes_) throw std::bad_alloc();
  std::memcpy(b.bytes_.get(), bytes_.get(), capacity_);
  b.width_ = width_;
  b.height_ = height_;
  return b;
}

}  // namespace kivra::graphics
