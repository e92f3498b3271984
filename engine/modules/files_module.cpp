#include "engine/modules/files_module.h"

#include "engine/engine.h"
#include "engine/modules/configuration_module.h"
#include "engine/modules/graphics_module.h"
#include "engine/modules/images_module.h"
#include "engine/modules/resources_module.h"
#include "engine/modules/scripts_module.h"
#include "files/layer_pictures.h"

namespace kivra::engine {

void FilesModule::bind(ModuleBinder& b) {
  b.commands([this](vm::Vm& vm) { install_commands(vm); });
}

void FilesModule::install_commands(vm::Vm& vm) {
  const config::EngineConfiguration& conf = configuration_.configuration();
  folders_ = std::make_unique<platform::ConfinedFolders>(engine_.options().game_folder.string(),
                                                         resources_.game_files().listings());
  if (!conf.save.path.empty()) folders_->allow(conf.save.path);
  // While a started program runs, the window keeps answering; the wait
  // ends early when the player closes it.
  launcher_ = std::make_unique<files::ProcessLauncher>(*engine_.platform().process, [this] {
    engine_.pump_window_events();
    return !engine_.quit_requested.load();
  });
  context_ = std::make_unique<files::FileCommandContext>(*folders_);
  files::FileCommandContext& ctx = *context_;
  ctx.find_layer = [this](std::string_view name, std::optional<std::int64_t> number) {
    return files::find_layer_image(graphics_.layers(), scripts_.layer_path(), name, number);
  };
  ctx.show_message = [this](std::string_view text) {
    engine_.show_message(engine_.config().title, "%s", std::vector<ReportArg>{std::string(text)});
  };
  // The switch that lets the preload command queue requests.
  ctx.preload_enabled = [this] { return configuration_.user().allow_sse2; };
  ctx.request_preload = [this](int category, std::string_view name) {
    return images_.cache().request_preload(category, name);
  };
  ctx.launcher = launcher_.get();
  ctx.log = [this](std::string_view text) { engine_.diagnostics() << "kivra: file command: " << text << "\n"; };
  files::install_file_commands(vm, ctx);
}

}  // namespace kivra::engine
