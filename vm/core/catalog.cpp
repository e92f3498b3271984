#include "tools/catalog/builtin_commands.h"
#include "vm/core/vm.h"

namespace kivra::vm {

compiled::CommandCatalog builtin_command_catalog() {
  compiled::CommandCatalog cat;
  for (const catalog::BuiltinCommand& c : catalog::builtin_commands()) {
    compiled::CommandRecord& r = cat.commands.emplace_back();
    r.name = c.name;
    for (const catalog::BuiltinArgument& a : c.arguments) r.arguments.push_back({a.name, a.kind, a.check});
  }
  return cat;
}

}  // namespace kivra::vm
