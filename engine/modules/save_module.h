#pragma once
// Save data: the save commands (86 save data, 54 load data, 87 release
// save) on the configuration's save folder, with the prepared blocks and
// the 500 memory saves they keep, restoring layer images into the layer tree.
#include <memory>

#include "base/module.h"
#include "save/save_commands.h"

namespace kivra::engine {

class ConfigurationModule;
class GraphicsModule;
class ScriptsModule;

class SaveModule : public Module {
public:
  SaveModule(ConfigurationModule& configuration, ScriptsModule& scripts, GraphicsModule& graphics)
      : configuration_(configuration), scripts_(scripts), graphics_(graphics) {}
  const char* name() const override { return "saves"; }
  void bind(ModuleBinder& binder) override;

  // Valid once the commands are installed (tests look inside).
  save::SaveContext& context() { return *context_; }

private:
  void install_commands(vm::Vm& vm);

  ConfigurationModule& configuration_;
  ScriptsModule& scripts_;
  GraphicsModule& graphics_;
  std::unique_ptr<save::SaveContext> context_;
};

}  // namespace kivra::engine
