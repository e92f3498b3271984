#pragma once
// The GL 3.3 core entry points the renderer uses, loaded through the
// loader of the platform's context (platform/gl/gl_context.h) into one
// table, so nothing links against a GL library and a test can see which
// entry is missing.
#include <GL/glcorearb.h>

#include <functional>
#include <string>

namespace kivra::graphics::gpu {

#define KIVRA_GL_FUNCTIONS(X)                                                                  \
  X(PFNGLGETERRORPROC, GetError)                                                               \
  X(PFNGLGETSTRINGPROC, GetString)                                                             \
  X(PFNGLGETINTEGERVPROC, GetIntegerv)                                                         \
  X(PFNGLCREATESHADERPROC, CreateShader)                                                       \
  X(PFNGLSHADERSOURCEPROC, ShaderSource)                                                       \
  X(PFNGLCOMPILESHADERPROC, CompileShader)                                                     \
  X(PFNGLGETSHADERIVPROC, GetShaderiv)                                                         \
  X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog)                                               \
  X(PFNGLDELETESHADERPROC, DeleteShader)                                                       \
  X(PFNGLCREATEPROGRAMPROC, CreateProgram)                                                     \
  X(PFNGLATTACHSHADERPROC, AttachShader)                                                       \
  X(PFNGLBINDATTRIBLOCATIONPROC, BindAttribLocation)                                           \
  X(PFNGLLINKPROGRAMPROC, LinkProgram)                                                         \
  X(PFNGLGETPROGRAMIVPROC, GetProgramiv)                                                       \
  X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog)                                             \
  X(PFNGLDELETEPROGRAMPROC, DeleteProgram)                                                     \
  X(PFNGLUSEPROGRAMPROC, UseProgram)                                                           \
  X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation)                                           \
  X(PFNGLUNIFORM1IPROC, Uniform1i)                                                             \
  X(PFNGLUNIFORM1FPROC, Uniform1f)                                                             \
  X(PFNGLUNIFORM2FPROC, Uniform2f)                                                             \
  X(PFNGLUNIFORM4FPROC, Uniform4f)                                                             \
  X(PFNGLGENTEXTURESPROC, GenTextures)                                                         \
  X(PFNGLDELETETEXTURESPROC, DeleteTextures)                                                   \
  X(PFNGLBINDTEXTUREPROC, BindTexture)                                                         \
  X(PFNGLACTIVETEXTUREPROC, ActiveTexture)                                                     \
  X(PFNGLTEXIMAGE2DPROC, TexImage2D)                                                           \
  X(PFNGLTEXSUBIMAGE2DPROC, TexSubImage2D)                                                     \
  X(PFNGLTEXPARAMETERIPROC, TexParameteri)                                                     \
  X(PFNGLTEXPARAMETERFPROC, TexParameterf)                                                     \
  X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers)                                                 \
  X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers)                                           \
  X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer)                                                 \
  X(PFNGLFRAMEBUFFERTEXTURE2DPROC, FramebufferTexture2D)                                       \
  X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus)                                   \
  X(PFNGLVIEWPORTPROC, Viewport)                                                               \
  X(PFNGLCLEARCOLORPROC, ClearColor)                                                           \
  X(PFNGLCLEARPROC, Clear)                                                                     \
  X(PFNGLENABLEPROC, Enable)                                                                   \
  X(PFNGLDISABLEPROC, Disable)                                                                 \
  X(PFNGLBLENDFUNCPROC, BlendFunc)                                                             \
  X(PFNGLBLENDEQUATIONPROC, BlendEquation)                                                     \
  X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays)                                                 \
  X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays)                                           \
  X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray)                                                 \
  X(PFNGLGENBUFFERSPROC, GenBuffers)                                                           \
  X(PFNGLDELETEBUFFERSPROC, DeleteBuffers)                                                     \
  X(PFNGLBINDBUFFERPROC, BindBuffer)                                                           \
  X(PFNGLBUFFERDATAPROC, BufferData)                                                           \
  X(PFNGLMAPBUFFERRANGEPROC, MapBufferRange)                                                   \
  X(PFNGLUNMAPBUFFERPROC, UnmapBuffer)                                                         \
  X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer)                                         \
  X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray)                                 \
  X(PFNGLDRAWARRAYSPROC, DrawArrays)                                                           \
  X(PFNGLREADPIXELSPROC, ReadPixels)                                                           \
  X(PFNGLPIXELSTOREIPROC, PixelStorei)                                                         \
  X(PFNGLFINISHPROC, Finish)

struct GlApi {
#define KIVRA_GL_MEMBER(type, name) type name = nullptr;
  KIVRA_GL_FUNCTIONS(KIVRA_GL_MEMBER)
#undef KIVRA_GL_MEMBER
};

// Fills `api` through `loader`; false with the first missing entry's name
// ("glReadPixels") in `missing`.
bool load_gl_api(GlApi& api, const std::function<void*(const char*)>& loader, std::string& missing);

}  // namespace kivra::graphics::gpu
