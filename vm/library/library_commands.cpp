#include "vm/library/library_commands.h"

namespace kivra::vm {

void install_library_commands(Vm& vm) {
  vm.shared().random_generator.seed(vm.now_ms());
  vm.bind(Command::math, &library::mathematics);
  vm.bind(Command::perspective, &library::perspective_placement);
  vm.bind(Command::script_info, &library::script_information);
  vm.bind(Command::var_util, &library::variable_utility);
  vm.bind(Command::var_info, &library::variable_information);
}

}  // namespace kivra::vm
