/*
 * Runs the same two-command script under three conditions: with a renderer that accepts the
 * texture, with no renderer, and with one that refuses. FakeRenderer is reached through ctx.gpu
 * and records the calls it gets, so the test sees what arrived there as well as what the layer
 * record kept.
 */
#include <gtest/gtest.h>

#include "layer_harness.h"

namespace kivra::graphics::testing_layers {
namespace {

struct FakeRenderer final : LayerRenderer {
  std::vector<std::int64_t> texture_slots;
  // A start value other than the empty string tells "never called" apart from a call with an empty
  // path.
  std::string screen = "unset";
  int redraws = 0;
  bool refuse = false;
  bool create_texture(LayerRecord&, std::int64_t slot) override {
    texture_slots.push_back(slot);
    return !refuse;
  }
  void set_screen_layer(std::string_view path) override { screen = path; }
  void redraw() override { ++redraws; }
};

const char* const gpu_script = R"(
set_layer name="a" number=1 file=""
set_layer name="a" number=1 as_texture=1 texture=3 screen_layer=1 redraw=1
)";

TEST(GpuArguments, DriveTheRendererOnlyWhileOneIsActive) {
  {
    LayerHarness h;
    FakeRenderer gpu;
    h.ctx.gpu = &gpu;
    ASSERT_TRUE(h.start(gpu_script));
    h.run_to_end();
    EXPECT_EQ(h.numbers(), std::vector<int>{});
    EXPECT_EQ(gpu.texture_slots, std::vector<std::int64_t>{2});  // the slot is the value - 1
    EXPECT_EQ(gpu.screen, "W0/a.1");
    EXPECT_EQ(gpu.redraws, 1);
    EXPECT_EQ(h.record("W0/a.1")->image_kind, image_texture);
  }
  {
    LayerHarness h;  // the CPU path: stored values only
    ASSERT_TRUE(h.start(gpu_script));
    h.run_to_end();
    EXPECT_EQ(h.numbers(), std::vector<int>{});
    EXPECT_EQ(h.record("W0/a.1")->image_kind, image_plain);
  }
  {
    LayerHarness h;  // a texture the renderer cannot make fails the command
    FakeRenderer gpu;
    gpu.refuse = true;
    h.ctx.gpu = &gpu;
    ASSERT_TRUE(h.start(gpu_script));
    h.run_to_end();
    // The refusal stops the command before screen_layer and redraw take effect, so the texture has
    // to be made first.
    EXPECT_EQ(gpu.screen, "unset");
    EXPECT_EQ(gpu.redraws, 0);
  }
}

}  // namespace
}  // namespace kivra::graphics::testing_layers
