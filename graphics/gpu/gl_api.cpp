#include "graphics/gpu/gl_api.h"

namespace kivra::graphics::gpu {

bool load_gl_api(GlApi& api, const std::function<void*(const char*)>& loader, std::string& missing) {
#define KIVRA_GL_LOAD(type, name)                                   \
  api.name = reinterpret_cast<type>(loader("gl" #name));            \
  if (!api.name) {                                                  \
    missing = "gl" #name;                                           \
    return false;                                                   \
  }
  KIVRA_GL_FUNCTIONS(KIVRA_GL_LOAD)
#undef KIVRA_GL_LOAD
  return true;
}

}  // namespace kivra::graphics::gpu
