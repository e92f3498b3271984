// Row routine throughput per tier, family, mode and opacity (one thread),
// and the normal alpha blend against a plain memcpy of the same buffers.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/bench_support.h"
#include "graphics/compositor/blend_tables.h"
#include "graphics/compositor/mask_weights.h"
#include "graphics/compositor/row_routines.h"

using namespace kivra::graphics;
namespace bench = kivra::bench;

namespace {

struct Buffers {
  int width, height;
  std::vector<std::uint8_t> target, source, mask;
  Buffers(int w, int h) : width(w), height(h), target(w * 4 * h + 4), source(target.size()), mask(target.size()) {
    for (std::size_t i = 0; i < target.size(); ++i) {
      target[i] = static_cast<std::uint8_t>(i * 7);
      source[i] = static_cast<std::uint8_t>(i * 13 + (i >> 9));
      mask[i] = static_cast<std::uint8_t>(i >> 4);
    }
  }
};

enum Family { opaque, alpha, masked, masked_alpha };
const char* family_name[] = {"opaque", "alpha", "masked", "masked_alpha"};

void pass(const RowRoutines& r, Family f, int mode, int o, const MaskWeights& w, Buffers& b) {
  const std::size_t stride = static_cast<std::size_t>(b.width) * 4;
  for (int y = 0; y < b.height; ++y) {
    std::uint8_t* t = b.target.data() + stride * y;
    const std::uint8_t* s = b.source.data() + stride * y;
    const std::uint8_t* m = b.mask.data() + stride * y;
    switch (f) {
      case opaque: r.opaque[routine_index(mode, o)](t, s, o, b.width); break;
      case alpha: r.alpha[routine_index(mode, o)](t, s, o, b.width); break;
      case masked: r.masked[routine_index(mode, o)](t, s, m, w.weight, b.width); break;
      case masked_alpha: r.masked_alpha[mode](t, s, m, w.weight, b.width); break;
    }
  }
}

}  // namespace

int main() {
  blend_tables();
  const MaskWeights weights = build_mask_weights(256, 128, 64);
  const char* mode_name[blend_mode_count] = {
      "normal", "add", "subtract", "multiply", "divide", "screen", "lighten",
      "darken", "difference", "exclusion", "overlay", "colour_dodge", "colour_burn",
      "linear_burn", "hard_light", "soft_light", "vivid_light", "linear_light", "pin_light"};
  // Every routine: mode x family x opacity (the masked alpha family has no
  // opacity of its own) through `each`.
  auto each_routine = [&](auto&& each) {
    for (int f = 0; f < 4; ++f)
      for (int mode = 0; mode < blend_mode_count; ++mode)
        for (int o : {256, 128}) {
          if (f == masked_alpha && o != 256) continue;
          each(Family(f), mode, o);
        }
  };

  // Rows of 1280 and 1279 pixels in the first cache level, every tier.
  Buffers in_cache(1280, 4), odd(1279, 4);
  for (RowTier tier : {RowTier::scalar, RowTier::sse2, RowTier::avx2}) {
    if (!row_tier_supported(tier)) continue;
    const RowRoutines& r = row_routines(tier);
    each_routine([&](Family f, int mode, int o) {
      for (Buffers* b : {&in_cache, &odd}) {
        const double t = bench::seconds_per_call([&] { pass(r, f, mode, o, weights, *b); }, 0.004, 5);
        std::printf("BENCH blend_%s_%s_%s_o%d_w%d %.0f Mpx/s\n", row_tier_name(tier),
                    family_name[f], mode_name[mode], o, b->width, b->width * b->height / t / 1e6);
      }
    });
  }

  // Frame-sized buffers out of the caches (3840 x 2160, in memory), the
  // tier this processor draws with.
  const RowTier best = best_row_tier(true, true);
  const RowRoutines& r = row_routines(best);
  Buffers uhd(3840, 2160);
  each_routine([&](Family f, int mode, int o) {
    const double t = bench::seconds_per_call([&] { pass(r, f, mode, o, weights, uhd); }, 0.02, 3);
    std::printf("BENCH blend_%s_%s_%s_o%d_3840x2160 %.0f Mpx/s\n", row_tier_name(best),
                family_name[f], mode_name[mode], o, 3840.0 * 2160 / t / 1e6);
  });

  Buffers hd(1280, 720);
  // The blend and a copy of the same bytes between the same warm buffers,
  // in many short alternating rounds, so a busy spell on the shared machine
  // falls on both and the best round of each is one it missed.
  double t_blend = 1e30, t_copy = 1e30;
  for (int round = 0; round < 60; ++round) {
    t_blend = std::min(t_blend, bench::seconds_per_call([&] { pass(r, alpha, blend_normal, 256, weights, hd); },
                                         0.003, 1));
    t_copy = std::min(t_copy, bench::seconds_per_call([&] {
      std::memcpy(hd.target.data(), hd.source.data(), hd.target.size());
      asm volatile("" ::: "memory");
    }, 0.003, 1));
  }
  std::printf("BENCH blend_%s_alpha_normal_1280x720 %.3f ms\n", row_tier_name(best), t_blend * 1e3);
  std::printf("BENCH memcpy_1280x720 %.3f ms\n", t_copy * 1e3);
  std::printf("RATIO blend_normal_alpha_vs_memcpy %.2f\n", t_copy / t_blend);
  return 0;
}
