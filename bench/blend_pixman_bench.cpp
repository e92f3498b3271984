// Our normal alpha blend at full opacity against pixman's OVER on
// a8r8g8b8 buffers of the same 1280 x 720 pixels, one thread.
#include <pixman.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "bench/bench_support.h"
#include "graphics/compositor/blend_tables.h"
#include "graphics/compositor/row_routines.h"

using namespace kivra::graphics;
namespace bench = kivra::bench;

int main() {
  constexpr int w = 1280, h = 720;
  std::vector<std::uint32_t> source(w * h + 1), target(w * h + 1), pix_source(w * h), pix_target(w * h);
  for (int i = 0; i < w * h; ++i) {
    // Alpha steps by 7, which shares no factor with 256, so each aligned run of 256 pixels holds
    // all 256 alpha values once; the shift moves the pattern by one every 2048 pixels.
    const std::uint32_t a = (i * 7 + (i >> 11)) & 0xFF;
    const std::uint32_t c = (i * 2654435761u) & 0xFFFFFF;
    source[i] = a << 24 | c;
    target[i] = 0xFF000000u | ((i * 40503u) & 0xFFFFFF);
    // pixman works on premultiplied colour: same alphas, scaled colours.
    const std::uint32_t r = ((c >> 16) & 0xFF) * a / 255, g = ((c >> 8) & 0xFF) * a / 255,
                        b = (c & 0xFF) * a / 255;
    // The division truncates, so 200 at alpha 128 becomes 100, and no colour exceeds its alpha, as
    // premultiplied pixels require.
    pix_source[i] = a << 24 | r << 16 | g << 8 | b;
    // An opaque pixel is the same in both forms, so both blends start from equal targets.
    pix_target[i] = target[i];
  }
  blend_tables();
  const RowTier tier = best_row_tier(true, true);
  const RowRoutines& routines = row_routines(tier);
  // pixman draws in the vectors' own memory, so they must outlive the images; the stride is in
  // bytes.
  pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, pix_source.data(), w * 4);
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, pix_target.data(), w * 4);
  // Alternating rounds, so a busy spell on the machine falls on both.
  double ours = 1e30, theirs = 1e30;
  for (int round = 0; round < 9; ++round) {
    // One untimed call, then at least 0.05 s of timed ones; the minimum is kept across the nine
    // rounds.
    ours = std::min(ours, bench::seconds_per_call([&] {
      auto* t = reinterpret_cast<std::uint8_t*>(target.data());
      const auto* s = reinterpret_cast<const std::uint8_t*>(source.data());
      for (int y = 0; y < h; ++y)
        routines.alpha[routine_index(blend_normal, 256)](t + y * w * 4, s + y * w * 4, 256, w);
    }, 0.05, 1));
    theirs = std::min(theirs, bench::seconds_per_call([&] {
      pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, 0, 0, w, h);
    }, 0.05, 1));
  }
  pixman_image_unref(src);
  pixman_image_unref(dst);
  std::printf("BENCH blend_%s_alpha_normal_1280x720_one_thread %.3f ms\n", row_tier_name(tier), ours * 1e3);
  std::printf("BENCH pixman_over_1280x720_one_thread %.3f ms\n", theirs * 1e3);
  // Above 1 our blend is the faster: 2 ms against 1 ms prints 2.00.
  std::printf("RATIO blend_normal_alpha_vs_pixman %.2f\n", theirs / ours);
  return 0;
}
