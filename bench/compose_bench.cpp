// Whole-frame composition: 16 full-screen alpha layers at 1280 x 720, the
// scaling from one to four workers, moving sprites and many small layers.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "base/worker_pool.h"
#include "graphics/compositor/compositor.h"
#include "graphics/layers/layer_tree.h"

using namespace kivra;
using namespace kivra::graphics;

namespace {

using Clock = std::chrono::steady_clock;

struct Frame {
  trees::Forest forest = trees::make_forest();
  RecordingReporter reporter;
  LayerTree tree{*forest.layers, 1280, 720, reporter};
  WorkerPool pool;
  Compositor compositor;
  std::vector<trees::Node*> layers;

  explicit Frame(unsigned workers)
      : pool(workers), compositor(tree, pool, row_routines(best_row_tier(true, true)), reporter) {}

  trees::Node* add(int i, int w, int h, std::int64_t x, std::int64_t y, bool alpha) {
    trees::Node* n = tree.create_layer("W0/l" + std::to_string(i), i);
    LayerRecord& r = *layer_of(*n);
    auto b = PixelBuffer::allocate(w, h, reporter);
    for (int yy = 0; yy < h; ++yy)
      for (int xx = 0; xx < w; ++xx) {
        std::uint8_t* p = b->pixel(xx, yy);
        p[0] = static_cast<std::uint8_t>(xx + i);
        p[1] = static_cast<std::uint8_t>(yy * 3);
        p[2] = static_cast<std::uint8_t>(i * 40);
        p[3] = static_cast<std::uint8_t>((xx ^ yy) * 5 + i);
      }
    install_image(r, std::move(*b));
    r.x = x;
    r.y = y;
    r.has_alpha = alpha;
    tree.mark_layer_changed(*n);
    layers.push_back(n);
    return n;
  }
  void whole() {
    LayerRecord& w = *layer_of(*tree.window_set());
    w.whole_dirty = w.has_dirty = w.modified = true;
    w.dirty_rect = Rect::of_size(0, 0, 1280, 720);
  }
  void compose() {
    compositor.compose_window(0);
    tree.reset_after_present();
  }
};

// The peer of a composition: the pool's threads only reading the same
// source bytes, each a contiguous share of the rows of every layer (the
// friendliest order for the memory system). A frame whose sources do not fit
// in the cache cannot be composed faster than they can be read.
std::uint64_t read_sources(Frame& f) {
  // Four 16-byte lanes summed apart, so the loop is bound by the loads.
  using Lane = std::uint64_t __attribute__((vector_size(16)));
  std::uint64_t sums[WorkerPool::max_workers] = {};
  f.pool.run(job_band, [&](unsigned part, unsigned parts) {
    const int y0 = static_cast<int>(720 * part / parts), y1 = static_cast<int>(720 * (part + 1) / parts);
    Lane a = {}, b = {}, c = {}, d = {};
    for (trees::Node* n : f.layers) {
      const PixelBuffer& px = *layer_of(*n)->owned_pixels;
      const std::uint8_t* p = px.row(y0);
      const std::uint8_t* end = px.row(y1);
      for (; p + 4 * sizeof(Lane) <= end; p += 4 * sizeof(Lane)) {
        Lane v[4];
        std::memcpy(v, p, sizeof v);
        a += v[0];
        b += v[1];
        c += v[2];
        d += v[3];
      }
    }
    const Lane all = a + b + c + d;
    sums[part] = all[0] + all[1];
  });
  std::uint64_t all = 0;
  for (std::uint64_t s : sums) all += s;
  return all;
}

// The other peer: a job that only computes, in registers (eight independent
// chains of wrapping 16-bit multiply-adds, no memory), in four equal parts on the
// pool's threads. How much sooner four threads finish it than one is what
// this machine's processors give to parallel work apart from memory (a
// shared machine may run the four on processors that share their cores).
std::uint64_t compute_only(WorkerPool& pool) {
  using Lanes = std::uint16_t __attribute__((vector_size(16)));
  constexpr int parts = 4;
  constexpr long steps_per_part = 1 << 17;
  std::uint64_t sums[parts] = {};
  pool.run(job_band, parts, [&](unsigned part, unsigned) {
    Lanes a[8];
    for (int i = 0; i < 8; ++i) a[i] = Lanes{} + static_cast<std::uint16_t>(i + part + 1);
    for (long k = 0; k < steps_per_part; ++k)
      for (int i = 0; i < 8; ++i) a[i] = a[i] * 3 + a[(i + 1) & 7];
    Lanes all = a[0];
    for (int i = 1; i < 8; ++i) all += a[i];
    sums[part] = static_cast<std::uint16_t>(all[0]);
  });
  return sums[0] + sums[1] + sums[2] + sums[3];
}

// One and four workers, and the two peers, one frame each in turn, many
// times over; each takes its fastest frame. On a shared machine other
// programs slow some frames down (a few times over, at moments), so the
// fastest of many single frames is what the composition itself costs, and
// the turns let a busy spell fall on all alike. The median four-worker
// frame is printed too, for the machine's mood during the run.
struct Sixteen {
  double t1 = 1e30, t4 = 1e30, read1 = 1e30, read4 = 1e30, t4_median = 0;
  double compute1 = 1e30, compute4 = 1e30;
};

Sixteen sixteen_layers() {
  Frame one(1), four(4);
  for (Frame* f : {&one, &four})
    for (int i = 0; i < 16; ++i) f->add(i, 1280, 720, 0, 0, true);
  Sixteen r;
  volatile std::uint64_t sink = 0;
  for (Frame* f : {&one, &four}) {
    f->whole();
    f->compose();
  }
  // Each timing on four threads starts with the workers awake (an empty job
  // just before it), as the one-thread timings need no waking: the wake-up
  // of sleeping workers is timed on its own below.
  auto awake = [&](auto&& f) {
    four.pool.run(job_band, [](unsigned, unsigned) {});
    return bench::seconds_of(f);
  };
  std::vector<double> frames4;
  for (int round = 0; round < 300; ++round) {
    r.t1 = std::min(r.t1, bench::seconds_of([&] { one.whole(); one.compose(); }));
    frames4.push_back(awake([&] { four.whole(); four.compose(); }));
    r.t4 = std::min(r.t4, frames4.back());
    r.read1 = std::min(r.read1, bench::seconds_of([&] { sink = sink + read_sources(one); }));
    r.read4 = std::min(r.read4, awake([&] { sink = sink + read_sources(four); }));
    r.compute1 = std::min(r.compute1, bench::seconds_of([&] { sink = sink + compute_only(one.pool); }));
    r.compute4 = std::min(r.compute4, awake([&] { sink = sink + compute_only(four.pool); }));
  }
  std::nth_element(frames4.begin(), frames4.begin() + frames4.size() / 2, frames4.end());
  r.t4_median = frames4[frames4.size() / 2];
  return r;
}

}  // namespace

