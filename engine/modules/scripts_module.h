#pragma once
// The script system: the script key, the script machine with its task tree
// and the services it waits on, the compiled files read through the loader,
// the library commands, the engine's system variables and the text file
// readers; each frame one walk of the task tree.
#include <memory>
#include <optional>

#include "base/module.h"
#include "vm/compiled/script_key.h"
#include "vm/compiled/script_system.h"
#include "vm/core/program.h"
#include "vm/core/vm.h"
#include "vm/system/install.h"

namespace kivra::engine {

class Engine;
class ResourcesModule;
class ConfigurationModule;

class ScriptsModule : public Module {
public:
  ScriptsModule(Engine& engine, ResourcesModule& resources, ConfigurationModule& configuration)
      : engine_(engine), resources_(resources), configuration_(configuration) {}
  ~ScriptsModule() override;
  const char* name() const override { return "scripts"; }
  void bind(ModuleBinder& binder) override;

  // Valid from the step that creates the task tree.
  // The system variables scripts read (null before the task tree).
  vm::system::EngineSystemVariables* system_variables() { return system_variables_.get(); }
  vm::Vm& vm() { return *vm_; }
  // The scripts' current layer path ("W0" until scripts set one).
  std::string_view layer_path() const;
  // The facts the engine's system variables give scripts.
  vm::system::SystemContext system_context() const;
  // The live facts other subsystems fill in (valid once the commands are installed).
  vm::system::SystemInfo* system_info() { return system_variables_ ? &system_variables_->info() : nullptr; }

private:
  bool create_task_tree();
  bool start_script_system();
  void install_commands(vm::Vm& vm);
  vm::VmServices services();
  int walk_tasks();

  Engine& engine_;
  ResourcesModule& resources_;
  ConfigurationModule& configuration_;
  std::optional<compiled::ScriptKey> key_;
  std::unique_ptr<compiled::ScriptSystemData> script_data_;
  std::unique_ptr<vm::CompiledProgram> program_;
  std::unique_ptr<vm::Vm> vm_;
  std::unique_ptr<vm::system::EngineSystemVariables> system_variables_;
  std::unique_ptr<vm::system::TextReaders> text_readers_;
};

}  // namespace kivra::engine
