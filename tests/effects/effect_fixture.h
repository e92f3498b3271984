#pragma once
// Fixtures of the effect tests: coordinate-coded pictures (blue = x,
// green = y, so each result pixel names the source pixel it came from),
// records holding them, and pixel accessors. The names the tests use most
// are brought into kivra::graphics, where every effect test lives.
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>

#include "base/report.h"
#include "graphics/effects/operations.h"

namespace kivra::graphics::testing {

struct Px {
  int b = 0, g = 0, r = 0, a = 0;
  friend bool operator==(const Px&, const Px&) = default;
};

inline Px px(const PixelBuffer& buf, int x, int y) {
  const std::uint8_t* p = buf.pixel(x, y);
  return {p[0], p[1], p[2], p[3]};
}
inline void set(PixelBuffer& buf, int x, int y, Px v) {
  std::uint8_t* p = buf.pixel(x, y);
  p[0] = std::uint8_t(v.b), p[1] = std::uint8_t(v.g), p[2] = std::uint8_t(v.r), p[3] = std::uint8_t(v.a);
}

inline PixelBuffer make_buffer(int w, int h, const std::function<Px(int, int)>& f) {
  RecordingReporter rep;
  PixelBuffer b = *PixelBuffer::allocate(w, h, rep);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) set(b, x, y, f(x, y));
  return b;
}
// Every channel of every pixel drawn from a generator seeded with seed.
inline PixelBuffer noise(int w, int h, std::uint32_t seed) {
  std::mt19937 g(seed);
  return make_buffer(w, h, [&](int, int) { return Px{int(g() & 255), int(g() & 255), int(g() & 255), int(g() & 255)}; });
}
// Blue = x, green = y, red = 7, alpha 255.
inline PixelBuffer coded(int w, int h, int alpha = 255) {
  return make_buffer(w, h, [alpha](int x, int y) { return Px{x, y, 7, alpha}; });
}
inline LayerRecord record_with(PixelBuffer b, bool has_alpha = false) {
  LayerRecord r;
  install_image(r, std::move(b));
  r.has_alpha = has_alpha;
  return r;
}
inline bool same_pixels(const PixelBuffer& a, const PixelBuffer& b) {
  if (a.width() != b.width() || a.height() != b.height()) return false;
  for (int y = 0; y < a.height(); ++y)
    if (std::memcmp(a.row(y), b.row(y), a.stride()) != 0) return false;
  return true;
}

inline FilterArgs args(std::uint32_t value = 0, std::uint32_t value_2 = 0, std::int64_t direction = 0) {
  FilterArgs a;
  a.value = value, a.value_2 = value_2, a.direction = direction;
  return a;
}
template <class Random>
FilterArgs random_args(std::uint32_t value, Random r) {
  FilterArgs a = args(value);
  a.random = std::move(r);
  return a;
}

// A source, an optional destination and a recording of the marks.
struct Scene {
  RecordingReporter reporter;
  LayerRecord source;
  LayerRecord dest;
  int marks = 0;
  EffectTarget target(bool with_dest = false, WorkerPool* pool = nullptr) {
    return EffectTarget{source, with_dest ? &dest : nullptr, nullptr, reporter,
                        [this](LayerRecord&) { ++marks; }, pool};
  }
};

}  // namespace kivra::graphics::testing

namespace kivra::graphics {
using testing::coded;
using testing::make_buffer;
using testing::noise;
using testing::Px;
using testing::px;
using testing::record_with;
using testing::same_pixels;
using testing::Scene;
}  // namespace kivra::graphics
