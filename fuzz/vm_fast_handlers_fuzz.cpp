// Random small programs of integer assignments, if/elif/else blocks, while
// loops, counted loops and no-ops, run once with the faster handlers and
// quick forms chosen at load and once with the general handlers of those
// commands bound back, and once more without the quick forms. All runs
// must end with the same variables, reports, position and depths, and take
// the same branches (each branch body counts its runs in an array element,
// which only the general handler writes).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <vector>

#include "base/report.h"
#include "tools/kbn/body_builder.h"
#include "tools/kbn/expression_encoder.h"
#include "vm/core/command_table.h"
#include "vm/core/vm.h"

namespace {

using namespace kivra;
using kbn::BodyArgument;
using Tokens = std::vector<std::uint8_t>;

constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// Integer scalars the programs compute with, then the odd operands: a real,
// a text, an integer array (a plain name reads element 0) and an undeclared
// number. HITS counts the runs of each branch body, GUARD bounds the loops.
constexpr std::uint16_t kInts = 1000, kIntCount = 4;
constexpr std::uint16_t kReal = 1004, kText = 1005, kArray = 1006, kHits = 1007, kGuard = 1008,
                        kUndeclared = 1050;
constexpr std::uint32_t kHitSlots = 64;
constexpr std::int64_t kGuardLimit = 24;

using vm::Command;
namespace args = vm::args;
constexpr Command cmd_no_operation = Command::nop, cmd_branch = Command::block_branch, cmd_stop = Command::quit,
                  cmd_block_head = Command::block_head, cmd_leave_branch = Command::block_leave,
                  cmd_break = Command::block_break, cmd_repeat = Command::block_repeat,
                  cmd_block_end = Command::block_end, cmd_assign = Command::assign, cmd_loop_head = Command::loop_head,
                  cmd_loop_break = Command::loop_break, cmd_loop_continue = Command::loop_continue,
                  cmd_loop_end = Command::loop_end;

class Bytes {
public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool empty() const { return pos_ >= size_; }
  std::uint8_t next() { return pos_ < size_ ? data_[pos_++] : 0; }
  std::uint64_t wide() {
    std::uint64_t v = 0;
    for (int k = 0; k < 8; ++k) v = v << 8 | next();
    return v;
  }

private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// Values near the edges of the arithmetic, the divisors 0 and -1 and
// small numbers the comparisons meet, or any 64-bit value.
std::int64_t pick_number(Bytes& in) {
  static constexpr std::int64_t common[] = {0,    1,    -1,       2,        -2,       3,        -3,
                                            7,    -7,   10,       100,      255,      256,      -256,
                                            kMin, kMax, kMin + 1, kMax - 1, 1 << 30,  -(1 << 30),
                                            std::int64_t{1} << 32, -(std::int64_t{1} << 32), 65535, 65536};
  const std::uint8_t b = in.next();
  if (b < 224) return common[b % std::size(common)];
  return static_cast<std::int64_t>(in.wide());
}

Tokens literal(std::int64_t v) { return kbn::ExpressionEncoder().integer(v).take(); }
Tokens variable(std::uint16_t n) { return kbn::ExpressionEncoder().variable(n).take(); }
Tokens element(std::uint16_t n, std::int64_t index) {
  kbn::ExpressionEncoder e;
  e.open_index(n);
  e.integer(index);
  e.op(')');
  return e.take();
}
void append(Tokens& out, const Tokens& part) { out.insert(out.end(), part.begin(), part.end()); }
void append_op(Tokens& out, char op) { append(out, kbn::ExpressionEncoder().op(op).take()); }

// Mostly the integer scalars; now and then an operand the fast forms
// decline.
Tokens pick_variable(Bytes& in) {
  const std::uint8_t b = in.next();
  if (b < 232) return variable(static_cast<std::uint16_t>(kInts + b % kIntCount));
  switch (b % 4) {
    case 0: return variable(kReal);
    case 1: return variable(kText);
    case 2: return variable(kArray);
    default: return variable(kUndeclared);
  }
}

Tokens pick_operand(Bytes& in) { return in.next() < 192 ? literal(pick_number(in)) : pick_variable(in); }

constexpr char arithmetic_ops[] = {'+', '-', '*', '/', '%', 'A', 'O', '^'};
constexpr char compare_ops[] = {'=', '!', '<', '>', 'S', 'Z'};
constexpr char any_ops[] = {'+', '-', '*', '/', '%', 'A', 'O', '^', '=', '!', '<', '>', 'S', 'Z', '&', '|'};

char pick(Bytes& in, const auto& ops) { return ops[in.next() % std::size(ops)]; }

// An integer expression of one of the shapes the load-time choice tells
// apart: a variable compared with a literal, after one operator with a
// literal or not, and the shapes around them.
Tokens pick_expression(Bytes& in) {
  Tokens t = pick_variable(in);
  switch (in.next() % 10) {
    case 0: return literal(pick_number(in));
    case 1: return t;
    case 2:  // v cmp lit
      append(t, literal(pick_number(in)));
      append_op(t, pick(in, compare_ops));
      return t;
    case 3:
    case 4:
    case 5:  // v op lit cmp lit
      append(t, literal(pick_number(in)));
      append_op(t, pick(in, arithmetic_ops));
      append(t, literal(pick_number(in)));
      append_op(t, pick(in, compare_ops));
      return t;
    case 6:  // v op x
      append(t, pick_operand(in));
      append_op(t, pick(in, any_ops));
      return t;
    case 7:  // v op x op y
      append(t, pick_operand(in));
      append_op(t, pick(in, any_ops));
      append(t, pick_operand(in));
      append_op(t, pick(in, any_ops));
      return t;
    case 8: {  // lit op v, or three links
      Tokens u = literal(pick_number(in));
      append(u, t);
      append_op(u, pick(in, any_ops));
      if (in.next() & 1) {
        append(u, pick_operand(in));
        append_op(u, pick(in, any_ops));
      }
      return u;
    }
    default:  // a negation in the middle: only the step form takes it
      append(t, literal(pick_number(in)));
      append_op(t, 'R');
      append_op(t, pick(in, any_ops));
      return t;
  }
}

BodyArgument expression_argument(std::uint8_t number, Tokens t, std::uint8_t op = 0) {
  return BodyArgument::expr(number, 1, std::move(t), op);
}
BodyArgument target(std::uint8_t number, std::uint32_t ip) { return BodyArgument::jump_target(number, ip); }

class ProgramWriter {
public:
  explicit ProgramWriter(Bytes& in) : in_(in) {}

