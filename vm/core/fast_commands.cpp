// Faster handlers of the two busiest commands, bound at load in place of
// the general ones where an instruction's arguments allow (see
// fast_handler_for), some of them for one form of value or condition with
// its operators known at load. They read their numbers straight from the
// chain and fast forms decoded at load; whenever a form declines at run
// time they hand the instruction to a slower form and finally to the
// general handler, which gives the exact result or report.
#include <array>
#include <iterator>

#include "vm/core/command_table.h"
#include "vm/core/int_ops.h"

namespace kivra::vm::commands {

namespace {

bool real_arithmetic(std::uint8_t type) { return type == 2 || type == 4; }

std::span<const FastStep> steps_of(const LoadedFile& code, FastForm f) {
  return {code.fast_steps.data() + f.first, f.count};
}

}  // namespace

namespace {

// The slower ways of the faster handlers, kept out of line so the quick
// ones need no stack frame: the step form of the value, then the general
// handler.
[[gnu::noinline]] int assign_steps(Vm& vm) {
  const FastOperands& o = vm.current_operands();
  Variable* v = o.target;
  std::int64_t x = 0;
  if (v->type != type_integer || v->element_count == 0 ||
      !vm.expressions().run_fast_integer(steps_of(*vm.current_code(), o.value), x))
    return assign(vm);
  assign_integer(v->integers[0], o.op, x);
  return 0;
}

[[gnu::noinline]] int block_head_steps(Vm& vm) {
  const FastOperands& o = vm.current_operands();
  TaskRecord& t = *vm.current_task();
  std::int64_t condition = 0;
  if (t.block_depth >= max_depth ||
      !vm.expressions().run_fast_integer(steps_of(*vm.current_code(), o.value), condition))
    return block_head(vm);
  BlockEntry& e = t.blocks[static_cast<std::size_t>(t.block_depth)];
  e.loop_depth = t.loop_depth;
  e.head = vm.current_ip();
  e.end = o.end;
  ++t.block_depth;
  if (condition == 0) t.ip = o.next;
  return 0;
}

// The operator known at load (set, add, subtract), or -1 for the one in
// the operands.
template <int Op>
void apply(std::int64_t& target, std::uint8_t op, std::int64_t value) {
  if constexpr (Op == 0) target = value;
  else if constexpr (Op == 1) target = wrap_add(target, value);
  else if constexpr (Op == 2) target = wrap_sub(target, value);
  else assign_integer(target, op, value);
}

// 53 with a literal value.
template <int Op>
int assign_literal(Vm& vm) {
  const FastOperands& o = vm.current_operands();
  Variable* v = o.target;
  if (v->type != type_integer || v->element_count == 0) [[unlikely]]
    return assign(vm);
  apply<Op>(v->integers[0], o.op, o.chain.first.literal);
  return 0;
}

// 53 with a chain value, or with only the step form (whose chain is not
// valid).
template <int Op>
int assign_chain(Vm& vm) {
  const FastOperands& o = vm.current_operands();
  Variable* v = o.target;
  std::int64_t x = 0;
  if (v->type != type_integer || v->element_count == 0 || !run_integer_chain(o.chain, x)) [[unlikely]]
    return assign_steps(vm);
  apply<Op>(v->integers[0], o.op, x);
  return 0;
}

// 53 with one variable as the value.
template <int Op>
int assign_variable(Vm& vm) {
  const FastOperands& o = vm.current_operands();
  Variable* v = o.target;
  const Variable& from = *o.chain.first.variable;
  if (v->type != type_integer || v->element_count == 0 || from.type != type_integer || from.element_count == 0)
      [[unlikely]]
    return assign_steps(vm);
  apply<Op>(v->integers[0], o.op, from.integers[0]);
  return 0;
}

constexpr Handler variable_assignments[] = {&assign_variable<0>, &assign_variable<1>, &assign_variable<2>,
                                            &assign_variable<-1>};
constexpr Handler literal_assignments[] = {&assign_literal<0>, &assign_literal<1>, &assign_literal<2>,
                                           &assign_literal<-1>};
constexpr Handler chain_assignments[] = {&assign_chain<0>, &assign_chain<1>, &assign_chain<2>,
                                         &assign_chain<-1>};

}  // namespace

namespace {

int open_block(Vm& vm, TaskRecord& t, const FastOperands& o, bool condition) {
  BlockEntry& e = t.blocks[static_cast<std::size_t>(t.block_depth)];
  e.loop_depth = t.loop_depth;
  e.head = vm.current_ip();
  e.end = o.end;
  ++t.block_depth;
  if (!condition) t.ip = o.next;
  return 0;
}

// 44 with "variable compare literal" (Op 0) or "variable op literal
// compare literal" as its condition, both operators known at load.
template <char Op, char Compare>
int block_head_compare(Vm& vm) {
  const FastOperands& o = vm.current_operands();
  TaskRecord& t = *vm.current_task();
  const Variable& v = *o.chain.first.variable;
  if (t.block_depth >= max_depth || v.type != type_integer || v.element_count == 0) [[unlikely]]
    return block_head_steps(vm);
  std::int64_t x = v.integers[0];
  if constexpr (Op == 'd') x = x / o.chain.terms[0].literal;
  else if constexpr (Op == 'm') x = x % o.chain.terms[0].literal;
  else if constexpr (Op != 0) x = integer_binary(Op, x, o.chain.terms[0].literal);
  return open_block(vm, t, o, integer_binary(Compare, x, o.chain.terms[Op != 0 ? 1 : 0].literal) != 0);
}

constexpr char compare_ops[] = {'=', '!', '<', '>', 'S', 'Z'};
// 'd' and 'm' are division and remainder by a literal that is neither 0
// nor -1, where the plain operators give the wrapping results.
constexpr char arithmetic_ops[] = {0, '+', '-', '*', '/', '%', 'A', 'O', '^', 'd', 'm'};
template <char Op>
constexpr std::array<Handler, 6> compare_row() {
  return {&block_head_compare<Op, '='>, &block_head_compare<Op, '!'>, &block_head_compare<Op, '<'>,
          &block_head_compare<Op, '>'>, &block_head_compare<Op, 'S'>, &block_head_compare<Op, 'Z'>};
}
constexpr std::array<std::array<Handler, 6>, 11> compare_heads = {
    compare_row<0>(),   compare_row<'+'>(), compare_row<'-'>(), compare_row<'*'>(),
    compare_row<'/'>(), compare_row<'%'>(), compare_row<'A'>(), compare_row<'O'>(),
    compare_row<'^'>(), compare_row<'d'>(), compare_row<'m'>()};

template <std::size_t N>
int position(const char (&ops)[N], char op) {
  for (std::size_t k = 0; k < N; ++k)
    if (ops[k] == op) return static_cast<int>(k);
  return -1;
}

// The compare handler for a chain of that shape, else null.
Handler compare_head_for(const IntegerChain& c) {
  if (!c.valid || !c.first.variable || c.links < 1 || c.links > 2) return nullptr;
  for (std::size_t k = 0; k < c.links; ++k)
    if (c.terms[k].variable) return nullptr;
  const int compare = position(compare_ops, c.ops[c.links - 1]);
  char first = c.links == 2 ? c.ops[0] : '\0';
  if ((first == '/' || first == '%') && c.terms[0].literal != 0 && c.terms[0].literal != -1)
    first = first == '/' ? 'd' : 'm';
  const int op = first ? position(arithmetic_ops, first) : 0;
  if (compare < 0 || (c.links == 2 && op <= 0)) return nullptr;
  return compare_heads[static_cast<std::size_t>(op)][static_cast<std::size_t>(compare)];
}

}  // namespace

// 44 with a numeric fast condition in integer arithmetic.
int block_head_fast(Vm& vm) {
  const FastOperands& o = vm.current_operands();
  TaskRecord& t = *vm.current_task();
  std::int64_t condition = 0;
  if (t.block_depth >= max_depth || !run_integer_chain(o.chain, condition)) [[unlikely]]
    return block_head_steps(vm);
  return open_block(vm, t, o, condition != 0);
}

bool is_fast_block_head(Handler h) {
  if (h == &block_head_fast) return true;
  for (const auto& row : compare_heads)
    for (Handler c : row)
      if (h == c) return true;
  return false;
}

bool is_fast_assignment(Handler h) {
  for (std::size_t k = 0; k < std::size(literal_assignments); ++k)
    if (h == literal_assignments[k] || h == chain_assignments[k] || h == variable_assignments[k]) return true;
  return false;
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
      const std::size_t known = o.op <= 2 ? o.op : 3;
      if (o.chain.valid && o.chain.links == 0)
        return o.chain.first.variable ? variable_assignments[known] : literal_assignments[known];
      return chain_assignments[known];
    }
  }
  if (general == &block_head && ins.argc >= 1 && fast(0) && !real_arithmetic(recs[0].type)) {
    value(code.fast[first]);
    o.end = ins.argc >= 3 ? recs[2].length : 0;
    o.next = ins.argc >= 2 && recs[1].length != 0 ? recs[1].length : o.end;
    if (Handler h = compare_head_for(o.chain)) return h;
    return &block_head_fast;
  }
  return general;
}

}  // namespace kivra::vm::commands
