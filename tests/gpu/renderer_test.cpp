// The GPU renderer against the CPU compositor on the same scenes: every
// layer drawn by the CPU (image kind 0), then the same layers as textures
// (kind 1) over the CPU's empty picture. Only colour is compared: the
// read-back picture is opaque.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "graphics/gpu/gpu_renderer.h"
#include "graphics/present/smooth_scaler.h"
#include "tests/gpu/gl_fixture.h"
#include "tests/graphics/scene_fixture.h"

namespace kivra::graphics::gpu {
namespace {

using testing_scene::LayerSpec;
using testing_scene::Scene;
using testing_scene::World;

struct Pictures {
  std::vector<std::uint8_t> cpu, gpu;
  int width = 0, height = 0;
};

Scene with_kind(Scene s, int kind) {
  for (LayerSpec& l : s.layers)
    if (l.visible) l.image_kind = kind;
  return s;
}

// The layer commands keep the fine position at 100 times the position;
// the scene builder sets only the position.
void set_fine_positions(World& w, const Scene& s) {
  for (const LayerSpec& l : s.layers) {
    LayerRecord& r = w.record(l.path);
    r.fine_x = r.x * 100;
    r.fine_y = r.y * 100;
  }
}

// A renderer for pictures of this size on a headless context; null with
// `why` when it cannot start, and `no_gl` set where there is no GL at all
// (the test then skips).
std::unique_ptr<GpuRenderer> start_renderer(int width, int height, bool& no_gl, std::string& why,
                                            GpuOptions options = {}) {
  platform::GlContextResult made = testing::headless_context();
  no_gl = !made.context;
  if (no_gl) {
    why = made.error;
    return nullptr;
  }
  options.width = width;
  options.height = height;
  return GpuRenderer::start(std::move(made.context), options, why);
}

// Draws the scene both ways; false (with a skip message) without GL.
bool draw_both(const Scene& scene, Pictures& out, std::string& why, GpuOptions options = {}) {
  World cpu(with_kind(scene, 0));
  if (!cpu.frame()) {
    why = "the CPU frame failed";
    return false;
  }
  out.cpu = cpu.bytes();
  World gpu(with_kind(scene, 1));
  set_fine_positions(gpu, scene);
  gpu.frame();
  bool no_gl = false;
  auto renderer = start_renderer(scene.width, scene.height, no_gl, why, options);
  if (!renderer) return false;
  renderer->set_tree(gpu.tree.get());
  EXPECT_TRUE(renderer->draw(*gpu.tree->window_set(), &gpu.screen()));
  auto picture = PixelBuffer::allocate(scene.width, scene.height, gpu.reporter);
  EXPECT_TRUE(renderer->read_back(*picture));
  out.gpu.assign(picture->data(), picture->data() + picture->stride() * picture->height());
  out.width = scene.width;
  out.height = scene.height;
  return true;
}

// The largest colour difference, and where it is.
struct Difference {
  int worst = 0, x = 0, y = 0, channel = 0;
};
Difference largest_difference(const Pictures& p) {
  Difference d;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      for (int c = 0; c < 3; ++c) {
        const std::size_t i = (static_cast<std::size_t>(y) * p.width + x) * 4 + c;
        const int diff = std::abs(int{p.cpu[i]} - int{p.gpu[i]});
        if (diff > d.worst) d = {diff, x, y, c};
      }
  return d;
}

LayerSpec layer(const char* path, std::int64_t key, int w, int h, std::int64_t x, std::int64_t y,
                testing_scene::Pattern pattern, bool alpha, int opacity, int mode) {
  LayerSpec s{path, key, w, h, x, y, pattern};
  s.alpha = alpha;
  s.opacity = opacity;
  s.mode = mode;
  return s;
}

TEST(GpuRenderer, OpaqueNormalLayersAtOneToOneMatchExactly) {
  Scene s;
  s.width = 300;
  s.height = 200;
  s.layers = {layer("W0/back", 0, 300, 200, 0, 0, testing_scene::gradient, false, 256, 0),
              layer("W0/a", 1, 90, 70, 13, 17, testing_scene::checker, false, 256, 0),
              // Wider than the 64 texture limit below: several tiles.
              layer("W0/b", 2, 150, 90, 120, 101, testing_scene::gradient, false, 256, 0)};
  for (int limit : {0, 64}) {
    Pictures p;
    std::string why;
    GpuOptions options;
    options.texture_limit = limit;
    if (!draw_both(s, p, why, options)) GTEST_SKIP() << "no GPU drawing: " << why;
    const Difference d = largest_difference(p);
    EXPECT_EQ(d.worst, 0) << "texture limit " << limit << ": at " << d.x << "," << d.y << " channel " << d.channel;
  }
}

TEST(GpuRenderer, MappedBlendModesStayWithinTwoOfTheCpu) {
  struct ModeCase {
    int mode;
    bool alpha;
    int opacity;
  };
  // Lighten and darken agree for opaque pixels only (see blend_state.h).
  const ModeCase cases[] = {{0, true, 256}, {0, true, 180}, {0, false, 100}, {3, true, 200}, {5, true, 200},
                            {9, true, 200}, {6, false, 256}, {7, false, 256}, {3, false, 256}, {9, false, 256}};
  for (const ModeCase& c : cases) {
    Scene s;
    s.width = 160;
    s.height = 120;
    s.layers = {layer("W0/back", 0, 160, 120, 0, 0, testing_scene::gradient, false, 256, 0),
                layer("W0/top", 1, 100, 80, 20, 15, testing_scene::checker, c.alpha, c.opacity, c.mode)};
    Pictures p;
    std::string why;
    if (!draw_both(s, p, why)) GTEST_SKIP() << "no GPU drawing: " << why;
    const Difference d = largest_difference(p);
    EXPECT_LE(d.worst, 2) << "mode " << c.mode << " alpha " << c.alpha << " opacity " << c.opacity << ": at "
                          << d.x << "," << d.y << " channel " << d.channel;
  }
}

TEST(GpuRenderer, HiddenAndTransparentLayersDrawNothing) {
  Scene s;
  s.width = 64;
  s.height = 64;
  LayerSpec hidden = layer("W0/hidden", 0, 64, 64, 0, 0, testing_scene::gradient, false, 256, 0);
  hidden.visible = false;
  LayerSpec clear = layer("W0/clear", 1, 64, 64, 0, 0, testing_scene::gradient, false, 0, 0);
  s.layers = {hidden, clear};
  Pictures p;
  std::string why;
  if (!draw_both(s, p, why)) GTEST_SKIP() << "no GPU drawing: " << why;
  EXPECT_EQ(largest_difference(p).worst, 0);
}

double psnr(const std::uint8_t* a, const std::uint8_t* b, std::size_t pixels) {
  double sum = 0;
  for (std::size_t i = 0; i < pixels; ++i)
    for (int c = 0; c < 3; ++c) {
      const double d = static_cast<double>(a[i * 4 + c]) - static_cast<double>(b[i * 4 + c]);
      sum += d * d;
    }
  const double mse = sum / (static_cast<double>(pixels) * 3);
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

TEST(GpuRenderer, ScaledPictureIsCloseToTheCpuSmoothScaler) {
  // A smooth picture with some edges: what games show.
  Scene s;
  s.width = 320;
  s.height = 240;
  LayerSpec back = layer("W0/back", 0, 320, 240, 0, 0, testing_scene::solid, false, 256, 0);
  back.colour = 0xFF204060;
  LayerSpec panel = layer("W0/panel", 1, 200, 120, 60, 60, testing_scene::blue_ramp, false, 256, 0);
  s.layers = {back, panel};
  World gpu(with_kind(s, 1));
  set_fine_positions(gpu, s);
  gpu.frame();
  bool no_gl = false;
  std::string why;
  auto renderer = start_renderer(s.width, s.height, no_gl, why);
  if (no_gl) GTEST_SKIP() << "no headless GL context: " << why;
  ASSERT_TRUE(renderer) << why;
  ASSERT_TRUE(renderer->draw(*gpu.tree->window_set(), &gpu.screen()));
  auto picture = PixelBuffer::allocate(s.width, s.height, gpu.reporter);
  ASSERT_TRUE(renderer->read_back(*picture));
  for (auto [w, h] : {std::pair{480, 360}, std::pair{800, 600}, std::pair{256, 192}}) {
    auto scaled = PixelBuffer::allocate(w, h, gpu.reporter);
    auto reference = PixelBuffer::allocate(w, h, gpu.reporter);
    ASSERT_TRUE(renderer->read_back_scaled(2, *scaled));
    ASSERT_TRUE(smooth_scale_whole(MutableImageView{reference->data(), w, h, reference->stride()},
                                   ImageView{picture->data(), s.width, s.height, picture->stride()}));
    const double db = psnr(scaled->data(), reference->data(), static_cast<std::size_t>(w) * h);
    EXPECT_GE(db, 38.0) << w << "x" << h;
    // Bicubic stays close too; nearest is the plain pick.
    ASSERT_TRUE(renderer->read_back_scaled(3, *scaled));
    EXPECT_GE(psnr(scaled->data(), reference->data(), static_cast<std::size_t>(w) * h), 30.0) << w << "x" << h;
  }
}

TEST(GpuRenderer, AnyFrameIsScaledByTheScreenFilterCloseToTheCpuSmoothScaler) {
  // What presentation hands over: a frame of its own size (not the
  // picture's) in rows with spare bytes at their ends.
  constexpr int kW = 200, kH = 150;
  constexpr std::size_t kStride = (kW + 7) * 4;
  std::vector<std::uint8_t> frame(kStride * (kH + 1) + 4, 0);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      std::uint8_t* p = &frame[kStride * y + x * 4];
      // Ramps with one panel: what games show.
      const bool block = x >= 50 && x < 150 && y >= 40 && y < 110;
      p[0] = static_cast<std::uint8_t>(block ? 230 : x);
      p[1] = static_cast<std::uint8_t>(block ? 40 : y + 60);
      p[2] = static_cast<std::uint8_t>(x + y);
      p[3] = 255;
    }
  const ImageView source{frame.data(), kW, kH, kStride};
  bool no_gl = false;
  std::string why;
  auto renderer = start_renderer(64, 48, no_gl, why);
  if (no_gl) GTEST_SKIP() << "no headless GL context: " << why;
  ASSERT_TRUE(renderer) << why;
  for (auto [w, h] : {std::pair{300, 225}, std::pair{400, 300}, std::pair{160, 120}}) {
    std::vector<std::uint8_t> gpu(std::size_t(w) * 4 * (h + 1) + 4), cpu(gpu.size());
    const MutableImageView out{gpu.data(), w, h, std::size_t(w) * 4};
    ASSERT_TRUE(renderer->scale_frame(source, 2, out)) << w << "x" << h;
    ASSERT_TRUE(smooth_scale_whole(MutableImageView{cpu.data(), w, h, std::size_t(w) * 4}, source));
    EXPECT_GE(psnr(gpu.data(), cpu.data(), std::size_t(w) * h), 38.0) << w << "x" << h;
  }
  // What the GPU cannot hold is refused, not drawn.
  const int too_wide = renderer->max_texture_size() + 1;
  std::vector<std::uint8_t> wide(std::size_t(too_wide) * 4 * 2);
  EXPECT_FALSE(renderer->scale_frame(source, 2, MutableImageView{wide.data(), too_wide, 1, std::size_t(too_wide) * 4}));
}

TEST(GpuRenderer, TexturesFollowPixelChangesAndInvalidation) {
  Scene s;
  s.width = 40;
  s.height = 30;
  s.layers = {layer("W0/a", 0, 40, 30, 0, 0, testing_scene::gradient, false, 256, 0)};
  World gpu(with_kind(s, 1));
  set_fine_positions(gpu, s);
  gpu.frame();
  bool no_gl = false;
  std::string why;
  auto renderer = start_renderer(s.width, s.height, no_gl, why);
  if (no_gl) GTEST_SKIP() << "no headless GL context: " << why;
  ASSERT_TRUE(renderer) << why;
  ASSERT_TRUE(renderer->draw(*gpu.tree->window_set(), nullptr));
  ASSERT_TRUE(renderer->draw(*gpu.tree->window_set(), nullptr));
  EXPECT_EQ(renderer->upload_stats().uploads, 1u) << "an unchanged layer is uploaded once";
  LayerRecord& r = gpu.record("W0/a");
  r.owned_pixels->pixel(5, 5)[2] = 0xEE;
  r.pixels_changed();
  ASSERT_TRUE(renderer->draw(*gpu.tree->window_set(), nullptr));
  EXPECT_EQ(renderer->upload_stats().uploads, 2u);
  auto picture = PixelBuffer::allocate(s.width, s.height, gpu.reporter);
  ASSERT_TRUE(renderer->read_back(*picture));
  EXPECT_EQ(picture->pixel(5, 5)[2], 0xEE);
  renderer->invalidate_textures();
  ASSERT_TRUE(renderer->draw(*gpu.tree->window_set(), nullptr));
  EXPECT_EQ(renderer->upload_stats().uploads, 3u) << "invalidated textures are made again";
}

// The two layer passes against their formulas, drawn over black: the
// cross-fade mixes the layer d3d_text names by d3d_level / 256; the rule
// mask weighs alpha by saturate((fade - red / 2) * softness), fade being
// threshold * (256 / softness + 128) / 65536.
TEST(GpuRenderer, LayerPassesFollowTheirFormulas) {
  constexpr int W = 64, H = 8;
  Scene s;
  s.width = W;
  s.height = H;
  LayerSpec top = layer("W0/top", 1, W, H, 0, 0, testing_scene::solid, true, 256, 0);
  top.colour = 0xFFC08040;
  LayerSpec other = layer("W0/other", 2, W, H, 0, 0, testing_scene::solid, false, 256, 0);
  other.colour = 0xFF2060E0;
  other.visible = false;
  LayerSpec rule = layer("W0/rule", 3, W, H, 0, 0, testing_scene::solid, false, 256, 0);
  rule.visible = false;
  s.layers = {top, other, rule};
  World w(with_kind(s, 1));
  set_fine_positions(w, s);
  // The rule's red rises from 0 to 255 left to right.
  LayerRecord& r = w.record("W0/rule");
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) r.owned_pixels->pixel(x, y)[2] = static_cast<std::uint8_t>(x * 255 / (W - 1));
  r.pixels_changed();
  bool no_gl = false;
  std::string why;
  auto renderer = start_renderer(W, H, no_gl, why);
  if (no_gl) GTEST_SKIP() << "no headless GL context: " << why;
  ASSERT_TRUE(renderer) << why;
  renderer->set_tree(w.tree.get());
  auto picture = PixelBuffer::allocate(W, H, w.reporter);
  const int a[3] = {0x40, 0x80, 0xC0}, b[3] = {0xE0, 0x60, 0x20};  // blue, green, red bytes

