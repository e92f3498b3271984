/*
 * Seeds the generator that command 60 draws random integers from, then registers each library
 * handler under its command number.
 */
#include "vm/library/library_commands.h"

namespace kivra::vm {

void install_library_commands(Vm& vm) {
  vm.random_generator.seed(vm.now_ms());
  vm.bind(60, &library::mathematics);
  vm.bind(61, &library::perspective_placement);
  vm.bind(94, &library::script_information);
  vm.bind(102, &library::variable_utility);
  vm.bind(103, &library::variable_information);
}

}  // namespace kivra::vm
