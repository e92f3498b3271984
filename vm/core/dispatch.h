#pragma once
// The machine's fast path, private to its own units: include only from
// vm.cpp, turn.cpp and fast_commands.cpp. Handlers and installers see
// vm.h alone; nothing here is part of what they may use.
//
// Each instruction of a loaded file has a prepared record: its handler,
// its quick form if it has one (a few busy commands, chosen at load by
// commands::step_for and switched off by VmServices::quick_forms) and the
// operands the faster forms read, side by side so a turn touches one
// record per instruction. The turn (turn.cpp) runs quick forms while it
// can and handlers otherwise. A quick form writes nothing of the task's
// position: it returns the record to run next, and the turn writes the
// position when it leaves the quick forms. On anything unusual a quick form
// hands the instruction to a handler (Dispatch::run_handler) and the turn
// takes that handler's result; either way the results are the handler's.
//
// Why the speed tricks hold, said once:
// - A run of quick forms costs one indirect jump per instruction: each one
//   ends by calling the next (go_on), which an optimising compiler makes a
//   jump; a budget bounds the depth where calls stay calls.
// - Every way out of a quick form is a call (go_on, stop_at, run_handler),
//   so none needs a value built in the quick form's own frame, and the
//   quick forms need no stack frame.
// - keep_apart: see below.
#include <cstdint>

#include "vm/core/fast_expression.h"
#include "vm/core/task.h"
#include "vm/core/vm.h"

namespace kivra::vm {

struct NextStep;
// The quick form of an instruction: given the running task and the record,
// it returns the record to run next. While its budget lasts it goes on to
// the next quick form itself (go_on).
using Step = NextStep (*)(Vm&, TaskRecord&, const PreparedInstruction&, unsigned budget);

// An instruction as the machine runs it (the position comes from
// InstructionPosition, so the turn keeps only a pointer), aligned to
// cache lines.
struct alignas(64) PreparedInstruction : InstructionPosition {
  Step step = nullptr;
  Handler handler = nullptr;
  FastOperands operands;
};

// What a quick form returns: the record to run next and that record's
// quick form (null where it has none), read early and beside the quick
// form's own work, so the turn's call of it waits for no read. A null
// record: the quick form handed its instruction to a handler.
struct NextStep {
  Step step;
  const PreparedInstruction* record;
};

// How many quick forms one call from the turn may run in a row.
inline constexpr unsigned quick_run_budget = 64;

// The handler of the record past a file's last instruction: running on
// into it is a broken position, reported like any other.
int past_the_end(Vm& vm);

// The way back to the turn: out of line, so it is a call (see above).
[[gnu::noinline]] NextStep stop_at(Step step, const PreparedInstruction* next);

// A quick form's last act: the next record's quick form while the budget
// lasts, else back to the turn.
[[gnu::always_inline]] inline NextStep go_on(Vm& vm, TaskRecord& task, const PreparedInstruction* next,
                                             unsigned budget) {
  const Step step = next->step;
  if (--budget != 0 && step) [[likely]]
    return step(vm, task, *next, budget);
  return stop_at(step, next);
}

// Hides a value from the optimiser so it stays in a register of its own:
// two 32-bit fields read apart are not joined into one 64-bit load (which
// would wait for a handler's narrower store to the one), and the fields of
// a loop entry are addressed from one pointer rather than one address each.
// Measured (vm_bench under callgrind, g++ 12): without it the loop end's
// quick form runs an eighth more instructions. Elsewhere than g++ and clang
// it does nothing, which is only slower.
template <class T>
[[gnu::always_inline]] inline void keep_apart_one([[maybe_unused]] T& value) {
#if defined(__GNUC__)
  asm("" : "+r"(value));
#endif
}
template <class... T>
[[gnu::always_inline]] inline void keep_apart(T&... values) {
  (keep_apart_one(values), ...);
}

// The machine's side of the fast path: the record of the running
// instruction and the hand-over of a quick form to a handler.
struct Dispatch {
  static const PreparedInstruction& current_record(const Vm& vm) {
    return static_cast<const PreparedInstruction&>(*vm.current_prepared_);
  }
  static const FastOperands& current_operands(const Vm& vm) { return current_record(vm).operands; }

  // For a quick form that declines: runs the instruction with handler H as
  // the turn runs a handler (the position written first, the record
  // current) and returns the null record; the turn then takes the
  // handler's result. Out of line, so the quick forms need no stack frame.
  template <Handler H>
  [[gnu::noinline, gnu::cold]] static NextStep run_handler(Vm& vm, TaskRecord& task,
                                                           const PreparedInstruction& p) {
    task.ip = p.ip + 1;
    vm.current_prepared_ = &p;
    vm.handler_result_ = H(vm);
    return {nullptr, nullptr};
  }
};

namespace commands {
// The quick form an instruction gets at load (after fast_handler_for has
// prepared its operands), or null: for the no-operation slots, 44 and 53
// with a faster handler, 48 and 58.
Step step_for(Handler general, LoadedFile& code, std::uint32_t ip);
}  // namespace commands

}  // namespace kivra::vm
