// Perspective placement (61): reads the parameter arrays the scripts pass,
// writes the position and scales into R[31..34] where those elements exist.
#include "vm/library/argument_access.h"
#include "vm/library/library_commands.h"
#include "vm/library/perspective.h"

namespace kivra::vm::library {

int perspective_placement(Vm& vm) {
  if (!vm.decode_arguments(Command::perspective)) return -1;
  const auto ints = target_of(vm, args::perspective::ints);
  const auto reals = target_of(vm, args::perspective::reals);
  if (!ints || !reals) return 0;
  PerspectiveInput in;
  for (std::size_t k = 0; k < in.i.size(); ++k) in.i[k] = read_number(vm, ints->variable, static_cast<std::int64_t>(k));
  for (std::size_t k = 3; k < in.r.size(); ++k) in.r[k] = read_number(vm, reals->variable, static_cast<std::int64_t>(k));
  const Placement p = place_in_perspective(in);
  // A text array has nowhere to put numbers: nothing is written.
  const std::uint8_t type = type_of(vm, reals->variable);
  if (type != type_integer && type != type_real) return 0;
  const double out[] = {p.x, p.y, p.scale_x, p.scale_y};
  for (std::size_t k = 0; k < 4; ++k)
    if (!vm.store_real(reals->variable, static_cast<std::int64_t>(31 + k), out[k])) return -1;
  return 0;
}

}  // namespace kivra::vm::library
