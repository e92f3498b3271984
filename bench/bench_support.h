#pragma once
// Pieces the benchmark programs share: timers that take the best of a few
// runs, and a
// picture that compresses like a game background (smooth gradients with a
// little grain) rather than like flat colour or noise.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kivra::bench {

// Best wall time of `runs` calls of f, in milliseconds.
template <class F>
double best_ms(int runs, F&& f) {
  double best = 1e30;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}

// Seconds per call of f: one call to warm up, then the best of `rounds`
// timed rounds of at least min_seconds each, since other programs on a
// shared machine slow some rounds down.
template <class F>
double seconds_per_call(F&& f, double min_seconds, int rounds = 9) {
  f();
  double best = 1e30;
  for (int round = 0; round < rounds; ++round) {
    int n = 0;
    const auto t0 = std::chrono::steady_clock::now();
    double elapsed = 0;
    do {
      f();
      ++n;
      elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    } while (elapsed < min_seconds);
    best = std::min(best, elapsed / n);
  }
  return best;
}

// Wall seconds of one call of f.
template <class F>
double seconds_of(F&& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

enum class Alpha { none, opaque, ramp };  // no fourth channel, 255, or a left-to-right ramp

// width x height pixels of 3 (Alpha::none) or 4 channels; the seed starts the grain.
inline std::vector<std::uint8_t> grain_gradient(int width, int height, Alpha alpha, std::uint32_t seed = 7) {
  const int channels = alpha == Alpha::none ? 3 : 4;
  std::vector<std::uint8_t> px(static_cast<std::size_t>(width) * height * channels);
  std::uint32_t s = seed;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      s = s * 1664525u + 1013904223u;
      const int grain = static_cast<int>(s >> 29);
      std::uint8_t* p = &px[(static_cast<std::size_t>(y) * width + x) * channels];
      p[0] = static_cast<std::uint8_t>(x * 255 / width + grain);
      p[1] = static_cast<std::uint8_t>(y * 255 / height + grain);
      p[2] = static_cast<std::uint8_t>((x + y) / 12 + grain);
      if (alpha == Alpha::opaque) p[3] = 255;
      if (alpha == Alpha::ramp) p[3] = static_cast<std::uint8_t>(x * 255 / width);
    }
  return px;
}

}  // namespace kivra::bench
