#pragma once
// The command catalogue of commands.txt as compiled-in data: one record per
// handler slot (command_ids.h gives the slots and argument numbers names).
// The build generates both from commands.txt with catalog_codegen, so the
// machine, the tools and the tests read one table.
#include <cstdint>
#include <span>

namespace kivra::catalog {

struct BuiltinArgument {
  const char* name;
  std::uint8_t kind;   // ArgKind
  std::uint8_t check;  // check code, 0 for none
  bool real;           // an integer slot read with real arithmetic
};

struct BuiltinCommand {
  const char* name;
  bool bound;  // false for a slot no command uses
  std::span<const BuiltinArgument> arguments;
};

// kCommandSlots records, by slot.
std::span<const BuiltinCommand> builtin_commands();

}  // namespace kivra::catalog
