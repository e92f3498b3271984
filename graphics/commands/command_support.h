#pragma once
// Pieces the layer command handlers share: finding the addressed node,
// reporting with the command's name, the result variable.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "graphics/commands/layer_commands.h"
#include "vm/core/vm.h"

namespace kivra::graphics::layer_commands {

struct Address {
  bool ok = false;
  std::string name;  // the name text, with ".N" when a number was given
  ResolvedLayerName resolved;
  trees::Node* node = nullptr;  // null when nothing of that kind exists
};

// The name and number arguments (the same in every layer command)
// resolved against the current layer path and looked up (a layer set when
// the name ends in "/" without a number, else a layer). ok is false after
// a path error (already reported).
Address address_of(vm::Vm& vm, LayerContext& ctx);

// The variable an argument named (its last access); invalid when none.
struct ResultVariable {
  bool valid = false;
  std::uint32_t variable = 0;
  std::int64_t element = 0;
};
ResultVariable result_variable(const vm::Vm& vm, std::uint8_t argument);

// A fatal report naming the command.
int fail(vm::Vm& vm, int number, std::initializer_list<ReportArg> args);

}  // namespace kivra::graphics::layer_commands
