#pragma once
// What every decoder's result must satisfy, whatever bytes it was given:
// a success has a size within the limits, a buffer of exactly the engine's
// size with zero spare bytes, and no fully transparent pixel other than the
// filler, and a picture holding such a pixel carries the alpha flag (else it
// would show as grey); a failure has no size. A broken promise aborts the
// fuzz run.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "graphics/decoders/decoded_image.h"

namespace kivra::decoders::fuzz {

// Inputs that declare pictures above this many pixels are skipped: their
// paths are the same as for small ones, and filling a buffer of hundreds of
// megabytes per run would leave little time for anything else.
inline constexpr std::uint64_t kMaxFuzzPixels = 1u << 20;

inline std::uint32_t le(const std::uint8_t* data, std::size_t size, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = 0; i < bytes; ++i)
    if (at + i < size) v |= static_cast<std::uint32_t>(data[at + i]) << (8 * i);
  return v;
}
inline std::uint32_t be(const std::uint8_t* data, std::size_t size, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i)
    if (at + i < size) v |= static_cast<std::uint32_t>(data[at + i]) << (24 - 8 * i);
  return v;
}
inline bool too_big(std::int64_t w, std::int64_t h) {
  return w > 0 && h > 0 && static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h) > kMaxFuzzPixels;
}

inline void check_result(const DecodedImage& r) {
  if (!r.ok()) {
    if (r.width != 0 || r.height != 0) std::abort();
    return;
  }
  if (!image_size_ok(r.width, r.height)) std::abort();
  const std::size_t w = static_cast<std::size_t>(r.width), h = static_cast<std::size_t>(r.height);
  if (r.pixels.size() != pixel_buffer_bytes(w, h)) std::abort();
  for (std::size_t i = w * 4 * h; i < r.pixels.size(); ++i)
    if (r.pixels[i] != 0) std::abort();
  for (std::size_t i = 0; i < w * h * 4; i += 4) {
    if (r.pixels[i + 3] != 0) continue;
    if (r.pixels[i] != 0x80 || r.pixels[i + 1] != 0x80 || r.pixels[i + 2] != 0x80) std::abort();
    if (!r.has_alpha) std::abort();
  }
}

}  // namespace kivra::decoders::fuzz
