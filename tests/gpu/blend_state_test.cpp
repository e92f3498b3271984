// The blend table: the mapped modes with their GL state and combiner, and
// every other mode drawn as normal and marked unmapped.
#include "graphics/gpu/blend_state.h"

#include <GL/glcorearb.h>
#include <gtest/gtest.h>

namespace kivra::graphics::gpu {
namespace {

TEST(BlendState, MappedModes) {
  struct Row {
    int mode;
    unsigned src, dst, eq;
    Combiner combiner;
  };
  const Row rows[] = {
      {0, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD, Combiner::alpha_weighted},
      {1, GL_SRC_ALPHA, GL_ONE, GL_FUNC_ADD, Combiner::alpha_weighted},
      {2, GL_SRC_ALPHA, GL_ONE, GL_FUNC_REVERSE_SUBTRACT, Combiner::faded_both},
      {3, GL_ZERO, GL_SRC_COLOR, GL_FUNC_ADD, Combiner::toward_white},
      {5, GL_ONE_MINUS_DST_COLOR, GL_ONE, GL_FUNC_ADD, Combiner::toward_black},
      {6, GL_ONE, GL_ONE, GL_MAX, Combiner::toward_black},
      {7, GL_ONE, GL_ONE, GL_MIN, Combiner::toward_white},
      {9, GL_ONE_MINUS_DST_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_FUNC_ADD, Combiner::toward_black},
  };
  for (const Row& r : rows) {
    BlendState s = blend_state_for(r.mode);
    EXPECT_TRUE(s.mapped) << r.mode;
    EXPECT_EQ(s.source, r.src) << r.mode;
    EXPECT_EQ(s.destination, r.dst) << r.mode;
    EXPECT_EQ(s.equation, r.eq) << r.mode;
    EXPECT_EQ(s.combiner, r.combiner) << r.mode;
  }
}

TEST(BlendState, UnmappedModesDrawAsNormal) {
  const BlendState normal = blend_state_for(0);
  for (int mode : {4, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18, 200}) {
    BlendState s = blend_state_for(mode);
    EXPECT_FALSE(s.mapped) << mode;
    EXPECT_EQ(s.source, normal.source) << mode;
    EXPECT_EQ(s.destination, normal.destination) << mode;
    EXPECT_EQ(s.equation, normal.equation) << mode;
  }
}

}  // namespace
}  // namespace kivra::graphics::gpu
