#include "engine/modules/gpu_module.h"

#include "engine/engine.h"
#include "engine/modules/configuration_module.h"
#include "engine/modules/graphics_module.h"
#include "engine/modules/scripts_module.h"
#include "engine/modules/worker_pool_module.h"
#include "graphics/gpu/gpu_start.h"

namespace kivra::engine {

GpuModule::~GpuModule() { release(); }

void GpuModule::bind(ModuleBinder& b) {
  // The GL context is made on the main thread and drawn with on the frame
  // thread in threaded-frames mode: each lets it go when it stops drawing.
  engine_.add_thread_release([this] {
    if (renderer_) renderer_->release_thread();
  });
  b.commands([this](vm::Vm& vm) { install_commands(vm); });
  b.startup(StartupStepId::start_gpu_renderer, [this] { return start(); });
  b.frame(FrameStageId::emote, [this] { return frame(); });
  b.shutdown(ShutdownStepId::release_gpu_renderer, [this] { release(); });
}

void GpuModule::install_commands(vm::Vm& vm) {
  // The version probe has one answer here: scripts test for 9 or more
  // before they use the GPU's effects.
  if (vm::system::SystemInfo* info = scripts_.system_info())
    info->directx_version = graphics::gpu::graphics_interface_version;
  if (graphics::LayerContext* layers = graphics_.layer_context()) {
    emote_context_ = std::make_unique<graphics::gpu::EmoteContext>(graphics::gpu::EmoteContext{*layers, emote_});
    graphics::gpu::install_emote_command(vm, *emote_context_);
  }
}

bool GpuModule::start() {
  const config::UserSettings& user = configuration_.user();
  if (!user.direct3d()) return true;
  graphics::gpu::GpuOptions options;
  options.width = engine_.config().screen_width;
  options.height = engine_.config().screen_height;
  options.textures_16bit = user.textures_16bit;
  const bool real_window = engine_.platform().capabilities.real_window;
  graphics::gpu::GpuStart started =
      graphics::gpu::start_gpu_drawing([real_window] { return platform::make_gl_context(real_window); }, options);
  if (!started.renderer) {
    engine_.diagnostics() << "kivra: GPU drawing is off: " << started.reason << "\n";
    for (const graphics::gpu::StartBox& box : started.boxes)
      engine_.show_message_utf8(box.caption.c_str(), box.text.c_str());
    return true;  // the CPU compositor draws everything
  }
  renderer_ = std::move(started.renderer);
  // Without pixel-shader effects the screen filter is the plain linear one.
  screen_filter_ = user.pixel_shader_effects() ? 2 : 1;
  renderer_->set_tree(&graphics_.layers());
  renderer_->set_current_path([this] { return scripts_.layer_path(); });
  renderer_->set_message_sink([this](std::string_view text) {
    engine_.show_message_utf8("", std::string(text).c_str());
  });
  renderer_->set_warning_sink([this](std::string_view text) {
    engine_.diagnostics() << "kivra: warning: " << text << "\n";
  });
  if (WorkerPool* pool = workers_.pool())
    renderer_->set_row_splitter([pool](int rows, const std::function<void(int, int)>& copy) {
      pool->run(job_texture_copy, [&](unsigned part, unsigned parts) {
        copy(static_cast<int>(rows * part / parts), static_cast<int>(rows * (part + 1) / parts));
      });
    });
  if (graphics::LayerContext* layers = graphics_.layer_context()) layers->gpu = renderer_.get();
  if (vm::system::SystemInfo* info = scripts_.system_info()) info->gpu_drawing = true;
  if (engine_.options().verbose || engine_.headless())
    engine_.diagnostics() << "kivra: GPU drawing through " << renderer_->context_kind() << "\n";
  return true;
}

void GpuModule::fall_back(std::string_view reason) {
  engine_.diagnostics() << "kivra: GPU drawing stopped: " << reason << "\n";
  release();
  // The buffer may hold the joined picture: the CPU composes all of it again.
  if (trees::Node* w0 = graphics_.layers().window_set())
    if (graphics::LayerRecord* r = graphics::layer_of(*w0)) {
      r->whole_dirty = true;
      r->has_dirty = true;
    }
  engine_.show_message_utf8("", std::string(graphics::gpu::gpu_fallback_text).c_str());
}

int GpuModule::frame() {
  // E-mote players of images that are gone are released (none while the
  // runtime is absent).
  emote_.release_orphans();
  if (renderer_)
    if (trees::Node* w0 = graphics_.layers().window_set())
      if (!frame_.after_compose(*renderer_, graphics_.layers(), *w0, renderer_->take_redraw_request()))
        fall_back("the frame could not be drawn");
  route_presentation();
  return 0;
}

void GpuModule::route_presentation() {
  graphics::Presentation* p = graphics_.presentation();
  if (!p) return;
  const bool gpu = renderer_ && presentation_available_ && engine_.direct3d_presentation;
  if (gpu == p->has_frame_scaler()) return;
  if (gpu) {
    p->set_frame_scaler(
        [this](ImageView frame, MutableImageView out) {
          return renderer_ && renderer_->scale_frame(frame, screen_filter_, out);
        },
        [this] { presentation_failed(); });
  } else {
    p->set_frame_scaler({});
  }
  if (engine_.options().verbose || engine_.headless())
    engine_.diagnostics() << "kivra: window 0 is scaled by the "
                          << (gpu ? "GPU screen filter" : "CPU scaler") << "\n";
}

void GpuModule::presentation_failed() {
  // Presentation has gone back to the CPU's smooth scaler for the run.
  presentation_available_ = false;
  engine_.diagnostics() << "kivra: GPU presentation failed; window 0 is scaled by the CPU scaler\n";
  engine_.show_message_utf8("", std::string(graphics::gpu::gpu_fallback_text).c_str());
}

void GpuModule::release() {
  if (!renderer_) return;
  if (graphics::Presentation* p = graphics_.presentation()) p->set_frame_scaler({});
  if (graphics::LayerContext* layers = graphics_.layer_context())
    if (layers->gpu == renderer_.get()) layers->gpu = nullptr;
  if (vm::system::SystemInfo* info = scripts_.system_info()) info->gpu_drawing = false;
  renderer_.reset();
}

}  // namespace kivra::engine
