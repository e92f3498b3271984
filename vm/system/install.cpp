#include "vm/system/install.h"

#include "vm/core/vm.h"

namespace kivra::vm::system {

std::unique_ptr<EngineSystemVariables> install_system_variables(Vm& vm, platform::Platform* platform,
                                                                SystemContext context) {
  auto variables = std::make_unique<EngineSystemVariables>(vm, platform, std::move(context));
  vm.set_system_variables(*variables);
  return variables;
}

}  // namespace kivra::vm::system
