#pragma once
// The GPU renderer: texture layers (image kinds 1 and 2) drawn through GL
// 3.3 core over the CPU compositor's picture, always into a framebuffer
// object, so a window, a headless run and the screenshot all read the
// picture back through one path. start() checks what the context can do
// (GLSL 330 compiles, the framebuffer is complete, the texture size) and
// fails with the reason; gpu_start.h turns a failure into the fall-back.
//
// Layer textures are the renderer's, keyed by layer record and re-made
// whenever the record's pixels change, the record is new or the textures
// were invalidated (a lost context loses every tree's, not only the shown
// one's); records that are gone free theirs after the next frame.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/image_view.h"
#include "graphics/commands/layer_context.h"
#include "graphics/gpu/blend_state.h"
#include "graphics/gpu/gl_api.h"
#include "graphics/gpu/tile_plan.h"
#include "graphics/layers/layer_tree.h"
#include "graphics/layers/pixel_buffer.h"
#include "platform/gl/gl_context.h"

namespace kivra::graphics::gpu {

// A start-up step a test makes fail, to see the fall-back.
enum class InjectedFailure : std::uint8_t {
  none,
  context,        // no GL context
  functions,      // an entry point is missing
  shader,         // GLSL 330 does not compile
  framebuffer,    // the picture's framebuffer is incomplete
  texture_size,   // the largest texture is below the picture
};

struct GpuOptions {
  int width = 640, height = 480;  // the picture
  int sampler_filter = 0;         // 0 point, 1 linear, 2 anisotropic (linear here)
  int texture_limit = 0;          // configured largest texture side; 0: none
  bool textures_16bit = false;    // RGBA4 textures
  InjectedFailure inject = InjectedFailure::none;
};

struct UploadStats {
  std::uint64_t uploads = 0;  // tile uploads since start
  std::uint64_t bytes = 0;
};

class GpuRenderer final : public LayerRenderer {
public:
  // A renderer on the context, or null with the reason in `error`; the
  // renderer owns the context from then on.
  static std::unique_ptr<GpuRenderer> start(std::unique_ptr<platform::GlContext> context,
                                            const GpuOptions& options, std::string& error);
  ~GpuRenderer() override;
  GpuRenderer(const GpuRenderer&) = delete;
  GpuRenderer& operator=(const GpuRenderer&) = delete;

  // What texture layers and masks are looked up in, and the path relative
  // names resolve against. Without a tree no second layer is found.
  void set_tree(LayerTree* tree) { tree_ = tree; }
  void set_current_path(std::function<std::string_view()> path) { current_path_ = std::move(path); }
  // Where upload failures go (the message box text) and the one warning
  // about blend modes drawn as normal.
  void set_message_sink(std::function<void(std::string_view)> sink) { message_ = std::move(sink); }
  void set_warning_sink(std::function<void(std::string_view)> sink) { warn_ = std::move(sink); }
  // Copies `rows` rows with `copy(first, end)`, split over workers when
  // the engine gives a pool; empty: on this thread.
  void set_row_splitter(std::function<void(int rows, const std::function<void(int, int)>& copy)> split) {
    split_ = std::move(split);
  }

  // LayerRenderer.
  bool create_texture(LayerRecord& layer, std::int64_t slot) override;
  void set_screen_layer(std::string_view path) override { screen_layer_ = std::string(path); }
  void redraw() override { redraw_requested_ = true; }

  const std::string& screen_layer() const { return screen_layer_; }
  bool take_redraw_request() { return std::exchange(redraw_requested_, false); }
  int max_texture_size() const { return max_texture_; }
  const char* context_kind() const { return context_->kind(); }
  // The calling thread draws no more: the next draw may come from another
  // thread (the frame thread takes over from the main thread, and back).
  void release_thread() { context_->release_current(); }
  const UploadStats& upload_stats() const { return stats_; }

