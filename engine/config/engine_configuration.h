#pragma once
// Everything the three configuration files give the engine, gathered in one
// record. Start-up fills it in three steps, in this order:
//   read user settings      read_user_settings(game folder files, config.user)
//   read save location      config.save = read_save_location(game folder files, special folders, identity)
//   read engine configuration (after the packs are open)
//                           config.game = *read_engine_configuration(loader source, desktop, reporter)
#include "engine/config/engine_config_file.h"
#include "engine/config/save_location.h"
#include "engine/config/user_settings.h"

namespace kivra::config {

struct EngineConfiguration {
  UserSettings user;   // kvcfg.dat
  SaveFolder save;     // kvsfs.dat and the save-folder rule
  GameSettings game;   // kvbin\kvcfg.kbn
};

}  // namespace kivra::config
