#include "vm/system/install.h"

#include "vm/core/vm.h"

namespace kivra::vm::system {

std::unique_ptr<EngineSystemVariables> install_system_variables(Vm& vm, platform::Platform* platform,
                                                                SystemContext context) {
  auto variables = std::make_unique<EngineSystemVariables>(vm, platform, std::move(context));
  vm.set_system_variables(*variables);
  // Handlers of other parts (layer paths, menu paths, the screen settings'
  // timer switches) find it here.
  vm.attach<EngineSystemVariables>(variables.get());
  return variables;
}

}  // namespace kivra::vm::system
