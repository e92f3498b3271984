#pragma once
// The script machine's library commands: mathematics (60), perspective
// placement (61), script information (94), the variable utility (102) and
// variable information (103). install_library_commands binds them into a
// machine and seeds its random generator from the machine's millisecond
// clock; call it once at start-up.
#include "vm/core/vm.h"

namespace kivra::vm {

void install_library_commands(Vm& vm);

namespace library {

int mathematics(Vm& vm);            // 60
int perspective_placement(Vm& vm);  // 61
int script_information(Vm& vm);     // 94
int variable_utility(Vm& vm);       // 102
int variable_information(Vm& vm);   // 103

}  // namespace library
}  // namespace kivra::vm
