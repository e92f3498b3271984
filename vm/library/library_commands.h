#pragma once
// The script machine's library commands: mathematics (math), perspective
// placement (perspective), script information (script_info), the variable
// utility (var_util) and variable information (var_info).
// install_library_commands binds them into a machine and seeds its random
// generator from the machine's millisecond clock; call it once at start-up.
#include "vm/core/vm.h"

namespace kivra::vm {

void install_library_commands(Vm& vm);

namespace library {

int mathematics(Vm& vm);            // math
int perspective_placement(Vm& vm);  // perspective
int script_information(Vm& vm);     // script_info
int variable_utility(Vm& vm);       // var_util
int variable_information(Vm& vm);   // var_info

}  // namespace library
}  // namespace kivra::vm
