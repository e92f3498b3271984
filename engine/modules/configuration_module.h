#pragma once
// The three configuration files: the user settings (kvcfg.dat) and the save
// location (kvsfs.dat) in the program folder, and the engine configuration
// (kvbin/kvcfg.kbn) read through the loader, since a finished game keeps it
// in a pack. It fills the shell's game configuration and the loader's
// settings, and stores the user value back into kvcfg.dat.
#include "base/module.h"
#include "engine/config/engine_configuration.h"

namespace kivra::engine {

class Engine;
class ResourcesModule;

class ConfigurationModule : public Module {
public:
  ConfigurationModule(Engine& engine, ResourcesModule& resources) : engine_(engine), resources_(resources) {}
  const char* name() const override { return "configuration"; }
  void bind(ModuleBinder& binder) override;

  const config::EngineConfiguration& configuration() const { return configuration_; }
  const config::UserSettings& user() const { return configuration_.user; }
  // Stores the user value (0-3) into kvcfg.dat, keeping the previous file
  // whole when that fails; shows the file's message on failure.
  config::StoreResult store_user_value(int value);

private:
  bool read_user_settings();
  bool read_save_location();
  bool read_engine_configuration();

  Engine& engine_;
  ResourcesModule& resources_;
  config::EngineConfiguration configuration_;
};

}  // namespace kivra::engine