  compiled::ScriptBody write() {
    while (!in_.empty() && b_.size() < 400) statement(0);
    add(cmd_stop);
    return b_.build();
  }

private:
  std::size_t add(Command command, std::vector<BodyArgument> args = {}) {
    return b_.add(command, std::move(args), static_cast<std::uint32_t>(b_.size() + 1));
  }
  std::uint32_t here() const { return static_cast<std::uint32_t>(b_.size()); }

  void assignment() {
    const std::uint8_t b = in_.next();
    Tokens to = b < 240 ? variable(static_cast<std::uint16_t>(kInts + b % kIntCount))
                        : (b & 1 ? variable(kArray) : variable(kReal));
    const std::uint8_t op = in_.next() % 10;  // 9: no operator at all
    add(cmd_assign, {expression_argument(args::assign::target, std::move(to), op),
                     expression_argument(args::assign::value, pick_expression(in_))});
  }

  // Counts one run of the body it opens; an element target, so only the
  // general handler runs it.
  void count_hit() {
    const std::int64_t slot = next_slot_++ % kHitSlots;
    add(cmd_assign, {expression_argument(args::assign::target, element(kHits, slot), 1),
                     expression_argument(args::assign::value, literal(1))});
  }

  void body(int depth) {
    count_hit();
    const int n = in_.next() % 4;
    for (int k = 0; k < n && !in_.empty(); ++k) statement(depth + 1);
  }

