#include "graphics/gpu/gpu_renderer.h"

#include <algorithm>
#include <cstring>

#include "graphics/gpu/quad_transform.h"
#include "graphics/gpu/shaders.h"

namespace kivra::graphics::gpu {
namespace {

// The texture-creation failure box (an upload that cannot make its
// textures leaves the layer undrawn).
constexpr std::string_view texture_failure =
    "テクスチャを生成できませんでした。\r\nVRAM容量不足の可能性があります。\r\n\r\n※解決方法\r\n"
    "一度ゲームを終了してから[エンジン設定.exe]を起動して頂き、ゲーム画面の描画方法の項目を【 CPU(バイリニア) "
    "】にセットして\r\n起動し直していただければ動作いたします。";

GLuint make_texture(const GlApi& gl, GLint internal, int w, int h, GLint filter) {
  GLuint t = 0;
  gl.GenTextures(1, &t);
  gl.BindTexture(GL_TEXTURE_2D, t);
  gl.TexImage2D(GL_TEXTURE_2D, 0, internal, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  return t;
}

bool same_owner(const std::weak_ptr<const void>& a, const std::shared_ptr<LayerRecord>& b) {
  return !a.owner_before(b) && !b.owner_before(a);
}

}  // namespace

GpuRenderer::GpuRenderer(std::unique_ptr<platform::GlContext> context, const GpuOptions& options)
    : context_(std::move(context)), options_(options) {}

std::unique_ptr<GpuRenderer> GpuRenderer::start(std::unique_ptr<platform::GlContext> context,
                                                const GpuOptions& options, std::string& error) {
  if (!context || options.inject == InjectedFailure::context) {
    if (error.empty()) error = "no GL context";
    return nullptr;
  }
  std::unique_ptr<GpuRenderer> r(new GpuRenderer(std::move(context), options));
  if (!r->initialise(error)) return nullptr;
  return r;
}

bool GpuRenderer::initialise(std::string& error) {
  if (!context_->make_current()) {
    error = "the GL context cannot be made current";
    return false;
  }
  std::string missing;
  platform::GlContext& c = *context_;
  if (!load_gl_api(gl_, [&c](const char* name) { return c.proc_address(name); }, missing) ||
      options_.inject == InjectedFailure::functions) {
    error = "GL entry point missing: " + (missing.empty() ? std::string("glFinish") : missing);
    gl_ = {};
    return false;
  }
  // The capability check: the shaders compile as GLSL 330, the picture's
  // framebuffer is complete, textures hold the picture.
  const char* fragment =
      options_.inject == InjectedFailure::shader ? "#version 330 core\nnot glsl" : layer_fragment_shader;
  layer_program_ = compile_program(gl_, layer_vertex_shader, fragment, error);
  if (!layer_program_) return false;
  screen_program_ = compile_program(gl_, screen_vertex_shader, screen_fragment_shader, error);
  if (!screen_program_) return false;
  gl_.GetIntegerv(GL_MAX_TEXTURE_SIZE, &max_texture_);
  if (options_.inject == InjectedFailure::texture_size) max_texture_ = 8;
  if (max_texture_ < std::max(options_.width, options_.height)) {
    error = "the largest texture (" + std::to_string(max_texture_) + ") is smaller than the picture";
    return false;
  }
  picture_ = make_texture(gl_, GL_RGBA8, options_.width, options_.height, GL_NEAREST);
  gl_.GenFramebuffers(1, &picture_fbo_);
  gl_.BindFramebuffer(GL_FRAMEBUFFER, picture_fbo_);
  if (options_.inject != InjectedFailure::framebuffer)
    gl_.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, picture_, 0);
  if (gl_.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    error = "the picture's framebuffer is incomplete";
    return false;
  }
  background_ = make_texture(gl_, GL_RGBA8, options_.width, options_.height, GL_NEAREST);
  gl_.GenVertexArrays(1, &vao_);
  gl_.BindVertexArray(vao_);
  gl_.GenBuffers(1, &vbo_);
  gl_.BindBuffer(GL_ARRAY_BUFFER, vbo_);
  gl_.BufferData(GL_ARRAY_BUFFER, sizeof(Vertex) * 4, nullptr, GL_STREAM_DRAW);
  const auto offset = [](std::size_t bytes) { return reinterpret_cast<const void*>(bytes); };
  gl_.VertexAttribPointer(attribute_position, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), offset(0));
  gl_.VertexAttribPointer(attribute_uv, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), offset(8));
  gl_.VertexAttribPointer(attribute_uv2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), offset(16));
  for (GLuint a : {attribute_position, attribute_uv, attribute_uv2}) gl_.EnableVertexAttribArray(a);
  gl_.GenBuffers(1, &pbo_);
  const auto at = [this](GLuint program, const char* name) { return gl_.GetUniformLocation(program, name); };
  u_.picture = at(layer_program_, "KV_Picture");
  u_.combiner = at(layer_program_, "KV_Combiner");
  u_.pass = at(layer_program_, "KV_Pass");
  u_.opacity = at(layer_program_, "KV_Opacity");
  u_.alpha = at(layer_program_, "KV_AlphaVal");
  u_.fade = at(layer_program_, "KV_FadeVal");
  u_.fade2 = at(layer_program_, "KV_FadeVal2");
  u_.texture1 = at(layer_program_, "KV_Texture1");
  u_.texture2 = at(layer_program_, "KV_Texture2");
  u_.tex_size = at(screen_program_, "KV_TexSize");
  u_.target = at(screen_program_, "KV_Target");
  u_.filter = at(screen_program_, "KV_Filter");
  u_.sharp = at(screen_program_, "SharpN");
  u_.texture3 = at(screen_program_, "KV_Texture3");
  // Culling and depth are off in a fresh core context; dithering is not.
  gl_.Disable(GL_DITHER);
  if (gl_.GetError() != GL_NO_ERROR) {
    error = "GL reported an error while setting up";
    return false;
  }
  return true;
}

