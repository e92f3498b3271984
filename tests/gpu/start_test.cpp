// Starting GPU drawing: a working start, and each injected initialisation
// failure falling back to the CPU with its boxes.
#include <gtest/gtest.h>

#include "graphics/gpu/gpu_start.h"
#include "tests/gpu/gl_fixture.h"

namespace kivra::graphics::gpu {
namespace {

TEST(GpuStart, StartsOnTheHeadlessContext) {
  {
    platform::GlContextResult probe = testing::headless_context();
    KIVRA_NEED_GL(probe);
  }
  GpuOptions options;
  GpuStart s = start_gpu_drawing(testing::headless_context, options);
  ASSERT_TRUE(s.renderer) << s.reason;
  EXPECT_TRUE(s.boxes.empty());
  EXPECT_GE(s.renderer->max_texture_size(), 2048);
  EXPECT_STREQ(s.renderer->context_kind(), "egl surfaceless");
}

TEST(GpuStart, InjectedFailuresFallBackWithTheMessage) {
  struct FailureCase {
    InjectedFailure failure;
    bool needs_context;
    bool shader_box;
    const char* reason_part;
  };
  const FailureCase cases[] = {
      {InjectedFailure::context, false, false, "no GL context"},
      {InjectedFailure::functions, true, false, "entry point"},
      {InjectedFailure::shader, true, true, "fragment shader"},
      {InjectedFailure::framebuffer, true, false, "framebuffer"},
      {InjectedFailure::texture_size, true, false, "largest texture"},
  };
  const bool have_gl = testing::headless_context().context != nullptr;
  for (const FailureCase& c : cases) {
    if (c.needs_context && !have_gl) continue;
    GpuOptions options;
    options.inject = c.failure;
    GpuStart s = start_gpu_drawing(testing::headless_context, options);
    EXPECT_FALSE(s.renderer) << c.reason_part;
    EXPECT_NE(s.reason.find(c.reason_part), std::string::npos) << s.reason;
    ASSERT_FALSE(s.boxes.empty()) << c.reason_part;
    EXPECT_EQ(s.boxes.back().text, gpu_fallback_text) << c.reason_part;
    EXPECT_EQ(s.boxes.back().caption, "");
    EXPECT_EQ(s.boxes.size(), c.shader_box ? 2u : 1u) << c.reason_part;
    if (c.shader_box) {
      EXPECT_EQ(s.boxes.front().caption, shader_check_caption);
    }
  }
  if (!have_gl) GTEST_SKIP() << "no headless GL context: only the missing-context failure was tried";
}

TEST(GpuStart, AMissingContextFallsBack) {
  GpuStart s = start_gpu_drawing([] { return platform::GlContextResult{nullptr, "no display"}; }, GpuOptions{});
  EXPECT_FALSE(s.renderer);
  EXPECT_EQ(s.reason, "no display");
  ASSERT_EQ(s.boxes.size(), 1u);
  EXPECT_EQ(s.boxes[0].text, gpu_fallback_text);
}

}  // namespace
}  // namespace kivra::graphics::gpu
