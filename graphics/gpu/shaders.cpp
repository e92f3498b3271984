#include "graphics/gpu/shaders.h"

#include <vector>

namespace kivra::graphics::gpu {

// Positions are picture pixels; row 0 of the picture is the framebuffer's
// first row, so read-back needs no flip.
const char* const layer_vertex_shader = R"(#version 330 core
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 uv;
layout(location = 2) in vec2 uv2;
uniform vec2 KV_Picture;
out vec2 v_uv;
out vec2 v_uv2;
void main() {
  v_uv = uv;
  v_uv2 = uv2;
  gl_Position = vec4(position / KV_Picture * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* const layer_fragment_shader = R"(#version 330 core
uniform sampler2D KV_Texture1;
uniform sampler2D KV_Texture2;
uniform int KV_Combiner;   // see blend_state.h
uniform int KV_Pass;       // -1 none, 0 cross-fade, 1 rule mask
uniform float KV_Opacity;  // the vertex colour: opacity / 255
uniform float KV_AlphaVal;
uniform float KV_FadeVal;
uniform float KV_FadeVal2;
in vec2 v_uv;
in vec2 v_uv2;
out vec4 colour;
void main() {
  vec4 t = texture(KV_Texture1, v_uv);
  float o = KV_Opacity;
  if (KV_Pass == 0) {
    vec4 t2 = texture(KV_Texture2, v_uv2);
    t = t * (1.0 - KV_FadeVal) + t2 * KV_FadeVal;
    t.a *= KV_AlphaVal;
    o = 1.0;
  } else if (KV_Pass == 1) {
    vec4 t2 = texture(KV_Texture2, v_uv2);
    t.a = t.a * clamp((KV_FadeVal - 0.5 * t2.r) * KV_FadeVal2, 0.0, 1.0) * KV_AlphaVal;
    o = 1.0;
  }
  float w = t.a * o;
  if (KV_Combiner == 0) colour = vec4(t.rgb, w);
  else if (KV_Combiner == 1) colour = t * o;
  else if (KV_Combiner == 2) colour = vec4(mix(vec3(1.0), t.rgb, w), 1.0);
  else colour = vec4(t.rgb * w, 1.0);
}
)";

const char* const screen_vertex_shader = R"(#version 330 core
layout(location = 0) in vec2 position;
uniform vec2 KV_Target;
void main() {
  gl_Position = vec4(position / KV_Target * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* const screen_fragment_shader = R"(#version 330 core
uniform sampler2D KV_Texture3;
uniform vec2 KV_TexSize;  // the picture
uniform vec2 KV_Target;   // the window's client area
uniform int KV_Filter;    // 0 nearest, 1 linear, 2 sharpened bilinear, 3 bicubic
uniform vec2 SharpN;
out vec4 colour;
vec4 texel(ivec2 p) {
  return texelFetch(KV_Texture3, clamp(p, ivec2(0), ivec2(KV_TexSize) - 1), 0);
}
vec4 cubic_row(ivec2 p, vec4 w) {
  return texel(p + ivec2(-1, 0)) * w.x + texel(p) * w.y + texel(p + ivec2(1, 0)) * w.z +
         texel(p + ivec2(2, 0)) * w.w;
}
vec4 cubic_weights(float f) {
  float f2 = f * f, f3 = f2 * f;
  return vec4(-f3 + 2.0 * f2 - f, f3 - 2.0 * f2 + 1.0, -f3 + f2 + f, f3 - f2);
}
void main() {
  vec2 source = gl_FragCoord.xy * KV_TexSize / KV_Target;
  if (KV_Filter == 0) {
    colour = texel(ivec2(floor(source)));
    return;
  }
  vec2 pos = source - 0.5;
  ivec2 i = ivec2(floor(pos));
  vec2 f = pos - floor(pos);
  if (KV_Filter == 3) {
    vec4 wx = cubic_weights(f.x), wy = cubic_weights(f.y);
    colour = clamp(cubic_row(i + ivec2(0, -1), wx) * wy.x + cubic_row(i, wx) * wy.y +
                   cubic_row(i + ivec2(0, 1), wx) * wy.z + cubic_row(i + ivec2(0, 2), wx) * wy.w,
                   0.0, 1.0);
    return;
  }
  vec2 w = KV_Filter == 2 ? clamp((f - 0.5) * SharpN + 0.5, 0.0, 1.0) : f;
  vec4 top = mix(texel(i), texel(i + ivec2(1, 0)), w.x);
  vec4 bottom = mix(texel(i + ivec2(0, 1)), texel(i + ivec2(1, 1)), w.x);
  colour = clamp(mix(top, bottom, w.y), 0.0, 1.0);
}
)";

namespace {

GLuint compile(const GlApi& gl, GLenum kind, const char* source, std::string& error) {
  GLuint shader = gl.CreateShader(kind);
  gl.ShaderSource(shader, 1, &source, nullptr);
  gl.CompileShader(shader);
  GLint ok = 0;
  gl.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok) return shader;
  GLint length = 0;
  gl.GetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  std::vector<char> log(static_cast<std::size_t>(length > 0 ? length : 1));
  gl.GetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
  error = std::string(kind == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log.data();
  gl.DeleteShader(shader);
  return 0;
}

}  // namespace

GLuint compile_program(const GlApi& gl, const char* vertex, const char* fragment, std::string& error) {
  GLuint vs = compile(gl, GL_VERTEX_SHADER, vertex, error);
  if (!vs) return 0;
  GLuint fs = compile(gl, GL_FRAGMENT_SHADER, fragment, error);
  if (!fs) {
    gl.DeleteShader(vs);
    return 0;
  }
  GLuint program = gl.CreateProgram();
  gl.AttachShader(program, vs);
  gl.AttachShader(program, fs);
  gl.BindAttribLocation(program, attribute_position, "position");
  gl.BindAttribLocation(program, attribute_uv, "uv");
  gl.BindAttribLocation(program, attribute_uv2, "uv2");
  gl.LinkProgram(program);
  gl.DeleteShader(vs);
  gl.DeleteShader(fs);
  GLint ok = 0;
  gl.GetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok) return program;
  GLint length = 0;
  gl.GetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
  std::vector<char> log(static_cast<std::size_t>(length > 0 ? length : 1));
  gl.GetProgramInfoLog(program, static_cast<GLsizei>(log.size()), nullptr, log.data());
  error = std::string("link: ") + log.data();
  gl.DeleteProgram(program);
  return 0;
}

}  // namespace kivra::graphics::gpu
