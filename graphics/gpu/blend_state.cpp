#include "graphics/gpu/blend_state.h"

#include <GL/glcorearb.h>

namespace kivra::graphics::gpu {

BlendState blend_state_for(int mode) {
  switch (mode) {
    case 0: return {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD, Combiner::alpha_weighted};
    case 1: return {GL_SRC_ALPHA, GL_ONE, GL_FUNC_ADD, Combiner::alpha_weighted};
    case 2: return {GL_SRC_ALPHA, GL_ONE, GL_FUNC_REVERSE_SUBTRACT, Combiner::faded_both};
    case 3: return {GL_ZERO, GL_SRC_COLOR, GL_FUNC_ADD, Combiner::toward_white};
    case 5: return {GL_ONE_MINUS_DST_COLOR, GL_ONE, GL_FUNC_ADD, Combiner::toward_black};
    case 6: return {GL_ONE, GL_ONE, GL_MAX, Combiner::toward_black};
    case 7: return {GL_ONE, GL_ONE, GL_MIN, Combiner::toward_white};
    case 9: return {GL_ONE_MINUS_DST_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_FUNC_ADD, Combiner::toward_black};
    default: {
      BlendState normal = blend_state_for(0);
      normal.mapped = false;
      return normal;
    }
  }
}

}  // namespace kivra::graphics::gpu