GpuRenderer::~GpuRenderer() {
  if (!gl_.DeleteTextures || !context_->make_current()) return;
  for (auto& [record, t] : textures_) release(t);
  for (GLuint t : {picture_, scaled_, background_, frame_})
    if (t) gl_.DeleteTextures(1, &t);
  for (GLuint f : {picture_fbo_, scaled_fbo_})
    if (f) gl_.DeleteFramebuffers(1, &f);
  for (GLuint b : {vbo_, pbo_})
    if (b) gl_.DeleteBuffers(1, &b);
  if (vao_) gl_.DeleteVertexArrays(1, &vao_);
  for (GLuint p : {layer_program_, screen_program_})
    if (p) gl_.DeleteProgram(p);
}

bool GpuRenderer::has_texture_layers(const trees::Node& set) {
  for (const trees::Node* n = set.first_child(); n; n = n->next()) {
    if (n->is_group()) {
      if (has_texture_layers(*n)) return true;
    } else if (const LayerRecord* r = layer_of(*n); r && r->image_kind != image_plain) {
      return true;
    }
  }
  return false;
}

void GpuRenderer::release(Textures& t) {
  if (!t.names.empty()) gl_.DeleteTextures(static_cast<GLsizei>(t.names.size()), t.names.data());
  t.names.clear();
}

void GpuRenderer::invalidate_textures() { ++generation_; }

bool GpuRenderer::create_texture(LayerRecord& layer, std::int64_t) {
  if (!context_->make_current()) return false;
  textures_for(layer, nullptr);
  return true;
}

bool GpuRenderer::upload(const LayerRecord& layer) {
  if (!context_->make_current()) return false;
  Textures& t = textures_[&layer];
  t.generation = 0;  // always refresh
  return fill(t, layer);
}

GpuRenderer::Textures* GpuRenderer::textures_for(const LayerRecord& layer,
                                                 const std::shared_ptr<LayerRecord>* owner) {
  Textures& t = textures_[&layer];
  // A record at the address of one that is gone is a new record.
  const bool reused = owner && t.has_owner && !same_owner(t.owner, *owner);
  if (owner) {
    t.owner = *owner;
    t.has_owner = true;
  }
  const PixelBuffer* pixels = layer.current_pixels();
  const bool stale = reused || t.generation != generation_ || t.pixel_version != layer.pixel_version ||
                     t.pixels != pixels || t.has_alpha != layer.has_alpha ||
                     (pixels && (t.width != pixels->width() || t.height != pixels->height()));
  if (stale) fill(t, layer);
  return t.failed || t.names.empty() ? nullptr : &t;
}

