// Frame scaling: both scalers from a 1280 x 720 frame to 1920 x 1080,
// 2560 x 1440 and 640 x 360 with one to four workers, against a memcpy of
// the same output bytes (the bandwidth floor of writing the frame). The
// smooth scaler runs in its default row form (the best tier the processor
// has) and, with one worker, in the SSE2 and the scalar forms, which a
// processor without AVX2 or SIMD, or a settings switch, selects. Then the
// whole present of window 0 into a (headless) window: 1:1 at 720p and
// scaled to 1080p, against the same memcpy floor.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "base/report.h"
#include "base/worker_pool.h"
#include "graphics/layers/layer_tree.h"
#include "graphics/present/nearest_scaler.h"
#include "graphics/present/presentation.h"
#include "graphics/present/smooth_scaler.h"
#include "graphics/present/window_presenter.h"
#include "platform/headless/headless_window.h"

using namespace kivra;
using namespace kivra::graphics;

namespace {

using Clock = std::chrono::steady_clock;

// Best of several rounds, in milliseconds.
double best_ms(const std::function<void()>& work, int rounds) {
  // The first call stays untimed, so cold caches and first-touch page faults don't count. Keeping
  // the minimum drops rounds slowed by other load; with rounds at 0 the result would stay 1e30.
  double best = 1e30;
  work();  // warm-up
  for (int r = 0; r < rounds; ++r) {
    const auto t0 = Clock::now();
    work();
    best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  return best;
}

// Calls work untimed for about ms milliseconds: the workers a first call
// wakes, and the cores they run on, are then up to speed, as in a frame
// whose composition has just used the same pool.
void warm_up(const std::function<void()>& work, double ms) {
  const auto until = Clock::now() + std::chrono::duration<double, std::milli>(ms);
  do work();
  while (Clock::now() < until);
}

struct Buffer {
  int width, height;
  std::vector<std::uint8_t> bytes;
  // Holds one row and one pixel more than the view shows: 1280 x 720 takes 5120 * 721 + 4 =
  // 3691524 bytes. The cast comes first so that the product is computed in size_t, not int.
  Buffer(int w, int h) : width(w), height(h), bytes(std::size_t(w) * 4 * (h + 1) + 4, 0) {}
  // The view points into bytes, so the Buffer must outlive it. Rows are tightly packed.
  MutableImageView view() { return {bytes.data(), width, height, std::size_t(width) * 4}; }
};

// Window 0's present at a client size, its display target a 1280 x 720 frame.
void bench_window_present(int client_w, int client_h, const char* name, WorkerPool* pool) {
  trees::Forest forest = trees::make_forest();
  RecordingReporter reporter;
  LayerTree tree(*forest.layers, 1280, 720, reporter);
  LayerRecord& target = *layer_of(*tree.window_set());
  for (int y = 0; y < 720; ++y)
    for (int x = 0; x < 1280; ++x) {
      std::uint8_t* p = target.owned_pixels->pixel(x, y);
      p[0] = static_cast<std::uint8_t>(x);
      p[1] = static_cast<std::uint8_t>(y);
      p[2] = static_cast<std::uint8_t>(x ^ y);
      p[3] = 0xFF;
    }
  platform::HeadlessWindowSystem system;
  platform::WindowOptions options;
  options.width = client_w;
  options.height = client_h;
  auto window = system.create_window(options);
  WindowPresenter presenter(*window);
  Presentation presentation(tree, pool);
  presentation.attach(0, &presenter);
  // Every frame a new picture (a still one costs nothing: see below).
  const double ms = best_ms(
      [&] {
        target.modified = true;
        presentation.present_frame();
      },
      20);
  Buffer out(client_w, client_h), copy(client_w, client_h);
  const double floor_ms = best_ms(
      [&] { std::memcpy(copy.bytes.data(), out.bytes.data(), std::size_t(client_w) * client_h * 4); }, 20);
  std::printf("BENCH window_present_%s_%s %.3f ms\n", name, pool ? "4t" : "1t", ms);
  std::printf("RATIO window_present_%s_%s_vs_memcpy %.3f\n", name, pool ? "4t" : "1t", floor_ms / ms);
  target.modified = false;
  const double still_ms = best_ms([&] { presentation.present_frame(); }, 20);
  std::printf("BENCH window_present_still_%s_%s %.6f ms\n", name, pool ? "4t" : "1t", still_ms);
}

}  // namespace

int main() {
  Buffer source(1280, 720);
  std::uint32_t seed = 12345;
  for (std::size_t i = 0; i < std::size_t(1280) * 720 * 4; ++i) {
    seed = seed * 1103515245u + 12345u;
    source.bytes[i] = static_cast<std::uint8_t>(seed >> 16);
  }
  const ImageView in = source.view();
  struct Size {
    int w, h;
    const char* name;
  } sizes[] = {{1920, 1080, "1080p"}, {2560, 1440, "1440p"}, {640, 360, "360p"}};
  std::unique_ptr<WorkerPool> pools[5];
  for (unsigned n = 2; n <= 4; ++n) pools[n] = std::make_unique<WorkerPool>(n);

  for (const Size& s : sizes) {
    Buffer out(s.w, s.h), copy(s.w, s.h);
    const std::size_t bytes = std::size_t(s.w) * s.h * 4;
    const double memcpy_ms = best_ms([&] { std::memcpy(copy.bytes.data(), out.bytes.data(), bytes); }, 20);
    std::printf("BENCH memcpy_%s %.3f ms\n", s.name, memcpy_ms);
    // The smooth scaler's worker counts take turns, a few rounds each after
    // a warm-up in several passes, so that a burst of load elsewhere on the
    // machine does not fall on one count alone.
    double smooth_ms[5] = {1e30, 1e30, 1e30, 1e30, 1e30};
    for (int pass = 0; pass < 12; ++pass)
      for (unsigned n = 1; n <= 4; ++n) {
        WorkerPool* pool = n == 1 ? nullptr : pools[n].get();
        const std::function<void()> smooth = [&] { smooth_scale_whole(out.view(), in, pool); };
        warm_up(smooth, 2.0);
        smooth_ms[n] = std::min(smooth_ms[n], best_ms(smooth, 5));
      }
    double best_smooth = 1e30, best_nearest = 1e30;
    for (unsigned n = 1; n <= 4; ++n) {
      WorkerPool* pool = n == 1 ? nullptr : pools[n].get();
      const double smooth = smooth_ms[n];
      const double nearest =
          best_ms([&] { nearest_scale(out.view(), in, 0, 0, 1279, 719, pool); }, 10);
      std::printf("BENCH smooth_scale_%s_%ut %.3f ms\n", s.name, n, smooth);
      std::printf("BENCH nearest_scale_%s_%ut %.3f ms\n", s.name, n, nearest);
      best_smooth = std::min(best_smooth, smooth);
      best_nearest = std::min(best_nearest, nearest);
    }
    const double scalar = best_ms([&] { smooth_scale_whole(out.view(), in, nullptr, RowTier::scalar); }, 10);
    std::printf("BENCH smooth_scale_scalar_%s_1t %.3f ms\n", s.name, scalar);
    const double sse2 = best_ms([&] { smooth_scale_whole(out.view(), in, nullptr, RowTier::sse2); }, 10);
    std::printf("BENCH smooth_scale_sse2_%s_1t %.3f ms\n", s.name, sse2);
    std::printf("RATIO smooth_scale_%s_vs_memcpy %.3f\n", s.name, memcpy_ms / best_smooth);
    std::printf("RATIO nearest_scale_%s_vs_memcpy %.3f\n", s.name, memcpy_ms / best_nearest);
  }
  for (WorkerPool* pool : {static_cast<WorkerPool*>(nullptr), pools[4].get()}) {
    bench_window_present(1280, 720, "720p_1to1", pool);
    bench_window_present(1920, 1080, "1080p_scaled", pool);
  }
  return 0;
}
