#pragma once
// The system utility command, the file query and the registry reader: the
// engine's switches the scripts set, the user value stored back into
// kvcfg.dat, the debug log, listings, disk space and the registry store
// (registry.ini in the game folder as its read-only seed, the player's
// overlay under the XDG data folder).
#include <memory>

#include "base/module.h"
#include "platform/confined_folders.h"
#include "system/registry_store.h"
#include "system/system_commands.h"

namespace kivra::engine {

class Engine;
class ConfigurationModule;
class ResourcesModule;
class ScriptsModule;

inline constexpr const char* kRegistryFileName = "registry.ini";
inline constexpr const char* kDebugLogName = "debuglog.txt";

class SystemUtilityModule : public Module {
public:
  SystemUtilityModule(Engine& engine, ResourcesModule& resources, ConfigurationModule& configuration,
                      ScriptsModule& scripts)
      : engine_(engine), resources_(resources), configuration_(configuration), scripts_(scripts) {}
  const char* name() const override { return "system utility"; }
  void bind(ModuleBinder& binder) override;

  // Null before the commands are installed.
  const system::SystemUtilityContext* context() const { return context_.get(); }
  // The player's overlay of the registry store.
  std::string overlay_path() const;

private:
  void install_commands(vm::Vm& vm);
  void open_registry();

  Engine& engine_;
  ResourcesModule& resources_;
  ConfigurationModule& configuration_;
  ScriptsModule& scripts_;
  std::unique_ptr<platform::ConfinedFolders> folders_;
  std::unique_ptr<system::RegistryStore> registry_;
  std::unique_ptr<system::SystemUtilityContext> context_;
};

}  // namespace kivra::engine