bool GpuRenderer::fill(Textures& t, const LayerRecord& layer) {
  const PixelBuffer* pixels = layer.current_pixels();
  t.generation = generation_;
  t.pixel_version = layer.pixel_version;
  t.pixels = pixels;
  t.has_alpha = layer.has_alpha;
  t.failed = false;
  if (!pixels) {
    release(t);
    return true;
  }
  const int w = pixels->width(), h = pixels->height();
  TilePlan plan = plan_tiles(w, h, {max_texture_, options_.texture_limit, 0});
  if (!plan.ok) {
    release(t);
    t.failed = true;
    if (message_) message_(plan.error);
    return false;
  }
  const bool same_grid = t.width == w && t.height == h && t.names.size() == plan.tiles.size();
  if (!same_grid) {
    release(t);
    t.names.resize(plan.tiles.size());
    const GLint internal = options_.textures_16bit ? GL_RGBA4 : GL_RGBA8;
    const GLint filter = options_.sampler_filter == 0 ? GL_NEAREST : GL_LINEAR;
    for (std::size_t i = 0; i < plan.tiles.size(); ++i)
      t.names[i] = make_texture(gl_, internal, plan.tiles[i].width, plan.tiles[i].height, filter);
    if (gl_.GetError() != GL_NO_ERROR) {
      release(t);
      t.failed = true;
      if (message_) message_(texture_failure);
      return false;
    }
  }
  t.width = w;
  t.height = h;
  // Each tile takes one column and row past its used part from the image
  // (or repeats the image's last), so filtering at its edge reads image.
  gl_.BindBuffer(GL_PIXEL_UNPACK_BUFFER, pbo_);
  for (std::size_t i = 0; i < plan.tiles.size(); ++i) {
    const Tile& tile = plan.tiles[i];
    const int cw = std::min(tile.used_width + 1, tile.width);
    const int ch = std::min(tile.used_height + 1, tile.height);
    const std::size_t row_bytes = static_cast<std::size_t>(cw) * 4;
    const std::size_t bytes = row_bytes * static_cast<std::size_t>(ch);
    gl_.BufferData(GL_PIXEL_UNPACK_BUFFER, static_cast<GLsizeiptr>(bytes), nullptr, GL_STREAM_DRAW);
    auto* staging = static_cast<std::uint8_t*>(gl_.MapBufferRange(
        GL_PIXEL_UNPACK_BUFFER, 0, static_cast<GLsizeiptr>(bytes), GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT));
    if (!staging) continue;
    const auto copy_rows = [&](int first, int end) {
      for (int y = first; y < end; ++y) {
        const int sy = std::min(tile.y + y, h - 1);
        std::uint8_t* out = staging + row_bytes * static_cast<std::size_t>(y);
        const int from_image = std::min(cw, w - tile.x);
        std::memcpy(out, pixels->pixel(tile.x, sy), static_cast<std::size_t>(from_image) * 4);
        for (int x = from_image; x < cw; ++x) std::memcpy(out + x * 4, pixels->pixel(w - 1, sy), 4);
        // A layer without alpha is opaque whatever its fourth bytes hold.
        if (!layer.has_alpha)
          for (int x = 0; x < cw; ++x) out[x * 4 + 3] = 255;
      }
    };
    if (split_)
      split_(ch, copy_rows);
    else
      copy_rows(0, ch);
    gl_.UnmapBuffer(GL_PIXEL_UNPACK_BUFFER);
    gl_.BindTexture(GL_TEXTURE_2D, t.names[i]);
    gl_.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl_.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, cw, ch, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    ++stats_.uploads;
    stats_.bytes += bytes;
  }
  gl_.BindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  t.plan = std::move(plan);
  return true;
}

