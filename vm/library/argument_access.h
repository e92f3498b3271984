#pragma once
// How the library commands read their arguments and the variables they
// name, whatever kind the command catalogue gives an argument: a value
// argument is re-evaluated from its record when the decoder did not
// evaluate it the way the command needs, and a variable argument is the
// last variable its expression touched. Variable elements are read through
// the system-variable hook below 1000, from storage above.
#include <cstdint>
#include <optional>
#include <string>

#include "vm/core/vm.h"

namespace kivra::vm::library {

struct Target {
  std::uint32_t variable = 0;
  std::int64_t element = 0;
};

// The variable and element an argument names; nullopt when the argument is
// absent or named no variable.
std::optional<Target> target_of(Vm& vm, std::uint8_t argument);

// Value arguments; false after a report. An absent argument gives 0 / "".
bool integer_argument(Vm& vm, std::uint8_t argument, std::int64_t& out);
bool real_argument(Vm& vm, std::uint8_t argument, double& out);
bool text_argument(Vm& vm, std::uint8_t argument, std::string& out);

// Element reads (0 / "" outside the variable or for another type).
std::string read_text(Vm& vm, const Target& t);
double read_number(Vm& vm, std::uint32_t variable, std::int64_t element);
std::int64_t read_integer(Vm& vm, std::uint32_t variable, std::int64_t element);
std::uint8_t type_of(Vm& vm, std::uint32_t variable);

}  // namespace kivra::vm::library
