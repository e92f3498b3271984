// The GPU renderer on this machine's GL (Mesa's software rasteriser when
// there is no graphics card, so the figures say little about real GPUs):
// a 1280 x 720 frame of 16 full-screen alpha layers drawn and read back,
// against the CPU compositor's frame of the same layers on 4 workers; and
// the upload of a 1920 x 1080 layer (staging copy, pixel buffer, texture)
// against a plain memcpy of its bytes. The load average is printed, since
// llvmpipe uses every core it can get.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "base/worker_pool.h"
#include "bench/bench_support.h"
#include "graphics/compositor/compositor.h"
#include "graphics/gpu/gpu_renderer.h"
#include "graphics/layers/layer_tree.h"
#include "platform/gl/gl_context.h"

using namespace kivra;
using namespace kivra::graphics;

namespace {

struct Frame {
  trees::Forest forest = trees::make_forest();
  RecordingReporter reporter;
  LayerTree tree{*forest.layers, 1280, 720, reporter};
  WorkerPool pool{4};
  Compositor compositor{tree, pool, row_routines(best_row_tier(true, true)), reporter};

  explicit Frame(int kind) {
    for (int i = 0; i < 16; ++i) {
      trees::Node* n = tree.create_layer("W0/l" + std::to_string(i), i);
      LayerRecord& r = *layer_of(*n);
      auto b = PixelBuffer::allocate(1280, 720, reporter);
      const auto px = bench::grain_gradient(1280, 720, bench::Alpha::ramp, 7 + i);
      std::memcpy(b->data(), px.data(), px.size());
      install_image(r, std::move(*b));
      r.has_alpha = true;
      r.image_kind = static_cast<std::uint8_t>(kind);
      tree.mark_layer_changed(*n);
    }
  }
  void compose_whole() {
    LayerRecord& w = *layer_of(*tree.window_set());
    w.whole_dirty = w.has_dirty = w.modified = true;
    w.dirty_rect = Rect::of_size(0, 0, 1280, 720);
    compositor.compose_window(0);
    tree.reset_after_present();
  }
};

std::string load_average() {
  std::ifstream f("/proc/loadavg");
  std::string a, b, c;
  f >> a >> b >> c;
  return a + " " + b + " " + c;
}

std::unique_ptr<gpu::GpuRenderer> renderer(int w, int h) {
  setenv("LP_NUM_THREADS", "4", 0);
  platform::GlContextResult made = platform::make_headless_gl_context();
  if (!made.context) {
    std::printf("gpu_bench: no GL context (%s); skipped\n", made.error.c_str());
    return nullptr;
  }
  gpu::GpuOptions options;
  options.width = w;
  options.height = h;
  std::string error;
  auto r = gpu::GpuRenderer::start(std::move(made.context), options, error);
  if (!r) std::printf("gpu_bench: the renderer did not start (%s); skipped\n", error.c_str());
  return r;
}

}  // namespace

int main() {
  std::printf("gpu_bench: load average %s\n", load_average().c_str());
  auto gpu = renderer(1280, 720);
  if (!gpu) return 0;
  std::printf("gpu_bench: GL %s\n", gpu->context_kind());

  Frame cpu_frame(image_plain);
  const double cpu = bench::seconds_per_call([&] { cpu_frame.compose_whole(); }, 0.2, 5);

  Frame gpu_frame(image_texture);
  auto picture = PixelBuffer::allocate(1280, 720, gpu_frame.reporter);
  const double frame = bench::seconds_per_call(
      [&] {
        gpu->draw(*gpu_frame.tree.window_set(), nullptr);
        gpu->read_back(*picture);
      },
      0.2, 5);
  std::printf("BENCH cpu_frame720_16_alpha_layers_4_workers %.2f ms\n", cpu * 1e3);
  std::printf("BENCH gpu_frame720_16_alpha_layers_with_read_back %.2f ms\n", frame * 1e3);
  std::printf("RATIO gpu_frame_vs_cpu_frame %.2f\n", frame / cpu);

  // Upload of a full-HD layer: every call re-makes its textures' contents.
  auto big = renderer(1920, 1080);
  if (!big) return 0;
  LayerRecord layer;
  {
    auto b = PixelBuffer::allocate(1920, 1080, gpu_frame.reporter);
    const auto px = bench::grain_gradient(1920, 1080, bench::Alpha::ramp);
    std::memcpy(b->data(), px.data(), px.size());
    install_image(layer, std::move(*b));
    layer.has_alpha = true;
  }
  const std::size_t bytes = std::size_t{1920} * 1080 * 4;
  const double upload = bench::seconds_per_call([&] { big->upload(layer); }, 0.2, 5);
  std::vector<std::uint8_t> copy(bytes);
  const double memcpy_s = bench::seconds_per_call(
      [&] {
        std::memcpy(copy.data(), layer.owned_pixels->data(), bytes);
        asm volatile("" ::"r"(copy.data()) : "memory");
      },
      0.2, 5);
  std::printf("BENCH gpu_upload_1920x1080 %.2f ms (%.0f MB/s)\n", upload * 1e3, bytes / upload / 1e6);
  std::printf("BENCH memcpy_1920x1080 %.2f ms (%.0f MB/s)\n", memcpy_s * 1e3, bytes / memcpy_s / 1e6);
  std::printf("RATIO gpu_upload_vs_memcpy %.2f\n", upload / memcpy_s);
  std::printf("gpu_bench: load average %s\n", load_average().c_str());
  return 0;
}