const std::shared_ptr<LayerRecord>* GpuRenderer::find_layer(std::string_view name) {
  if (!tree_ || name.empty()) return nullptr;
  const std::string_view path = current_path_ ? current_path_() : std::string_view("W0");
  ResolvedLayerName resolved = tree_->resolve(name, std::nullopt, path.empty() ? "W0" : path);
  if (!resolved.ok || resolved.is_set) return nullptr;
  trees::Node* node = tree_->find(resolved.path, trees::Kind::leaf);
  if (!node) return nullptr;
  auto* holder = dynamic_cast<LayerNodeRecord*>(node->record());
  return holder && holder->record ? &holder->record : nullptr;
}

bool GpuRenderer::draw(trees::Node& set, const PixelBuffer* background) {
  if (!context_->make_current()) return false;
  gl_.BindFramebuffer(GL_FRAMEBUFFER, picture_fbo_);
  gl_.Viewport(0, 0, options_.width, options_.height);
  gl_.ClearColor(0, 0, 0, 0);
  gl_.Clear(GL_COLOR_BUFFER_BIT);
  gl_.UseProgram(layer_program_);
  gl_.BindVertexArray(vao_);
  gl_.Uniform2f(u_.picture, static_cast<float>(options_.width), static_cast<float>(options_.height));
  gl_.Uniform1i(u_.texture1, 0);
  gl_.Uniform1i(u_.texture2, 1);
  if (background && background->width() == options_.width && background->height() == options_.height) {
    gl_.BindTexture(GL_TEXTURE_2D, background_);
    gl_.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl_.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, options_.width, options_.height, GL_BGRA, GL_UNSIGNED_BYTE,
                      background->data());
    gl_.Disable(GL_BLEND);
    gl_.Uniform1i(u_.combiner, static_cast<GLint>(Combiner::alpha_weighted));
    gl_.Uniform1i(u_.pass, -1);
    gl_.Uniform1f(u_.opacity, 1.0f);
    const float W = static_cast<float>(options_.width), H = static_cast<float>(options_.height);
    const Vertex quad[4] = {{0, 0, 0, 0, 0, 0}, {W, 0, 1, 0, 0, 0}, {0, H, 0, 1, 0, 0}, {W, H, 1, 1, 0, 0}};
    gl_.ActiveTexture(GL_TEXTURE0);
    gl_.BindTexture(GL_TEXTURE_2D, background_);
    draw_quad(quad);
  }
  gl_.Enable(GL_BLEND);
  draw_set(set, 0, 0);
  // Records that are gone free their textures.
  for (auto it = textures_.begin(); it != textures_.end();) {
    if (it->second.has_owner && it->second.owner.expired()) {
      release(it->second);
      it = textures_.erase(it);
    } else {
      ++it;
    }
  }
  return gl_.GetError() == GL_NO_ERROR;
}

void GpuRenderer::draw_set(const trees::Node& set, std::int64_t ox, std::int64_t oy) {
  for (const trees::Node* n = set.first_child(); n; n = n->next()) {
    auto* holder = dynamic_cast<LayerNodeRecord*>(n->record());
    if (!holder || !holder->record) continue;
    const LayerRecord& r = *holder->record;
    if (n->is_group()) {
      // A layer set's children are placed relative to it.
      if (r.visible) draw_set(*n, ox + r.x, oy + r.y);
    } else if (r.image_kind != image_plain && r.visible && r.opacity > 0) {
      draw_layer(holder->record, ox, oy);
    }
  }
}

