// Faster handlers of the two busiest commands, bound at load in place of
// the general ones where an instruction's arguments allow (see
// fast_handler_for), some of them for one form of value or condition with
// its operators known at load. They read their numbers straight from the
// chain and fast forms decoded at load; whenever a form declines at run
// time they hand the instruction to a slower form and finally to the
// general handler, which gives the exact result or report.
//
// The busiest of them also have a quick form (a Step) that the turn calls
// with the task and the record and that returns the record to run next;
// it declines by handing the instruction to the faster handler above it.
#include <array>
#include <cstddef>
#include <cstring>
#include <iterator>

#include "vm/core/command_table.h"
#include "vm/core/dispatch.h"
#include "vm/core/int_ops.h"

namespace kivra::vm::commands {

namespace {

bool real_arithmetic(std::uint8_t type) { return type == 2 || type == 4; }

std::span<const FastStep> steps_of(const LoadedFile& code, FastForm f) {
  return {code.fast_steps.data() + f.first, f.count};
}

// The step form of the current instruction's argument k.
std::span<const FastStep> argument_steps(const Vm& vm, std::uint32_t k) {
  const LoadedFile& code = *vm.current_code();
  return steps_of(code, code.fast[code.body->first_argument[vm.current_ip()] + k]);
}

}  // namespace

namespace {

// The slower ways of the faster handlers, kept out of line so the quick
// ones need no stack frame: the step form of the value, then the general
// handler.
[[gnu::noinline]] int assign_steps(Vm& vm) {
  const FastOperands& o = Dispatch::current_operands(vm);
  Variable* v = o.target;
  std::int64_t x = 0;
  if (v->type != type_integer || v->element_count == 0 ||
      !vm.expressions().run_fast_integer(argument_steps(vm, 1), x))
    return assign(vm);
  assign_integer(v->integers[0], o.op, x);
  return 0;
}

[[gnu::noinline]] int block_head_steps(Vm& vm) {
  const FastOperands& o = Dispatch::current_operands(vm);
  TaskRecord& t = *vm.current_task();
  std::int64_t condition = 0;
  if (t.block_depth >= max_depth ||
      !vm.expressions().run_fast_integer(argument_steps(vm, 0), condition))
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

// The assignments of 53 by the form of their value; each false, with
// nothing changed, where it declines.

// A literal value.
template <int Op>
bool literal_assignment(const FastOperands& o) {
  Variable* v = o.target;
  if (v->type != type_integer || v->element_count == 0) [[unlikely]]
    return false;
  apply<Op>(v->integers[0], o.op, o.chain.first.literal);
  return true;
}

// A chain value.
template <int Op>
bool chain_assignment(const FastOperands& o) {
  Variable* v = o.target;
  std::int64_t x = 0;
  if (v->type != type_integer || v->element_count == 0 || !run_integer_chain(o.chain, x)) [[unlikely]]
    return false;
  apply<Op>(v->integers[0], o.op, x);
  return true;
}

// One variable as the value.
template <int Op>
bool variable_assignment(const FastOperands& o) {
  Variable* v = o.target;
  const Variable& from = *o.chain.first.variable;
  if (v->type != type_integer || v->element_count == 0 || from.type != type_integer || from.element_count == 0)
      [[unlikely]]
    return false;
  apply<Op>(v->integers[0], o.op, from.integers[0]);
  return true;
}

// 53 with a literal value.
template <int Op>
int assign_literal(Vm& vm) {
  return literal_assignment<Op>(Dispatch::current_operands(vm)) ? 0 : assign(vm);
}

// 53 with a chain value, or with only the step form (whose chain is not
// valid).
template <int Op>
int assign_chain(Vm& vm) {
  return chain_assignment<Op>(Dispatch::current_operands(vm)) ? 0 : assign_steps(vm);
}

// 53 with one variable as the value.
template <int Op>
int assign_variable(Vm& vm) {
  return variable_assignment<Op>(Dispatch::current_operands(vm)) ? 0 : assign_steps(vm);
}

// Their quick forms, declining to the handlers above.
template <int Op>
NextStep literal_step(Vm& vm, TaskRecord& t, const PreparedInstruction& p, unsigned budget) {
  if (!literal_assignment<Op>(p.operands)) [[unlikely]]
    return Dispatch::run_handler<&assign>(vm, t, p);
  return go_on(vm, t, &p + 1, budget);
}
template <int Op>
NextStep chain_step(Vm& vm, TaskRecord& t, const PreparedInstruction& p, unsigned budget) {
  if (!chain_assignment<Op>(p.operands)) [[unlikely]]
    return Dispatch::run_handler<&assign_steps>(vm, t, p);
  return go_on(vm, t, &p + 1, budget);
}
template <int Op>
NextStep variable_step(Vm& vm, TaskRecord& t, const PreparedInstruction& p, unsigned budget) {
  if (!variable_assignment<Op>(p.operands)) [[unlikely]]
    return Dispatch::run_handler<&assign_steps>(vm, t, p);
  return go_on(vm, t, &p + 1, budget);
}

constexpr Handler variable_assignments[] = {&assign_variable<0>, &assign_variable<1>, &assign_variable<2>,
                                            &assign_variable<-1>};
constexpr Handler literal_assignments[] = {&assign_literal<0>, &assign_literal<1>, &assign_literal<2>,
                                           &assign_literal<-1>};
constexpr Handler chain_assignments[] = {&assign_chain<0>, &assign_chain<1>, &assign_chain<2>,
                                         &assign_chain<-1>};
constexpr Step variable_assignment_steps[] = {&variable_step<0>, &variable_step<1>, &variable_step<2>,
                                              &variable_step<-1>};
constexpr Step literal_assignment_steps[] = {&literal_step<0>, &literal_step<1>, &literal_step<2>,
                                             &literal_step<-1>};
constexpr Step chain_assignment_steps[] = {&chain_step<0>, &chain_step<1>, &chain_step<2>, &chain_step<-1>};

}  // namespace

namespace {

// Opens the block of the head at p; its condition.
bool open_block(TaskRecord& t, const PreparedInstruction& p, bool condition) {
  BlockEntry& e = t.blocks[static_cast<std::size_t>(t.block_depth)];
  e.loop_depth = t.loop_depth;
  static_assert(offsetof(BlockEntry, end) == offsetof(BlockEntry, head) + sizeof e.head &&
                offsetof(FastOperands, end) == offsetof(FastOperands, head) + sizeof e.head);
  std::memcpy(&e.head, &p.operands.head, sizeof e.head + sizeof e.end);  // one store
  ++t.block_depth;
  return condition;
}

// 44 with "variable compare literal" (Op 0) or "variable op literal
// compare literal" as its condition, both operators known at load: 1 or 0
// for an open block whose condition held or not, -1 where it declines.
template <char Op, char Compare>
int compare_head(TaskRecord& t, const PreparedInstruction& p) {
  const FastOperands& o = p.operands;
  const Variable& v = *o.chain.first.variable;
  if (t.block_depth >= max_depth || v.type != type_integer || v.element_count == 0) [[unlikely]]
    return -1;
  std::int64_t x = v.integers[0];
  if constexpr (Op == 'd') x = x / o.chain.terms[0].literal;
  else if constexpr (Op == 'm') x = x % o.chain.terms[0].literal;
  else if constexpr (Op != 0) x = integer_binary(Op, x, o.chain.terms[0].literal);
  return open_block(t, p, integer_binary(Compare, x, o.chain.terms[Op != 0 ? 1 : 0].literal) != 0);
}

// 44 with any numeric fast chain as its condition, likewise.
int chain_head(TaskRecord& t, const PreparedInstruction& p) {
  std::int64_t condition = 0;
  if (t.block_depth >= max_depth || !run_integer_chain(p.operands.chain, condition)) [[unlikely]]
    return -1;
  return open_block(t, p, condition != 0);
}

template <int (*Head)(TaskRecord&, const PreparedInstruction&)>
int head_handler(Vm& vm) {
  TaskRecord& t = *vm.current_task();
  const PreparedInstruction& p = Dispatch::current_record(vm);
  const int condition = Head(t, p);
  if (condition < 0) [[unlikely]]
    return block_head_steps(vm);
  if (condition == 0) t.ip = p.operands.next;
  return 0;
}

// The quick form: a false condition goes to the next branch or the end
// (chosen only where that lies inside the file).
template <int (*Head)(TaskRecord&, const PreparedInstruction&)>
NextStep head_step(Vm& vm, TaskRecord& t, const PreparedInstruction& p, unsigned budget) {
  const int condition = Head(t, p);
  if (condition < 0) [[unlikely]]
    return Dispatch::run_handler<&block_head_steps>(vm, t, p);
  return go_on(vm, t, condition ? &p + 1 : &p + p.operands.next_offset, budget);
}

template <char Op, char Compare>
int block_head_compare(Vm& vm) {
  return head_handler<&compare_head<Op, Compare>>(vm);
}
template <char Op, char Compare>
NextStep compare_step(Vm& vm, TaskRecord& t, const PreparedInstruction& p, unsigned budget) {
  return head_step<&compare_head<Op, Compare>>(vm, t, p, budget);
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
template <char Op>
constexpr std::array<Step, 6> compare_step_row() {
  return {&compare_step<Op, '='>, &compare_step<Op, '!'>, &compare_step<Op, '<'>,
          &compare_step<Op, '>'>, &compare_step<Op, 'S'>, &compare_step<Op, 'Z'>};
}
constexpr std::array<std::array<Step, 6>, 11> compare_head_steps = {
    compare_step_row<0>(),   compare_step_row<'+'>(), compare_step_row<'-'>(), compare_step_row<'*'>(),
    compare_step_row<'/'>(), compare_step_row<'%'>(), compare_step_row<'A'>(), compare_step_row<'O'>(),
    compare_step_row<'^'>(), compare_step_row<'d'>(), compare_step_row<'m'>()};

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
int block_head_fast(Vm& vm) { return head_handler<&chain_head>(vm); }

namespace {

// Quick forms of commands without argument forms: the no-operation slots,
// the block end and the loop end, each as its general handler does it.
NextStep no_operation_step(Vm& vm, TaskRecord& t, const PreparedInstruction& p, unsigned budget) {
  return go_on(vm, t, &p + 1, budget);
}

NextStep block_end_step(Vm& vm, TaskRecord& t, const PreparedInstruction& p, unsigned budget) {
  if (t.block_depth <= 0) [[unlikely]]
    return Dispatch::run_handler<&block_end>(vm, t, p);
  // The popped entry's end is not cleared as the handler does: nothing
  // reads an entry above the depth (a head writes it afresh, a saved state
  // holds only the open ones).
  --t.block_depth;
  return go_on(vm, t, &p + 1, budget);
}

// The loop's body lies inside the current file when the loop was opened
// in it; where it does not (a jump or a restored state put it elsewhere),
// the handler moves the task and the turn reports the position.
NextStep loop_end_step(Vm& vm, TaskRecord& t, const PreparedInstruction& p, unsigned budget) {
  // The open loop's index; no loop open (and more than can be) declines.
  const std::size_t k = static_cast<std::size_t>(static_cast<std::uint8_t>(t.loop_depth)) - 1;
  if (k >= static_cast<std::size_t>(max_depth)) [[unlikely]]
    return Dispatch::run_handler<&loop_end>(vm, t, p);
  LoopEntry* entry = &t.loops[k];
  keep_apart(entry);
  LoopEntry& e = *entry;
  if (e.iteration >= e.count && e.count != -1) [[unlikely]] {
    t.loop_depth = static_cast<std::int8_t>(k);
    e.iteration = 0;
    e.count = 0;
    e.body = 0;
    return go_on(vm, t, &p + 1, budget);
  }
  if (e.body >= p.operands.end) [[unlikely]]
    return Dispatch::run_handler<&loop_end>(vm, t, p);
  e.iteration = wrap_add(e.iteration, 1);
  t.block_depth = e.block_depth;
  return go_on(vm, t, &p - p.ip + e.body, budget);
}

template <std::size_t N>
Step step_at(const Handler (&handlers)[N], const Step (&steps)[N], Handler h) {
  for (std::size_t k = 0; k < N; ++k)
    if (handlers[k] == h) return steps[k];
  return nullptr;
}

}  // namespace

Step step_for(Handler general, LoadedFile& code, std::uint32_t ip) {
  PreparedInstruction& p = code.prepared[ip];
  if (general == &no_operation) return &no_operation_step;
  if (general == &block_end) return &block_end_step;
  if (general == &loop_end) {
    // The loop end's quick form reads the file's instruction count from
    // its operands.
    p.operands.end = code.count();
    return &loop_end_step;
  }
  if (general == &assign) {
    if (Step s = step_at(literal_assignments, literal_assignment_steps, p.handler)) return s;
    if (Step s = step_at(chain_assignments, chain_assignment_steps, p.handler)) return s;
    return step_at(variable_assignments, variable_assignment_steps, p.handler);
  }
  if (general == &block_head && p.operands.next < code.count()) {
    if (p.handler == &block_head_fast) return &head_step<&chain_head>;
    for (std::size_t r = 0; r < compare_heads.size(); ++r)
      for (std::size_t c = 0; c < compare_heads[r].size(); ++c)
        if (compare_heads[r][c] == p.handler) return compare_head_steps[r][c];
  }
  return nullptr;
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
  auto value = [&](FastForm f) { o.chain = compile_integer_chain(steps_of(code, f), table); };
  if (general == &assign && ins.argc >= 2 && fast(0) && fast(1) && !real_arithmetic(recs[0].type) &&
      !real_arithmetic(recs[1].type)) {
    const FastForm target = code.fast[first];
    const FastStep& step = code.fast_steps[target.first];
    if (target.count == 1 && step.kind == FastStep::push_variable && step.variable < table.size()) {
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
    o.head = ip;
    o.next_offset = static_cast<std::int32_t>(static_cast<std::int64_t>(o.next) - ip);
    if (Handler h = compare_head_for(o.chain)) return h;
    return &block_head_fast;
  }
  return general;
}

}  // namespace kivra::vm::commands
