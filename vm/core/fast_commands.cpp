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

std::span<const FastStep> steps_of(const LoadedFile& code, FastForm f) {
  return {code.fast_steps.data() + f.first, f.count};
}

}  // namespace

// 53 with a plain integer script variable as target and a numeric fast
// value in integer arithmetic.
int assign_fast(Vm& vm) {
  const LoadedFile& code = *vm.current_code();
  const FastOperands& o = code.operands[vm.current_ip()];
  Variable* v = vm.variable(o.variable);
  std::int64_t x = 0;
  if (!v || v->type != type_integer || v->element_count == 0 ||
      !vm.expressions().run_fast_integer(steps_of(code, o.value), x))
    return assign(vm);
  assign_integer(v->integers[0], o.op, x);
  return 0;
}

// 44 with a numeric fast condition in integer arithmetic.
int block_head_fast(Vm& vm) {
  const LoadedFile& code = *vm.current_code();
  const std::uint32_t ip = vm.current_ip();
  const FastOperands& o = code.operands[ip];
  TaskRecord& t = *vm.current_task();
  std::int64_t condition = 0;
  if (t.block_depth >= max_depth || !vm.expressions().run_fast_integer(steps_of(code, o.value), condition))
    return block_head(vm);
  BlockEntry& e = t.blocks[static_cast<std::size_t>(t.block_depth)];
  e.loop_depth = t.loop_depth;
  e.head = ip;
  e.end = o.end;
  ++t.block_depth;
  if (condition != 0) return 0;
  t.ip = o.next != 0 ? o.next : o.end;
  return 0;
}

Handler fast_handler_for(Handler general, LoadedFile& code, std::uint32_t ip) {
  const compiled::ScriptBody& body = *code.body;
  const compiled::Instruction& ins = body.instructions[ip];
  const std::uint32_t first = body.first_argument[ip];
  const compiled::ArgumentRecord* recs = body.arguments.data() + first;
  auto fast = [&](std::uint32_t k) { return code.fast[first + k].count != 0; };
  auto operands = [&]() -> FastOperands& {
    code.operands.resize(body.instructions.size());
    return code.operands[ip];
  };
  if (general == &assign && ins.argc >= 2 && fast(0) && fast(1) && !real_arithmetic(recs[0].type) &&
      !real_arithmetic(recs[1].type)) {
    const FastForm target = code.fast[first];
    const FastStep& step = code.fast_steps[target.first];
    if (target.count == 1 && step.kind == FastStep::push_variable) {
      FastOperands& o = operands();
      o.variable = step.variable;
      o.op = recs[0].op;
      o.value = code.fast[first + 1];
      return &assign_fast;
    }
  }
  if (general == &block_head && ins.argc >= 1 && fast(0) && !real_arithmetic(recs[0].type)) {
    FastOperands& o = operands();
    o.value = code.fast[first];
    o.next = ins.argc >= 2 ? recs[1].length : 0;
    o.end = ins.argc >= 3 ? recs[2].length : 0;
    return &block_head_fast;
  }
  return general;
}

}  // namespace kivra::vm::commands