void GpuRenderer::draw_layer(const std::shared_ptr<LayerRecord>& holder, std::int64_t ox, std::int64_t oy) {
  const LayerRecord& r = *holder;
  Textures* own = textures_for(r, &holder);
  if (!own) return;
  // The pass: a rule mask when the layer has one with a softness, else a
  // cross-fade with the layer d3d_text names.
  int pass = -1;
  Textures* second = nullptr;
  const float alpha_val = static_cast<float>(r.opacity) / 256.0f;
  float fade = 0, fade2 = 0;
  if (!r.mask_name.empty() && r.mask_softness >= 1) {
    if (const auto* mask = find_layer(r.mask_name)) {
      second = textures_for(**mask, mask);
      pass = 1;
      fade = static_cast<float>(r.mask_threshold * (256.0 / r.mask_softness + 128.0) / 65536.0);
      fade2 = static_cast<float>(r.mask_softness);
    }
  } else if (!r.d3d_text.empty()) {
    if (const auto* other = find_layer(r.d3d_text)) {
      second = textures_for(**other, other);
      pass = 0;
      fade = static_cast<float>(r.d3d_level) / 256.0f;
    }
  }
  if (pass >= 0 && !second) pass = -1;
  // The textures of the second layer may have been made just now; the
  // layer's own stay valid (a map insert never moves its values).
  const BlendState blend = blend_state_for(r.blend_mode);
  if (!blend.mapped && !warned_unmapped_) {
    warned_unmapped_ = true;
    if (warn_)
      warn_("blend mode " + std::to_string(r.blend_mode) +
            " has no GPU form; texture layers with it are drawn with normal blending");
  }
  gl_.BlendFunc(blend.source, blend.destination);
  gl_.BlendEquation(blend.equation);
  gl_.Uniform1i(u_.combiner, static_cast<GLint>(blend.combiner));
  gl_.Uniform1i(u_.pass, pass);
  gl_.Uniform1f(u_.opacity, static_cast<float>(std::clamp<int>(r.opacity, 0, 255)) / 255.0f);
  gl_.Uniform1f(u_.alpha, alpha_val);
  gl_.Uniform1f(u_.fade, fade);
  gl_.Uniform1f(u_.fade2, fade2);
  const bool emote = r.image_kind == image_emote;
  const QuadPlacement place =
      emote ? QuadPlacement{}
            : placement_of(r.fine_x, r.fine_y, r.scale_x, r.scale_y, r.centre_x, r.centre_y, r.rotation_x,
                           r.rotation_y, r.rotation_z, ox, oy);
  const bool second_same_grid = second && second->plan.tiles.size() == own->plan.tiles.size();
  for (std::size_t i = 0; i < own->plan.tiles.size(); ++i) {
    const Tile& tile = own->plan.tiles[i];
    const auto corners = place_rect(place, tile.x, tile.y, tile.used_width, tile.used_height);
    const float u1 = static_cast<float>(tile.used_width) / static_cast<float>(tile.width);
    const float v1 = static_cast<float>(tile.used_height) / static_cast<float>(tile.height);
    float su = u1, sv = v1;
    gl_.ActiveTexture(GL_TEXTURE1);
    if (pass >= 0 && second_same_grid) {
      const Tile& other = second->plan.tiles[i];
      su = static_cast<float>(tile.used_width) / static_cast<float>(other.width);
      sv = static_cast<float>(tile.used_height) / static_cast<float>(other.height);
      gl_.BindTexture(GL_TEXTURE_2D, second->names[i]);
    } else if (pass >= 0) {
      // Grids that differ: the second layer's first tile stands for all.
      gl_.BindTexture(GL_TEXTURE_2D, second->names[0]);
    }
    gl_.ActiveTexture(GL_TEXTURE0);
    gl_.BindTexture(GL_TEXTURE_2D, own->names[i]);
    const Vertex quad[4] = {
        {static_cast<float>(corners[0].x), static_cast<float>(corners[0].y), 0, 0, 0, 0},
        {static_cast<float>(corners[1].x), static_cast<float>(corners[1].y), u1, 0, su, 0},
        {static_cast<float>(corners[2].x), static_cast<float>(corners[2].y), 0, v1, 0, sv},
        {static_cast<float>(corners[3].x), static_cast<float>(corners[3].y), u1, v1, su, sv}};
    draw_quad(quad);
  }
}

void GpuRenderer::draw_quad(const Vertex (&quad)[4]) {
  gl_.BindBuffer(GL_ARRAY_BUFFER, vbo_);
  gl_.BufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STREAM_DRAW);
  gl_.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

bool GpuRenderer::read_back(PixelBuffer& out) {
  if (out.width() != options_.width || out.height() != options_.height || !context_->make_current()) return false;
  gl_.BindFramebuffer(GL_FRAMEBUFFER, picture_fbo_);
  gl_.PixelStorei(GL_PACK_ALIGNMENT, 4);
  gl_.ReadPixels(0, 0, options_.width, options_.height, GL_BGRA, GL_UNSIGNED_BYTE, out.data());
  // The back buffer has no alpha of its own.
  const std::size_t n = static_cast<std::size_t>(options_.width) * static_cast<std::size_t>(options_.height);
  for (std::size_t i = 0; i < n; ++i) out.data()[i * 4 + 3] = 255;
  return gl_.GetError() == GL_NO_ERROR;
}

