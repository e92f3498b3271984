#include "engine/modules/save_module.h"

#include "engine/modules/configuration_module.h"
#include "engine/modules/graphics_module.h"
#include "engine/modules/scripts_module.h"

namespace kivra::engine {

void SaveModule::bind(ModuleBinder& b) {
  b.commands([this](vm::Vm& vm) { install_commands(vm); });
}

void SaveModule::install_commands(vm::Vm& vm) {
  context_ = std::make_unique<save::SaveContext>(configuration_.configuration().save.path);
  // The tree exists from its start-up step on; commands run only later.
  context_->layers = [this] { return &graphics_.layers(); };
  context_->layer_path = [this] { return std::string(scripts_.layer_path()); };
  save::install_save_commands(vm, *context_);
}

}  // namespace kivra::engine