  LayerRecord& t = w.record("W0/top");
  t.d3d_text = "other";
  t.d3d_level = 64;
  ASSERT_TRUE(renderer->draw(*w.tree->window_set(), nullptr));
  ASSERT_TRUE(renderer->read_back(*picture));
  for (int c = 0; c < 3; ++c)
    EXPECT_NEAR(picture->pixel(10, 3)[c], a[c] * 0.75 + b[c] * 0.25, 1.5) << "cross-fade channel " << c;

  t.mask_name = "rule";
  t.mask_threshold = 128;
  t.mask_softness = 4;  // the mask wins over the cross-fade
  ASSERT_TRUE(renderer->draw(*w.tree->window_set(), nullptr));
  ASSERT_TRUE(renderer->read_back(*picture));
  const double fade = 128 * (256.0 / 4 + 128) / 65536;
  for (int x = 0; x < W; ++x) {
    const double red = (x * 255 / (W - 1)) / 255.0;
    const double alpha = std::clamp((fade - 0.5 * red) * 4, 0.0, 1.0);
    for (int c = 0; c < 3; ++c)
      ASSERT_NEAR(picture->pixel(x, 3)[c], a[c] * alpha, 2.0) << "rule mask at x " << x << " channel " << c;
  }

  t.mask_softness = 0;  // no rule pass: the cross-fade again
  ASSERT_TRUE(renderer->draw(*w.tree->window_set(), nullptr));
  ASSERT_TRUE(renderer->read_back(*picture));
  EXPECT_NEAR(picture->pixel(60, 3)[2], a[2] * 0.75 + b[2] * 0.25, 1.5);
}

}  // namespace
}  // namespace kivra::graphics::gpu
