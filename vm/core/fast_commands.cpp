// Faster handlers of the two busiest commands, bound at load in place of
// the general ones where an instruction's arguments allow (see
// fast_handler_for). They read their numbers straight from the fast forms
// decoded at load; whenever a fast form declines at run time they hand the
// instruction to the general handler, which gives the exact result or
// report.
#include "vm/core/command_table.h"
#include "vm/core/int_ops.h"

namespace kivra::vm::commands {

namespace {

bool real_arithmetic(std::uint8_t type) { return type == 2 || type == 4; }

std::span<const FastStep> steps_of(const LoadedFile& code, std::size_t record) {
  const FastForm f = code.fast[record];
  return {code.fast_steps.data() + f.first, f.count};
}

}  // namespace

// 53 with a plain integer script variable as target and a numeric fast
// value in integer arithmetic.
int assign_fast(Vm& vm) {
  const LoadedFile& code = *vm.current_code();
  const std::uint32_t first = code.body->first_argument[vm.current_ip()];
  const FastStep& target = code.fast_steps[code.fast[first].first];
  Variable* v = vm.variable(target.variable);
  std::int64_t x = 0;
  if (!v || v->type != type_integer || v->element_count == 0 ||
      !vm.expressions().run_fast_integer(steps_of(code, first + 1), x))
    return assign(vm);
  assign_integer(v->integers[0], code.body->arguments[first].op, x);
  return 0;
}

// 44 with a numeric fast condition in integer arithmetic.
int block_head_fast(Vm& vm) {
  const LoadedFile& code = *vm.current_code();
  const std::uint32_t ip = vm.current_ip();
  const std::uint32_t first = code.body->first_argument[ip];
  TaskRecord& t = *vm.current_task();
  std::int64_t condition = 0;
  if (t.block_depth >= max_depth || !vm.expressions().run_fast_integer(steps_of(code, first), condition))
    return block_head(vm);
  const compiled::ArgumentRecord* recs = code.body->arguments.data() + first;
  const std::uint8_t argc = code.body->instructions[ip].argc;
  BlockEntry& e = t.blocks[static_cast<std::size_t>(t.block_depth)];
  e.loop_depth = t.loop_depth;
  e.head = ip;
  e.end = argc >= 3 ? recs[2].length : 0;
  ++t.block_depth;
  if (condition != 0) return 0;
  const std::uint32_t next = argc >= 2 ? recs[1].length : 0;
  t.ip = next != 0 ? next : e.end;
  return 0;
}

Handler fast_handler_for(Handler general, const LoadedFile& code, std::uint32_t ip) {
  const compiled::ScriptBody& body = *code.body;
  const compiled::Instruction& ins = body.instructions[ip];
  const std::uint32_t first = body.first_argument[ip];
  auto fast = [&](std::uint32_t k) { return code.fast[first + k].count != 0; };
  if (general == &assign && ins.argc >= 2 && fast(0) && fast(1) &&
      !real_arithmetic(body.arguments[first].type) && !real_arithmetic(body.arguments[first + 1].type)) {
    const FastForm target = code.fast[first];
    if (target.count == 1 && code.fast_steps[target.first].kind == FastStep::push_variable) return &assign_fast;
  }
  if (general == &block_head && ins.argc >= 1 && fast(0) && !real_arithmetic(body.arguments[first].type))
    return &block_head_fast;
  return general;
}

}  // namespace kivra::vm::commands
