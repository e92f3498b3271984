#include <SDL.h>

#include "platform/gl/gl_context.h"

namespace kivra::platform {
namespace {

// The context lives on a hidden window of its own: the game window keeps
// presenting its surface, and the renderer's picture reaches it by read-back.
class SdlGlContext final : public GlContext {
public:
  SdlGlContext(SDL_Window* window, SDL_GLContext context) : window_(window), context_(context) {}
  ~SdlGlContext() override {
    SDL_GL_MakeCurrent(window_, nullptr);
    SDL_GL_DeleteContext(context_);
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  bool make_current() override { return SDL_GL_MakeCurrent(window_, context_) == 0; }
  void release_current() override { SDL_GL_MakeCurrent(window_, nullptr); }
  void* proc_address(const char* name) override { return SDL_GL_GetProcAddress(name); }
  const char* kind() const override { return "sdl"; }

private:
  SDL_Window* window_;
  SDL_GLContext context_;
};

}  // namespace

GlContextResult make_sdl_gl_context() {
  GlContextResult out;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    out.error = std::string("SDL video: ") + SDL_GetError();
    return out;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_Window* window = SDL_CreateWindow("kivra gl", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (!window) {
    out.error = std::string("SDL GL window: ") + SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return out;
  }
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (!context) {
    out.error = std::string("SDL GL context: ") + SDL_GetError();
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return out;
  }
  out.context = std::make_unique<SdlGlContext>(window, context);
  return out;
}

GlContextResult make_gl_context(bool real_window) {
  if (!real_window) return make_headless_gl_context();
  GlContextResult sdl = make_sdl_gl_context();
  if (sdl.context) return sdl;
  // A display without GL through SDL may still have Mesa's surfaceless EGL.
  GlContextResult egl = make_headless_gl_context();
  if (!egl.context) egl.error = sdl.error + "; " + egl.error;
  return egl;
}

}  // namespace kivra::platform
