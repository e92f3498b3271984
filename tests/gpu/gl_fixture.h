#pragma once
// A headless GL context for the renderer tests (EGL surfaceless on Mesa,
// a fixed llvmpipe thread count), or the reason there is none: the tests
// then skip with it.
#include <memory>
#include <string>

#include "platform/gl/gl_context.h"

namespace kivra::graphics::gpu::testing {

platform::GlContextResult headless_context();

#define KIVRA_NEED_GL(result)                                                         \
  if (!(result).context) GTEST_SKIP() << "no headless GL context: " << (result).error

}  // namespace kivra::graphics::gpu::testing
