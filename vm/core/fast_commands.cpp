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
  const FastOperands& o = vm.current_operands();
  Variable* v = o.target;
  std::int64_t x = 0;
  if (v->type != type_integer || v->element_count == 0) [[unlikely]]
    return assign(vm);
  if (!run_integer_chain(o.chain, x) &&
      !vm.expressions().run_fast_integer(steps_of(*vm.current_code(), o.value), x)) [[unlikely]]
    return assign(vm);
  assign_integer(v->integers[0], o.op, x);
  return 0;
}

// 44 with a numeric fast condition in integer arithmetic.
int block_head_fast(Vm& vm) {
  const FastOperands& o = vm.current_operands();
  TaskRecord& t = *vm.current_task();
  std::int64_t condition = 0;
  if (t.block_depth >= max_depth) [[unlikely]]
    return block_head(vm);
  if (!run_integer_chain(o.chain, condition) &&
      !vm.expressions().run_fast_integer(steps_of(*vm.current_code(), o.value), condition)) [[unlikely]]
    return block_head(vm);
  BlockEntry& e = t.blocks[static_cast<std::size_t>(t.block_depth)];
  e.loop_depth = t.loop_depth;
  e.head = vm.current_ip();
  e.end = o.end;
  ++t.block_depth;
  if (condition != 0) return 0;
  t.ip = o.next != 0 ? o.next : o.end;
  return 0;
}

Handler fast_handler_for(Handler general, LoadedFile& code, std::uint32_t ip, std::vector<Variable>& table) {
  const compiled::ScriptBody& body = *code.body;
  const compiled::Instruction& ins = body.instructions[ip];
  const std::uint32_t first = body.first_argument[ip];
  const compiled::ArgumentRecord* recs = body.arguments.data() + first;
  auto fast = [&](std::uint32_t k) { return code.fast[first + k].count != 0; };
  FastOperands& o = code.prepared[ip].operands;
  auto value = [&](FastForm f) {
    o.value = f;
    o.chain = compile_integer_chain(steps_of(code, f), table);
  };
  if (general == &assign && ins.argc >= 2 && fast(0) && fast(1) && !real_arithmetic(recs[0].type) &&
      !real_arithmetic(recs[1].type)) {
    const FastForm target = code.fast[first];
    const FastStep& step = code.fast_steps[target.first];
    if (target.count == 1 && step.kind == FastStep::push_variable && step.variable < table.size()) {
      o.variable = step.variable;
      o.target = &table[step.variable];
      o.op = recs[0].op;
      value(code.fast[first + 1]);
      return &assign_fast;
    }
  }
  if (general == &block_head && ins.argc >= 1 && fast(0) && !real_arithmetic(recs[0].type)) {
    value(code.fast[first]);
    o.next = ins.argc >= 2 ? recs[1].length : 0;
    o.end = ins.argc >= 3 ? recs[2].length : 0;
    return &block_head_fast;
  }
  return general;
}

}  // namespace kivra::vm::commands