  // if c0 ... [elif ck ...] [else ...] end
  void if_block(int depth) {
    const std::uint8_t shape = in_.next();
    const int elifs = shape % 3;
    const bool has_else = shape & 4;
    const std::size_t head = add(cmd_block_head, {expression_argument(args::block_head::cond, pick_expression(in_)),
                                                  target(args::block_head::next, 0), target(args::block_head::end, 0)});
    std::size_t open = head;  // the branch whose false case jumps to the next one
    body(depth);
    for (int k = 0; k < elifs + (has_else ? 1 : 0); ++k) {
      add(cmd_leave_branch);
      b_.set_target(open, 1, here());
      const bool is_else = k == elifs;
      if (is_else) {
        add(cmd_branch);
      } else {
        open = add(cmd_branch, {expression_argument(args::block_branch::cond, pick_expression(in_)),
                                target(args::block_branch::next, 0)});
      }
      body(depth);
      if (is_else) open = SIZE_MAX;
    }
    const std::uint32_t end = here();
    add(cmd_block_end);
    b_.set_target(head, 2, end);
    // A false last condition goes to the end: by a zero next target or by
    // the end itself.
    if (open != SIZE_MAX && (in_.next() & 1)) b_.set_target(open, 1, end);
  }

  // GUARD(0) += 1; if GUARD(0) > limit: `leave` that many levels. Every
  // loop passes one, so no program runs for ever.
  void guard(Command leave, std::int64_t levels) {
    add(cmd_assign, {expression_argument(args::assign::target, element(kGuard, 0), 1),
                     expression_argument(args::assign::value, literal(1))});
    Tokens over = element(kGuard, 0);
    append(over, literal(kGuardLimit));
    append_op(over, '>');
    const std::size_t check =
        add(cmd_block_head, {expression_argument(args::block_head::cond, std::move(over)),
                             target(args::block_head::next, 0), target(args::block_head::end, 0)});
    add(leave, {expression_argument(args::block_break::levels, literal(levels))});
    b_.set_target(check, 2, here());
    add(cmd_block_end);
  }

  // while c ... guard ... repeat end
  void while_block(int depth) {
    const std::size_t head = add(cmd_block_head, {expression_argument(args::block_head::cond, pick_expression(in_)),
                                                  target(args::block_head::next, 0), target(args::block_head::end, 0)});
    body(depth);
    guard(cmd_break, 2);
    add(cmd_repeat);
    b_.set_target(head, 2, here());
    add(cmd_block_end);
  }

  // loop n: guard ... [if c: break or continue, 1 or 2 levels] end: a
  // count of 0, a few, negative or endless (the guard, first in the body
  // where no continue passes it, breaks it).
  void counted_loop(int depth) {
    static constexpr std::int64_t counts[] = {0, 1, 3, 5, -1, -3};
    const std::int64_t count = counts[in_.next() % std::size(counts)];
    const std::size_t head = add(
        cmd_loop_head, {expression_argument(args::loop_head::count, literal(count)), target(args::loop_head::end, 0)});
    ++loops_open_;
    guard(cmd_loop_break, loops_open_);  // every loop open
    body(depth);
    if (in_.next() & 1) {
      const std::size_t leave =
          add(cmd_block_head, {expression_argument(args::block_head::cond, pick_expression(in_)),
                               target(args::block_head::next, 0), target(args::block_head::end, 0)});
      const std::uint8_t how = in_.next();
      add(how & 1 ? cmd_loop_break : cmd_loop_continue,
          {expression_argument(args::loop_break::levels, literal(how & 2 && loops_open_ > 1 ? 2 : 1))});
      b_.set_target(leave, 2, here());
      add(cmd_block_end);
    }
    b_.set_target(head, 1, here());
    add(cmd_loop_end);
    --loops_open_;
  }

  void statement(int depth) {
    const std::uint8_t kind = in_.next();
    if (depth < 3 && kind % 16 == 6) return if_block(depth);
    if (depth < 3 && kind % 16 == 7) return while_block(depth);
    if (depth < 3 && kind % 16 == 8) return counted_loop(depth);
    if (kind % 16 == 9) {
      add(cmd_no_operation);
      return;
    }
    assignment();
  }

  Bytes& in_;
  kbn::BodyBuilder b_;
  std::uint32_t next_slot_ = 0;
  std::int64_t loops_open_ = 0;
};

struct Run {
  RecordingReporter reporter;
  vm::MemoryProgram program;
  std::uint32_t clock = 1000;
  std::unique_ptr<vm::Vm> machine;

