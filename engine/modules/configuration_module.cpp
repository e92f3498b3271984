#include "engine/modules/configuration_module.h"

#include "engine/config/config_messages.h"
#include "engine/config/loader_settings.h"
#include "engine/engine.h"
#include "engine/modules/resources_module.h"

namespace kivra::engine {

void ConfigurationModule::bind(ModuleBinder& b) {
  b.startup(StartupStepId::read_user_settings, [this] { return read_user_settings(); });
  b.startup(StartupStepId::read_save_location, [this] { return read_save_location(); });
  b.startup(StartupStepId::read_engine_configuration, [this] { return read_engine_configuration(); });
}

bool ConfigurationModule::read_user_settings() {
  // kvcfg.dat lies in the program folder; the settings tool writes it.
  if (!config::read_user_settings(resources_.game_files(), configuration_.user)) {
    engine_.show_message_utf8("", std::string(config::kUserSettingsUnreadableText).c_str());
    return false;
  }
  if (configuration_.user.single_worker) engine_.system().worker_threads_max = 1;
  return true;
}

bool ConfigurationModule::read_save_location() {
  const config::SaveIdentity identity{engine_.settings().save_maker, engine_.settings().save_game};
  configuration_.save =
      config::read_save_location(resources_.game_files(), engine_.platform().process->special_folders(), identity);
  if (!configuration_.save.problem.empty())
    engine_.diagnostics() << "kivra: saves go to " << configuration_.save.path << ": "
                          << configuration_.save.problem << "\n";
  return true;
}

bool ConfigurationModule::read_engine_configuration() {
  const auto game = config::read_engine_configuration(
      [this](std::string_view name) { return resources_.read_game_file(name); },
      config::DesktopSize{engine_.system().desktop.width, engine_.system().desktop.height}, engine_.reporter());
  if (!game) {
    engine_.request_close();
    return false;
  }
  configuration_.game = *game;
  GameConfig& c = engine_.config();
  c.screen_width = game->screen_width;
  c.screen_height = game->screen_height;
  c.visible_at_start = game->visible_at_start;
  c.title = game->title;
  c.debug_mode = game->debug_mode;
  c.threaded_frames = game->threaded_frames;
  c.resizable = game->resizable;
  c.window_frame = game->window_frame;
  resources_.loader().set_settings(config::loader_settings_for(*game, engine_.source().embedded_data_mode));
  return true;
}

config::StoreResult ConfigurationModule::store_user_value(int value) {
  const config::StoreResult r = config::store_user_value(resources_.game_files(), value, configuration_.user);
  if (r == config::StoreResult::unreadable)
    engine_.show_message_utf8("", std::string(config::kUserSettingsUnreadableText).c_str());
  if (r == config::StoreResult::unwritable)
    engine_.show_message_utf8("", std::string(config::kUserSettingsUnwritableText).c_str());
  return r;
}

}  // namespace kivra::engine
