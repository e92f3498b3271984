#pragma once
// An OpenGL 3.3 core context for the GPU renderer, from the platform: made
// current on the calling thread, with the loader the renderer takes its GL
// functions through. The renderer always draws into framebuffer objects
// and reads its picture back, so no context here owns a visible surface:
//   make_headless_gl_context()  EGL on a surfaceless Mesa display
//   make_sdl_gl_context()       SDL's GL context on a hidden window of its own
//   make_gl_context(real_window) the SDL one when windows are real, else EGL
// A failed attempt says why in `error`; the context is then null.
#include <memory>
#include <string>

namespace kivra::platform {

class GlContext {
public:
  virtual ~GlContext() = default;
  // Makes the context current on this thread; false when it cannot be.
  virtual bool make_current() = 0;
  // Leaves the context current on no thread, so that another thread can
  // make it current (a context is current on one thread at a time).
  virtual void release_current() = 0;
  // The address of a GL entry point, or null.
  virtual void* proc_address(const char* name) = 0;
  // "egl surfaceless" or "sdl", for reports.
  virtual const char* kind() const = 0;
};

struct GlContextResult {
  std::unique_ptr<GlContext> context;  // null after a failure
  std::string error;
};

GlContextResult make_headless_gl_context();
GlContextResult make_sdl_gl_context();
GlContextResult make_gl_context(bool real_window);

}  // namespace kivra::platform
