#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>
#include <string_view>

#include "platform/gl/gl_context.h"

namespace kivra::platform {
namespace {

std::string egl_failure(const char* what) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%04X", static_cast<unsigned>(eglGetError()));
  return std::string(what) + " failed (EGL error " + code + ")";
}

class EglContext final : public GlContext {
public:
  EglContext(EGLDisplay display, EGLContext context) : display_(display), context_(context) {}
  ~EglContext() override {
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display_, context_);
    // The display is shared by every context of the process (EGL keeps one
    // per platform and device), so it is not terminated here.
  }
  bool make_current() override {
    return eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_) == EGL_TRUE;
  }
  void release_current() override { eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT); }
  void* proc_address(const char* name) override {
    return reinterpret_cast<void*>(eglGetProcAddress(name));
  }
  const char* kind() const override { return "egl surfaceless"; }

private:
  EGLDisplay display_;
  EGLContext context_;
};

}  // namespace

GlContextResult make_headless_gl_context() {
  GlContextResult out;
  const char* extensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (!extensions || std::string_view(extensions).find("EGL_MESA_platform_surfaceless") == std::string_view::npos) {
    out.error = "EGL has no surfaceless platform";
    return out;
  }
  auto get_display = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
      eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!get_display) {
    out.error = "EGL has no eglGetPlatformDisplayEXT";
    return out;
  }
  EGLDisplay display = get_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  EGLint major = 0, minor = 0;
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
    out.error = egl_failure("eglInitialize");
    return out;
  }
  if (!eglBindAPI(EGL_OPENGL_API)) {
    out.error = egl_failure("eglBindAPI(OpenGL)");
    return out;
  }
  const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                               EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                               EGL_NONE};
  EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
  if (context == EGL_NO_CONTEXT) {
    out.error = egl_failure("eglCreateContext(3.3 core)");
    return out;
  }
  auto made = std::make_unique<EglContext>(display, context);
  if (!made->make_current()) {
    out.error = egl_failure("eglMakeCurrent");
    return out;
  }
  out.context = std::move(made);
  return out;
}

}  // namespace kivra::platform
