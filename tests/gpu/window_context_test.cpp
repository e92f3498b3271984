// GPU drawing with a display: SDL's GL context on a private X server draws
// the same picture as the CPU compositor for opaque normal layers at 1:1.
// Skipped where Xvfb cannot start or Mesa gives SDL no GL.
#include <gtest/gtest.h>

#include "graphics/gpu/gpu_start.h"
#include "tests/graphics/scene_fixture.h"
#include "tests/platform/xvfb.h"

namespace kivra::graphics::gpu {
namespace {

using testing_scene::LayerSpec;

TEST(GpuWindow, SdlContextOnXvfbMatchesTheCpuCompositor) {
  platform::testing::Xvfb server;
  if (!server.running()) GTEST_SKIP() << "Xvfb could not start";
  server.use();
  testing_scene::Scene scene;
  scene.width = 120;
  scene.height = 90;
  scene.layers = {LayerSpec{"W0/back", 0, 120, 90, 0, 0, testing_scene::gradient},
                  LayerSpec{"W0/a", 1, 50, 40, 33, 21, testing_scene::checker}};
  testing_scene::World cpu(scene);
  ASSERT_TRUE(cpu.frame());
  for (LayerSpec& l : scene.layers) l.image_kind = image_texture;
  testing_scene::World gpu(scene);
  for (const LayerSpec& l : scene.layers) {
    LayerRecord& r = gpu.record(l.path);
    r.fine_x = r.x * 100;
    r.fine_y = r.y * 100;
  }
  gpu.frame();
  GpuOptions options;
  options.width = scene.width;
  options.height = scene.height;
  GpuStart started = start_gpu_drawing([] { return platform::make_gl_context(true); }, options);
  if (!started.renderer) GTEST_SKIP() << "no GL through SDL on Xvfb: " << started.reason;
  EXPECT_STREQ(started.renderer->context_kind(), "sdl");
  ASSERT_TRUE(started.renderer->draw(*gpu.tree->window_set(), &gpu.screen()));
  auto picture = PixelBuffer::allocate(scene.width, scene.height, gpu.reporter);
  ASSERT_TRUE(started.renderer->read_back(*picture));
  const PixelBuffer& want = cpu.screen();
  int wrong = 0;
  for (int y = 0; y < scene.height; ++y)
    for (int x = 0; x < scene.width; ++x)
      for (int c = 0; c < 3; ++c)
        if (picture->pixel(x, y)[c] != want.pixel(x, y)[c] && wrong++ < 3)
          ADD_FAILURE() << "pixel " << x << "," << y << " channel " << c << ": " << int{picture->pixel(x, y)[c]}
                        << " instead of " << int{want.pixel(x, y)[c]};
}

}  // namespace
}  // namespace kivra::graphics::gpu
