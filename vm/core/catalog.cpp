/*
 * Builds a command catalogue in code, without reading a file. Each slot first gets a placeholder
 * name; known commands are then renamed and given arguments, whose position in the list is their
 * argument number. The two helpers grow that list on demand and overwrite the entries they
 * describe, so a later call for the same number wins.
 */
#include <string>

#include "vm/core/vm.h"

namespace kivra::vm {

namespace {

using compiled::CommandArgument;
using compiled::CommandRecord;

// Describes the arguments first to last, both included, with one kind. Names carry the argument
// number, not a count from first: 33 to 48 with stem "s" gives s33 to s48.
void args(CommandRecord& c, int first, int last, std::uint8_t kind, const char* stem) {
  if (c.arguments.size() < static_cast<std::size_t>(last + 1)) c.arguments.resize(static_cast<std::size_t>(last + 1));
  for (int n = first; n <= last; ++n)
    c.arguments[static_cast<std::size_t>(n)] = CommandArgument{stem + std::to_string(n), kind, 0};
}

void arg(CommandRecord& c, int n, const char* name, std::uint8_t kind = compiled::kKindInteger) {
  if (c.arguments.size() < static_cast<std::size_t>(n + 1)) {
    // Remembers the old size so that only new entries get filler names. Setting argument 3 on an
    // empty list names 0 to 2 as a0 to a2, and entry 3 then gets its real description.
    const std::size_t old = c.arguments.size();
    c.arguments.resize(static_cast<std::size_t>(n + 1));
    for (std::size_t k = old; k < c.arguments.size(); ++k) c.arguments[k].name = "a" + std::to_string(k);
  }
  c.arguments[static_cast<std::size_t>(n)] = CommandArgument{name, kind, 0};
}

}  // namespace

compiled::CommandCatalog builtin_command_catalog() {
  using compiled::kKindRaw;
  using compiled::kKindText;
  compiled::CommandCatalog cat;
  // All slots are made before any reference is taken; resizing later would invalidate the
  // references that the lambda below returns.
  cat.commands.resize(command_slot_count);
  for (int n = 0; n < command_slot_count; ++n) cat.commands[static_cast<std::size_t>(n)].name = "cmd" + std::to_string(n);
  // Renames the slot and returns it for adding arguments. The number isn't checked, so it must be
  // from 0 to below command_slot_count.
  auto c = [&](int n, const char* name) -> CommandRecord& {
    auto& r = cat.commands[static_cast<std::size_t>(n)];
    r.name = name;
    return r;
  };
  c(11, "elif");
  arg(c(13, "end"), 0, "restart");
  // Both ends count, so this makes 123 arguments, o0 to o122.
  args(c(14, "option"), 0, 122, compiled::kKindInteger, "o");
  c(15, "check");
  c(25, "realarray");
  arg(c(28, "fps"), 0, "fps");
  // Goes straight to the slot, since c() would set the name again.
  arg(cat.commands[28], 1, "skip");
  arg(c(42, "goto"), 0, "label", kKindText);
  {
    auto& r = c(43, "call");
    arg(r, 0, "label", kKindText);
    args(r, 1, 32, compiled::kKindInteger, "p");
    args(r, 33, 48, kKindText, "s");
  }
  c(44, "if");
  c(45, "leave");
  arg(c(46, "break"), 0, "n");
  arg(c(47, "repeat"), 0, "n");
  c(48, "end_block");
  c(50, "intarray");
  {
    auto& r = c(52, "labelexists");
    arg(r, 0, "label", kKindText);
    arg(r, 1, "var");
    arg(r, 2, "check");
  }
  c(53, "let");
  c(55, "loop");
  arg(c(56, "break_loop"), 0, "n");
  arg(c(57, "continue"), 0, "n");
  c(58, "loop_end");
  {
    auto& r = c(79, "return");
    args(r, 0, 31, compiled::kKindInteger, "r");
    args(r, 32, 47, kKindText, "s");
  }
  // A raw argument reaches its handler as an unevaluated expression, unlike the integer and text
  // kinds.
  arg(c(81, "msgend"), 0, "marks", kKindRaw);
  c(92, "strarray");
  {
    auto& r = c(95, "task");
    arg(r, 0, "path", kKindText);
    args(r, 1, 33, compiled::kKindInteger, "t");
    arg(r, 34, "label", kKindText);
    arg(r, 35, "state", kKindText);
    arg(r, 36, "a36");
    arg(r, 37, "now");
  }
  arg(c(96, "endtask"), 0, "path", kKindText);
  {
    auto& r = c(97, "taskinfo");
    arg(r, 0, "path", kKindText);
    arg(r, 1, "var", kKindRaw);
    args(r, 2, 19, compiled::kKindInteger, "q");
  }
  {
    auto& r = c(104, "wait");
    arg(r, 0, "frames");
    arg(r, 1, "ms");
  }
  arg(c(108, "msg"), 0, "text", kKindRaw);
  arg(c(112, "msgvalue"), 0, "value", kKindRaw);
  return cat;
}

}  // namespace kivra::vm
