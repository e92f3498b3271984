#include "engine/modules/graphics_module.h"

#include "engine/modules/configuration_module.h"
#include "engine/modules/images_module.h"
#include "engine/modules/resources_module.h"
#include "engine/modules/scripts_module.h"
#include "engine/modules/worker_pool_module.h"
#include "graphics/commands/layer_commands.h"
#include "graphics/compositor/blend_tables.h"
#include "graphics/present/window_presenter.h"

namespace kivra::engine {

GraphicsModule::GraphicsModule(Engine& engine, ConfigurationModule& configuration, ResourcesModule& resources,
                               ImagesModule& images, ScriptsModule& scripts, WorkerPoolModule& workers)
    : engine_(engine),
      configuration_(configuration),
      resources_(resources),
      images_(images),
      scripts_(scripts),
      workers_(workers) {}

GraphicsModule::~GraphicsModule() = default;

void GraphicsModule::bind(ModuleBinder& b) {
  b.startup(StartupStepId::select_pixel_routines, [this] { return select_pixel_routines(); });
  b.startup(StartupStepId::build_lookup_tables, [] {
    (void)graphics::blend_tables();  // built once, read-only afterwards
    return true;
  });
  b.startup(StartupStepId::create_layer_tree, [this] {
    const GameConfig& c = engine_.config();
    // The window layer set "W0" is window 0's target, of the game's screen size.
    layer_root_ = trees::make_root();
    layers_ = std::make_unique<graphics::LayerTree>(*layer_root_, c.screen_width, c.screen_height,
                                                    engine_.reporter());
    return true;
  });
  b.startup(StartupStepId::start_compositor, [this] { return start_compositor(); });
  b.frame(FrameStageId::compose, [this] { return compose(); });
  b.frame(FrameStageId::present, [this] { return present(); });
  b.commands([this](vm::Vm& vm) { install_commands(vm); });
}

bool GraphicsModule::select_pixel_routines() {
  // Every tier gives the same bytes; the user settings may turn SIMD off,
  // and the engine setting forces a tier for tests and bug reports.
  const std::string& forced = engine_.settings().pixel_routines;
  std::optional<graphics::RowTier> force;
  if (forced == "scalar") force = graphics::RowTier::scalar;
  if (forced == "sse2") force = graphics::RowTier::sse2;
  if (forced == "avx2") force = graphics::RowTier::avx2;
  const config::UserSettings& user = configuration_.user();
  tier_ = graphics::choose_row_tier(user.allow_sse, user.allow_sse2, graphics::processor_features(), force);
  if (force && tier_ != *force)
    engine_.diagnostics() << "kivra: warning: pixel_routines=" << forced << ": this processor has no such tier; using "
                          << graphics::row_tier_name(tier_) << "\n";
  routines_ = &graphics::row_routines(tier_);
  return true;
}

void GraphicsModule::install_commands(vm::Vm& vm) {
  layer_context_ = std::make_unique<graphics::LayerContext>(*layers_);
  graphics::LayerContext& ctx = *layer_context_;
  ctx.layer_path = [this]() -> std::string_view { return scripts_.layer_path(); };
  ctx.loader = &resources_.loader();
  ctx.load_image = [this, &vm](graphics::LayerRecord& layer, std::string_view file) {
    return images_.load_layer_image(layer, file, vm.command_name(vm::Command::set_layer));
  };
  ctx.frame_archives = &images_.frame_archives();
  ctx.message_box = [this](std::string_view text) {
    engine_.show_message("", "%s", std::vector<ReportArg>{std::string(text)});
  };
  graphics::install_layer_commands(vm, ctx);
}

bool GraphicsModule::start_compositor() {
  compositor_ = std::make_unique<graphics::Compositor>(*layers_, *workers_.pool(), *routines_, engine_.reporter());
  // Resized layer sets are composed from here on.
  if (layer_context_) layer_context_->compositor = compositor_.get();
  compositor_->set_warning_sink([this](std::string_view text) {
    engine_.diagnostics() << "kivra: warning: " << text << "\n";
  });
  // Window 0's picture is the window's own surface, on a display or
  // (headless) only kept, for the screenshot.
  if (platform::Window* window = engine_.main_window())
    presenter_ = std::make_unique<graphics::WindowPresenter>(*window);
  presentation_ = std::make_unique<graphics::Presentation>(*layers_, workers_.pool(), tier_);
  presentation_->attach(0, presenter_.get());
  return true;
}

int GraphicsModule::compose() {
  compositor_->begin_frame(static_cast<std::int64_t>(engine_.frame_counter));
  // Mask names resolve against the scripts' current layer path.
  compositor_->set_current_layer_path(std::string(scripts_.layer_path()));
  for (int w = 0; w < graphics::window_count; ++w) {
    // A set two windows show is composed once.
    trees::Node* target = layers_->display_target(w);
    bool shown_before = false;
    for (int v = 0; v < w; ++v) shown_before = shown_before || layers_->display_target(v) == target;
    if (!shown_before && !compositor_->compose_window(w)) return 1;
  }
  if (layer_context_) layer_context_->frame_changed = false;
  // Presentation reads the layer set itself, straight into the window.
  return 0;
}

namespace {
// The set is composed and presented whole in the next frame, changed or not.
void redraw_whole(trees::Node& set) {
  graphics::LayerRecord* r = graphics::layer_of(set);
  if (!r) return;
  r->whole_dirty = r->has_dirty = r->modified = true;
  r->dirty_rect = graphics::Rect::of_size(0, 0, r->width, r->height);
  ++r->dirty_count;
}
}  // namespace

void GraphicsModule::present_to(int number, platform::Window* window) {
  if (number < 1 || number >= graphics::window_count || !presentation_) return;
  auto& presenter = sub_presenters_[static_cast<std::size_t>(number - 1)];
  presentation_->attach(number, nullptr);
  presenter.reset();
  if (!window) return;
  presenter = std::make_unique<graphics::WindowPresenter>(*window);
  presentation_->attach(number, presenter.get());
  // A window shown again paints its set at once, not at the set's next change.
  if (trees::Node* target = layers_->display_target(number)) redraw_whole(*target);
}

GraphicsModule::DisplaySet GraphicsModule::show_layer_set(int number, std::string_view name) {
  DisplaySet d;
  if (!layers_) return d;
  const graphics::ResolvedLayerName r = layers_->resolve(name, std::nullopt, scripts_.layer_path());
  trees::Node* set = r.ok ? layers_->find(r.path, trees::Kind::group) : nullptr;
  const graphics::LayerRecord* record = set ? graphics::layer_of(*set) : nullptr;
  if (!record) return d;
  d.found = true;
  d.width = record->width;
  d.height = record->height;
  if (d.width <= 0 && d.height <= 0) return d;
  layers_->set_display_target(number, set);
  redraw_whole(*set);  // drawn whole in its first frame
  if (presentation_) presentation_->repaint(number);
  return d;
}

int GraphicsModule::present() {
  presentation_->present_frame(engine_.quit_requested.load());
  layers_->reset_after_present();
  // The frame's pixel work is done: the workers sleep until the next one.
  if (WorkerPool* pool = workers_.pool()) pool->rest();
  return 0;
}

}  // namespace kivra::engine