int main() {
  const Sixteen s = sixteen_layers();
  std::printf("BENCH frame720_16_alpha_layers_1_worker %.2f ms\n", s.t1 * 1e3);
  std::printf("BENCH frame720_16_alpha_layers_4_workers %.2f ms\n", s.t4 * 1e3);
  std::printf("BENCH frame720_16_alpha_layers_4_workers_median %.2f ms\n", s.t4_median * 1e3);
  std::printf("BENCH frame720_plain_read_1_thread %.2f ms\n", s.read1 * 1e3);
  std::printf("BENCH frame720_plain_read_4_threads %.2f ms\n", s.read4 * 1e3);
  // How close composition comes to only reading its sources (1 = as fast).
  std::printf("RATIO frame720_compose_vs_plain_read %.2f\n", s.read4 / s.t4);
  std::printf("RATIO frame720_budget %.2f\n", (1000.0 / 60.0) / (s.t4 * 1e3));
  std::printf("RATIO worker_scaling_1_to_4 %.2f\n", s.t1 / s.t4);
  // What the machine gives four threads over one: merely reading the
  // sources (four workers are bound by it: see the ratio to the plain read
  // above), and computing in registers alone (one worker is bound by the
  // blending). A frame bound by these cannot scale much past them.
  std::printf("BENCH compute_only_1_thread %.2f ms\n", s.compute1 * 1e3);
  std::printf("BENCH compute_only_4_threads %.2f ms\n", s.compute4 * 1e3);
  std::printf("RATIO plain_read_scaling_1_to_4 %.2f\n", s.read1 / s.read4);
  std::printf("RATIO compute_scaling_1_to_4 %.2f\n", s.compute1 / s.compute4);

  {
    // The same frame with all sixteen names sharing one buffer, so the
    // sources sit in the cache: what the blending alone costs, apart from
    // streaming the sources from memory.
    Frame f(4);
    trees::Node* first = f.add(0, 1280, 720, 0, 0, true);
    for (int i = 1; i < 16; ++i) f.tree.create_shared_layer("W0/s" + std::to_string(i), 100 + i, *first);
    const double t = bench::seconds_per_call([&] { f.whole(); f.compose(); }, 0.05);
    std::printf("BENCH frame720_16_alpha_layers_cached_sources_4_workers %.2f ms\n", t * 1e3);
  }
  {
    // Opaque full-screen layers: occlusion keeps the cost of one layer.
    Frame f(4);
    for (int i = 0; i < 16; ++i) f.add(i, 1280, 720, 0, 0, false);
    const double t = bench::seconds_per_call([&] { f.whole(); f.compose(); }, 0.2);
    std::printf("BENCH frame720_16_opaque_layers_4_workers %.2f ms\n", t * 1e3);
  }
  {
    // 256 moving 64 x 64 sprites over an opaque background.
    Frame f(4);
    f.add(0, 1280, 720, 0, 0, false);
    for (int i = 1; i <= 256; ++i) f.add(i, 64, 64, (i * 97) % 1216, (i * 53) % 656, true);
    int step = 0;
    const double t = bench::seconds_per_call([&] {
      ++step;
      for (std::size_t i = 1; i < f.layers.size(); ++i) {
        f.tree.mark_layer_changed(*f.layers[i]);
        LayerRecord& r = *layer_of(*f.layers[i]);
        r.x = (r.x + 3) % 1216;
        r.y = (r.y + (step & 1)) % 656;
        f.tree.mark_layer_changed(*f.layers[i]);
      }
      f.compose();
    }, 0.3);
    std::printf("BENCH frame720_256_moving_sprites_4_workers %.2f ms\n", t * 1e3);
  }
  {
    // 1000 glyph-sized layers, all redrawn.
    Frame f(4);
    f.add(0, 1280, 720, 0, 0, false);
    for (int i = 1; i <= 1000; ++i) f.add(i, 16, 20, (i % 70) * 18, (i / 70) * 24, true);
    const double t = bench::seconds_per_call([&] { f.whole(); f.compose(); }, 0.3);
    std::printf("BENCH frame720_1000_glyph_layers_4_workers %.2f ms\n", t * 1e3);
  }
  {
    // Fork-join latency of an empty job.
    for (unsigned workers : {1u, 2u, 4u}) {
      WorkerPool pool(workers);
      const double t = bench::seconds_per_call([&] { pool.run(job_band, [](unsigned, unsigned) {}); }, 0.1);
      std::printf("BENCH pool_empty_job_%u_workers %.1f us\n", workers, t * 1e6);
    }
    // The same after the workers have gone to sleep (as between frames):
    // the median of many posts, each after a 2 ms pause.
    for (unsigned workers : {2u, 4u}) {
      WorkerPool pool(workers);
      std::vector<double> times;
      for (int i = 0; i < 101; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const auto t0 = Clock::now();
        pool.run(job_band, [](unsigned, unsigned) {});
        times.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
      }
      std::nth_element(times.begin(), times.begin() + 50, times.end());
      std::printf("BENCH pool_empty_job_after_sleep_%u_workers %.1f us\n", workers, times[50] * 1e6);
    }
  }
  return 0;
}
