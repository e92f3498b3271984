#include "tests/gpu/gl_fixture.h"

#include <cstdlib>

// Mesa's drivers keep allocations for the life of the process; they are
// not the engine's leaks.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libEGL_mesa\nleak:libgallium\nleak:libGLX_mesa\nleak:swrast_dri\nleak:libLLVM\nleak:libglapi\n"
         "leak:libdrm\nleak:libEGL.so\n";
}

namespace kivra::graphics::gpu::testing {

platform::GlContextResult headless_context() {
  // Results must not depend on the machine's core count.
  setenv("LP_NUM_THREADS", "2", 0);
  return platform::make_headless_gl_context();
}

}  // namespace kivra::graphics::gpu::testing