  // True when the set's subtree holds a layer the GPU draws.
  static bool has_texture_layers(const trees::Node& set);

  // Draws a frame: `background` (the CPU picture, null for black) 1:1,
  // then the texture layers of `set` in draw order. False when the
  // context cannot be made current.
  bool draw(trees::Node& set, const PixelBuffer* background);
  // The picture (alpha 255) into `out`, which must be the picture's size.
  bool read_back(PixelBuffer& out);
  // The picture scaled to out's size by the screen filter (0 nearest,
  // 1 linear, 2 sharpened bilinear, 3 bicubic) and read back.
  bool read_back_scaled(int filter, PixelBuffer& out);
  // Any frame (up to the largest texture) scaled to out's size by the
  // screen filter: window 0's picture when the GPU presents it. False on
  // any GL failure; `out` is then undefined.
  bool scale_frame(ImageView frame, int filter, MutableImageView out);
  // A lost context: every texture is re-made on its next draw.
  void invalidate_textures();
  // One upload of a record's current pixels (benchmarks and tests).
  bool upload(const LayerRecord& layer);

private:
  struct Textures {
    std::weak_ptr<const void> owner;  // the record, once a tree walk saw it
    bool has_owner = false;
    bool has_alpha = false;
    std::uint64_t pixel_version = 0;
    const PixelBuffer* pixels = nullptr;
    int width = 0, height = 0;
    TilePlan plan;
    std::vector<GLuint> names;  // one per tile
    std::uint64_t generation = 0;
    bool failed = false;  // the planner refused the size; not drawn
  };
  struct Vertex {
    float x, y, u, v, u2, v2;
  };

  GpuRenderer(std::unique_ptr<platform::GlContext> context, const GpuOptions& options);
  bool initialise(std::string& error);
  Textures* textures_for(const LayerRecord& layer, const std::shared_ptr<LayerRecord>* owner);
  bool fill(Textures& t, const LayerRecord& layer);
  void release(Textures& t);
  void draw_set(const trees::Node& set, std::int64_t ox, std::int64_t oy);
  void draw_layer(const std::shared_ptr<LayerRecord>& holder, std::int64_t ox, std::int64_t oy);
  const std::shared_ptr<LayerRecord>* find_layer(std::string_view name);
  void draw_quad(const Vertex (&quad)[4]);
  // The screen pass from `source` (source_width x source_height) into the
  // scaled framebuffer of out's size, read back into out (alpha 255).
  bool screen_pass(GLuint source, int source_width, int source_height, int filter, MutableImageView out);

  std::unique_ptr<platform::GlContext> context_;
  GpuOptions options_;
  GlApi gl_;
  int max_texture_ = 0;
  GLuint layer_program_ = 0, screen_program_ = 0;
  GLuint vao_ = 0, vbo_ = 0, pbo_ = 0;
  GLuint picture_ = 0, picture_fbo_ = 0;
  GLuint scaled_ = 0, scaled_fbo_ = 0;
  int scaled_width_ = 0, scaled_height_ = 0;
  GLuint background_ = 0;
  GLuint frame_ = 0;  // the frame scale_frame was given last
  int frame_width_ = 0, frame_height_ = 0;
  std::unordered_map<const LayerRecord*, Textures> textures_;
  std::uint64_t generation_ = 1;
  LayerTree* tree_ = nullptr;
  std::function<std::string_view()> current_path_;
  std::function<void(std::string_view)> message_, warn_;
  std::function<void(int, const std::function<void(int, int)>&)> split_;
  std::string screen_layer_;
  bool redraw_requested_ = false;
  bool warned_unmapped_ = false;
  UploadStats stats_;
  struct Uniforms {
    GLint picture, combiner, pass, opacity, alpha, fade, fade2, texture1, texture2;
    GLint tex_size, target, filter, sharp, texture3;
  } u_{};
};

}  // namespace kivra::graphics::gpu
