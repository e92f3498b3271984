#pragma once
// The renderer's GLSL 330 programs, written from the effect formulas:
//   layer program   one texture tile with its blend combiner, and the two
//                   layer passes: 0 cross-fade with a second layer, 1 rule
//                   mask (the mask's red channel; the CPU compositor reads
//                   blue, which is the same for the grey rule images games use)
//   screen program  the finished picture scaled to the window: nearest,
//                   linear, pass 2 (sharpened bilinear) or pass 3 (bicubic,
//                   a = -1), all read with texelFetch so the filters decide
//                   every weight themselves
// compile_program builds one; the error text carries GL's log.
#include <string>

#include "graphics/gpu/gl_api.h"

namespace kivra::graphics::gpu {

extern const char* const layer_vertex_shader;
extern const char* const layer_fragment_shader;
extern const char* const screen_vertex_shader;
extern const char* const screen_fragment_shader;

// Attribute locations both programs are linked with.
inline constexpr GLuint attribute_position = 0;
inline constexpr GLuint attribute_uv = 1;
inline constexpr GLuint attribute_uv2 = 2;

// 0 after a failure, with what went wrong in `error`.
GLuint compile_program(const GlApi& gl, const char* vertex, const char* fragment, std::string& error);

}  // namespace kivra::graphics::gpu
