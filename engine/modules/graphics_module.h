#pragma once
// Layers and their pictures on the CPU: the pixel-routine tier, the blend
// tables, the layer tree with the window layer set "W0", the layer commands,
// the compositor on the worker pool and the presentation of each window's
// display layer set (in a real window, or kept in memory for the screenshot):
// window 0 from the start, sub-windows 1-3 while the windows subsystem has
// them open and shown.
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <optional>

#include "base/module.h"
#include "engine/engine.h"
#include "graphics/commands/layer_context.h"
#include "graphics/compositor/compositor.h"
#include "graphics/compositor/row_routines.h"
#include "graphics/layers/layer_tree.h"
#include "graphics/present/presentation.h"
#include "graphics/present/presenter.h"
#include "base/trees/node.h"

namespace kivra::engine {

class ConfigurationModule;
class ImagesModule;
class ResourcesModule;
class ScriptsModule;
class WorkerPoolModule;

class GraphicsModule : public Module {
public:
  GraphicsModule(Engine& engine, ConfigurationModule& configuration, ResourcesModule& resources,
                 ImagesModule& images, ScriptsModule& scripts, WorkerPoolModule& workers);
  ~GraphicsModule() override;
  const char* name() const override { return "graphics"; }
  void bind(ModuleBinder& binder) override;

  graphics::RowTier tier() const { return tier_; }
  // Valid from the step that creates the layer tree.
  graphics::LayerTree& layers() { return *layers_; }
  // What the layer commands work on; valid once the commands are installed.
  graphics::LayerContext* layer_context() { return layer_context_.get(); }
  WorkerPoolModule& workers() { return workers_; }
  // Window 0's presentation (its mode and display size); null before the compositor starts.
  const graphics::Presentation* presentation() const { return presentation_.get(); }
  graphics::Presentation* presentation() { return presentation_.get(); }

  // Sub-window 1-3's picture goes to `window` from the next frame on, drawn
  // whole; null stops presenting it (closed or hidden).
  void present_to(int number, platform::Window* window);
  // Window 0-3 shows the layer set `name` names (resolved as the layer
  // commands resolve names). A set of no size is not taken.
  struct DisplaySet {
    bool found = false;
    int width = 0, height = 0;
  };
  DisplaySet show_layer_set(int number, std::string_view name);

private:
  bool select_pixel_routines();
  bool start_compositor();
  void install_commands(vm::Vm& vm);
  int compose();
  int present();

  Engine& engine_;
  ConfigurationModule& configuration_;
  ResourcesModule& resources_;
  ImagesModule& images_;
  ScriptsModule& scripts_;
  WorkerPoolModule& workers_;
  graphics::RowTier tier_ = graphics::RowTier::scalar;
  const graphics::RowRoutines* routines_ = nullptr;
  std::unique_ptr<trees::Node> layer_root_;
  std::unique_ptr<graphics::LayerTree> layers_;
  std::unique_ptr<graphics::LayerContext> layer_context_;
  std::unique_ptr<graphics::Compositor> compositor_;
  std::unique_ptr<graphics::Presenter> presenter_;  // window 0's client picture
  std::array<std::unique_ptr<graphics::Presenter>, 3> sub_presenters_;  // windows 1-3
  std::unique_ptr<graphics::Presentation> presentation_;
};

}  // namespace kivra::engine