bool GpuRenderer::read_back_scaled(int filter, PixelBuffer& out) {
  if (!context_->make_current()) return false;
  return screen_pass(picture_, options_.width, options_.height, filter,
                     MutableImageView{out.data(), out.width(), out.height(), out.stride()});
}

bool GpuRenderer::scale_frame(ImageView frame, int filter, MutableImageView out) {
  if (frame.empty() || frame.stride % 4 != 0 ||
      frame.width > max_texture_ || frame.height > max_texture_ || !context_->make_current())
    return false;
  if (!frame_ || frame_width_ != frame.width || frame_height_ != frame.height) {
    if (frame_) gl_.DeleteTextures(1, &frame_);
    frame_ = make_texture(gl_, GL_RGBA8, frame.width, frame.height, GL_NEAREST);
    frame_width_ = frame.width;
    frame_height_ = frame.height;
  }
  gl_.BindTexture(GL_TEXTURE_2D, frame_);
  gl_.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
  gl_.PixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(frame.stride / 4));
  gl_.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, frame.width, frame.height, GL_BGRA, GL_UNSIGNED_BYTE, frame.pixels);
  gl_.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  return screen_pass(frame_, frame.width, frame.height, filter, out);
}

bool GpuRenderer::screen_pass(GLuint source, int source_width, int source_height, int filter,
                              MutableImageView out) {
  const int w = out.width, h = out.height;
  if (out.empty() || out.stride % 4 != 0 || w > max_texture_ || h > max_texture_) return false;
  if (!scaled_ || scaled_width_ != w || scaled_height_ != h) {
    if (scaled_) gl_.DeleteTextures(1, &scaled_);
    if (!scaled_fbo_) gl_.GenFramebuffers(1, &scaled_fbo_);
    scaled_ = make_texture(gl_, GL_RGBA8, w, h, GL_NEAREST);
    gl_.BindFramebuffer(GL_FRAMEBUFFER, scaled_fbo_);
    gl_.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, scaled_, 0);
    if (gl_.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      gl_.DeleteTextures(1, &scaled_);
      scaled_ = 0;
      return false;
    }
    scaled_width_ = w;
    scaled_height_ = h;
  }
  gl_.BindFramebuffer(GL_FRAMEBUFFER, scaled_fbo_);
  gl_.Viewport(0, 0, w, h);
  gl_.Disable(GL_BLEND);
  gl_.UseProgram(screen_program_);
  gl_.BindVertexArray(vao_);
  gl_.Uniform2f(u_.tex_size, static_cast<float>(source_width), static_cast<float>(source_height));
  gl_.Uniform2f(u_.target, static_cast<float>(w), static_cast<float>(h));
  gl_.Uniform1i(u_.filter, std::clamp(filter, 0, 3));
  gl_.Uniform2f(u_.sharp, 1.25f, 1.25f);
  gl_.Uniform1i(u_.texture3, 0);
  gl_.ActiveTexture(GL_TEXTURE0);
  gl_.BindTexture(GL_TEXTURE_2D, source);
  const float W = static_cast<float>(w), H = static_cast<float>(h);
  const Vertex quad[4] = {{0, 0, 0, 0, 0, 0}, {W, 0, 0, 0, 0, 0}, {0, H, 0, 0, 0, 0}, {W, H, 0, 0, 0, 0}};
  draw_quad(quad);
  gl_.Enable(GL_BLEND);
  gl_.PixelStorei(GL_PACK_ALIGNMENT, 4);
  gl_.PixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(out.stride / 4));
  gl_.ReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, out.pixels);
  gl_.PixelStorei(GL_PACK_ROW_LENGTH, 0);
  for (int y = 0; y < h; ++y) {
    std::uint8_t* row = out.row(y);
    for (int x = 0; x < w; ++x) row[x * 4 + 3] = 255;
  }
  return gl_.GetError() == GL_NO_ERROR;
}

}  // namespace kivra::graphics::gpu
