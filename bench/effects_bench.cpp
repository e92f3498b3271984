// Image effects: each resampler 1280 x 720 -> 1920 x 1080 and the blurs at
// radius 8 and 40 on 1280 x 720, with one and four workers, each against a
// memcpy of its output bytes; a cross-fade of two 1280 x 720 layers against
// the frame budget (60 frames a second); per-pixel colour effects at 1080p.
#include <cstdio>
#include <cstring>
#include <memory>

#include "base/report.h"
#include "base/worker_pool.h"
#include "bench/bench_support.h"
#include "graphics/effects/operations.h"

using namespace kivra;
using namespace kivra::graphics;

namespace {

RecordingReporter reporter;

PixelBuffer picture(int w, int h) {
  PixelBuffer b = *PixelBuffer::allocate(w, h, reporter);
  const std::vector<std::uint8_t> px = bench::grain_gradient(w, h, bench::Alpha::ramp);
  for (int y = 0; y < h; ++y) std::memcpy(b.row(y), &px[std::size_t(y) * w * 4], std::size_t(w) * 4);
  return b;
}

double memcpy_ms(int w, int h) {
  std::vector<std::uint8_t> a(std::size_t(w) * h * 4, 1), b(a.size());
  return bench::best_ms(20, [&] { std::memcpy(b.data(), a.data(), a.size()); });
}

void report(const char* name, unsigned threads, double ms, double floor_ms) {
  std::printf("BENCH %s_%ut %.3f ms\n", name, threads, ms);
  std::printf("RATIO %s_%ut_vs_memcpy %.3f\n", name, threads, floor_ms / ms);
}

}  // namespace

int main() {
  WorkerPool four(4);
  const PixelBuffer src = picture(1280, 720);
  const double copy1080 = memcpy_ms(1920, 1080), copy720 = memcpy_ms(1280, 720);
  std::printf("BENCH memcpy_1080p %.3f ms\nBENCH memcpy_720p %.3f ms\n", copy1080, copy720);

  struct Resampler {
    const char* name;
    int variant;
  } resamplers[] = {{"resize_nearest", 10}, {"resize_smooth", 21}, {"resize_bicubic", 31},
                    {"resize_supersample", 41}, {"resize_lanczos", 51}};
  for (const Resampler& r : resamplers) {
    for (WorkerPool* pool : {static_cast<WorkerPool*>(nullptr), &four}) {
      LayerRecord s, d;
      install_image(s, src.clone());
      install_image(d, *PixelBuffer::allocate(1920, 1080, reporter));  // reused each round
      EffectTarget t{s, &d, nullptr, reporter, {}, pool};
      const ResizeArgs a{0, 0, 1279 * 100, 719 * 100, 1920 * 100, 1080 * 100, r.variant};
      const double ms = bench::best_ms(r.variant == 51 ? 3 : 8, [&] { resize_effect(t, a); });
      report(r.name, pool ? 4 : 1, ms, copy1080);
    }
  }

  for (WorkerPool* pool : {static_cast<WorkerPool*>(nullptr), &four}) {
    PixelBuffer out = *PixelBuffer::allocate(1280, 720, reporter);
    for (const bool smooth : {false, true}) {
      const double ms = bench::best_ms(8, [&] { rotate_pixels(src, out, 33, smooth, 11, pool); });
      report(smooth ? "rotate_smooth33_720p" : "rotate33_720p", pool ? 4 : 1, ms, copy720);
    }
  }

  struct Blur {
    const char* name;
    FilterEffect effect;
  } blurs[] = {{"blur", FilterEffect::blur}, {"box_blur", FilterEffect::box_blur}, {"shadow", FilterEffect::shadow}};
  for (const Blur& b : blurs)
    for (std::uint32_t radius : {8u, 40u})
      for (WorkerPool* pool : {static_cast<WorkerPool*>(nullptr), &four}) {
        PixelBuffer out = *PixelBuffer::allocate(1280, 720, reporter);
        const double ms = bench::best_ms(5, [&] { blur_pixels(b.effect, src, true, {0, 0, 1279, 719}, radius, out, pool); });
        char name[64];
        std::snprintf(name, sizeof name, "%s_r%u", b.name, radius);
        report(name, pool ? 4 : 1, ms, copy720);
      }

  {
    LayerRecord a, b, out;
    install_image(a, src.clone());
    install_image(b, picture(1280, 720));
    install_image(out, *PixelBuffer::allocate(1280, 720, reporter));
    double best = 1e30;
    for (WorkerPool* pool : {static_cast<WorkerPool*>(nullptr), &four}) {
      EffectTarget t{a, &b, &out, reporter, {}, pool};
      const double ms = bench::best_ms(20, [&] { cross_fade_effect(t, 0, 0, 100); });
      report("crossfade720", pool ? 4 : 1, ms, copy720);
      best = std::min(best, ms);
    }
    std::printf("RATIO crossfade720_vs_frame_budget %.3f\n", (1000.0 / 60) / best);
  }

  for (const int opacity : {256, 128})
    for (WorkerPool* pool : {static_cast<WorkerPool*>(nullptr), &four}) {
      LayerRecord s, d;
      install_image(s, picture(1920, 1080));
      install_image(d, picture(1920, 1080));
      s.opacity = static_cast<std::int16_t>(opacity);
      EffectTarget t{s, &d, nullptr, reporter, {}, pool};
      const double ms = bench::best_ms(8, [&] { paste_effect(PasteEffect::paste_over, t, 0, 0); });
      report(opacity == 256 ? "paste_over_1080p" : "paste_over_half_1080p", pool ? 4 : 1, ms, copy1080);
    }

  {
    const PixelBuffer big = picture(1920, 1080);
    struct Colour {
      const char* name;
      FilterEffect effect;
      std::uint32_t value;
    } colours[] = {{"brightness", FilterEffect::brightness, 200}, {"negative", FilterEffect::negative, 1},
                   {"sepia", FilterEffect::sepia, 0}, {"fill_argb", FilterEffect::fill_argb, 0x80FF0000u}};
    for (const Colour& c : colours) {
      LayerRecord s, d;
      install_image(s, big.clone());
      EffectTarget t{s, &d, nullptr, reporter, {}, nullptr};
      FilterArgs args;
      args.value = c.value;
      const double ms = bench::best_ms(10, [&] { run_filter_effect(c.effect, t, {0, 0, 1919, 1079}, args); });
      std::printf("BENCH %s_1080p %.3f ms (%.0f MPix/s)\n", c.name, ms, 1920.0 * 1080 / ms / 1000);
      std::printf("RATIO %s_1080p_vs_memcpy %.3f\n", c.name, copy1080 / ms);
    }
    LayerRecord small;
    install_image(small, picture(64, 64));
    LayerRecord small_d;
    EffectTarget t{small, &small_d, nullptr, reporter, {}, nullptr};
    FilterArgs args;
    args.value = 200;
    const double s = bench::seconds_per_call([&] { run_filter_effect(FilterEffect::brightness, t, {0, 0, 63, 63}, args); }, 0.02);
    std::printf("BENCH brightness_64x64_per_command %.2f us\n", s * 1e6);
  }
  return 0;
}