  // general: the general handlers bound back; quick_forms off: the faster
  // handlers without their quick forms.
  Run(const compiled::ScriptBody& body, const std::int64_t (&initial)[kIntCount], bool general,
      bool quick_forms = true) {
    for (std::uint16_t k = 0; k < kIntCount; ++k) program.declare_global(kInts + k, vm::type_integer, {}, initial[k]);
    program.declare_global(kReal, vm::type_real, {}, initial[0]);
    program.declare_global(kText, vm::type_text, {}, 0);
    program.declare_global(kArray, vm::type_integer, {3}, initial[1]);
    program.declare_global(kHits, vm::type_integer, {kHitSlots}, 0);
    program.declare_global(kGuard, vm::type_integer, {1}, 0);
    program.set_highest_variable(1100);
    program.add_file(0, "main", body);
    program.add_label("SYSTEM_START", 0, 0);
    vm::VmServices s;
    s.now_ms = [this] { return clock; };
    s.sleep_ms = [this](std::uint32_t ms) { clock += ms; };
    s.window_active = [] { return true; };
    s.desktop_mouse = []() -> std::optional<std::pair<int, int>> { return std::nullopt; };
    s.desktop_size = [] { return std::pair{800, 600}; };
    s.confirm_debug_quit = [] { return false; };
    s.quick_forms = quick_forms;
    machine = std::make_unique<vm::Vm>(reporter, std::move(s));
    if (!machine->start_script_system(program)) return;
    if (general) {
      machine->bind(cmd_assign, &vm::commands::assign);
      machine->bind(cmd_block_head, &vm::commands::block_head);
      machine->bind(cmd_block_end, &vm::commands::block_end);
      machine->bind(cmd_loop_end, &vm::commands::loop_end);
      machine->bind(cmd_no_operation, &vm::commands::no_operation);
    }
    for (int k = 0; k < 2 && !machine->run_frame(); ++k) {
    }
  }

  const vm::TaskRecord* system_task() const {
    const auto* n = trees::find(machine->task_root(), "SYSTEM", trees::Kind::leaf);
    return n ? static_cast<const vm::TaskRecord*>(n->record()) : nullptr;
  }
};

[[noreturn]] void differ(const char* pair, const char* what, std::uint32_t n) {
  std::fprintf(stderr, "%s differ: %s %u\n", pair, what, n);
  __builtin_trap();
}

void compare(const Run& fast, const Run& general, const char* pair) {
  auto fail = [pair](const char* what, std::uint32_t n = 0) { differ(pair, what, n); };
  const auto& a = fast.machine->variables();
  const auto& b = general.machine->variables();
  if (a.size() != b.size()) fail("variable table size");
  for (std::uint32_t n = kInts; n <= kGuard; ++n) {
    if (a[n].type != b[n].type || a[n].element_count != b[n].element_count) fail("shape of variable", n);
    if (a[n].integers != b[n].integers) fail("integers of variable", n);
    if (a[n].texts != b[n].texts) fail("texts of variable", n);
    const auto& ra = a[n].reals;
    const auto& rb = b[n].reals;
    if (ra.size() != rb.size()) fail("reals of variable", n);
    for (std::size_t k = 0; k < ra.size(); ++k)
      if (!(ra[k] == rb[k] || (ra[k] != ra[k] && rb[k] != rb[k]))) fail("reals of variable", n);
  }
  const auto& qa = fast.reporter.requests;
  const auto& qb = general.reporter.requests;
  if (qa.size() != qb.size()) fail("report count");
  for (std::size_t k = 0; k < qa.size(); ++k)
    if (qa[k].number != qb[k].number || qa[k].fatal != qb[k].fatal || qa[k].args != qb[k].args)
      fail("report", static_cast<std::uint32_t>(k));
  if (fast.machine->quit_requested() != general.machine->quit_requested()) fail("quit");
  const vm::TaskRecord* ta = fast.system_task();
  const vm::TaskRecord* tb = general.system_task();
  if (!ta != !tb) fail("system task");
  if (ta && (ta->ip != tb->ip || ta->block_depth != tb->block_depth || ta->loop_depth != tb->loop_depth))
    fail("task position", ta->ip);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Bytes in(data, size);
  std::int64_t initial[kIntCount];
  for (auto& v : initial) v = pick_number(in);
  const compiled::ScriptBody body = ProgramWriter(in).write();
  const Run fast(body, initial, false), general(body, initial, true), plain(body, initial, false, false);
  compare(fast, general, "fast and general handlers");
  compare(fast, plain, "with and without the quick forms");
  return 0;
}
