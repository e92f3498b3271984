// The turn: runs a task's instructions until one ends its turn, quick
// forms while it can, handlers otherwise (see dispatch.h).
#include "vm/compiled/compiled_messages.h"
#include "vm/core/dispatch.h"
#include "vm/core/messages.h"

namespace kivra::vm {

int past_the_end(Vm& vm) {
  TaskRecord& t = *vm.current_task();
  t.ip = vm.current_ip();
  vm.error(msg::bad_position, {vm.current_code()->name, static_cast<std::int64_t>(t.ip)});
  return -1;
}

NextStep stop_at(Step step, const PreparedInstruction* next) { return {step, next}; }

int Vm::run_turn(TaskRecord& task) {
  // The debug switch is set before scripts run; a turn reads it once.
  const int result = debug_.enabled ? run_instructions<true>(task) : run_instructions<false>(task);
  // The file's records need not outlive the turn; its position does.
  position_only_.ip = current_prepared_->ip;
  current_prepared_ = &position_only_;
  return result;
}

template <bool escape>
int Vm::run_instructions(TaskRecord& task) {
  const LoadedFile* code = task.code;
  std::uint32_t i = task.ip;
  auto bad_position = [&] {
    position_only_.ip = i;
    current_prepared_ = &position_only_;
    tap_.error(msg::bad_position, true, {code ? code->name : std::string(), static_cast<std::int64_t>(i)});
    return -1;
  };
  if (!code || i >= code->count()) [[unlikely]]
    return bad_position();
  // The task's count of file changes: only handlers change files, and the
  // turn reads it again after any handler that moved the task.
  std::uint32_t changes = task.code_changes;
  const PreparedInstruction* p = &code->prepared[i];
  for (;;) {
    // A quit asked for by the last instruction ends the turn before this
    // one; a pause waits in the stub. One load sees whether either is set.
    const bool attention_needed = attention_ != 0;
    int result;
    if (!attention_needed && p->step) [[likely]] {
      // A quick form writes nothing of the position: the record it returns
      // is where the task is. Nor does it report, quit or pause, so the
      // attention byte stays as read until one declines (its handler may
      // change it) or the debug escape has looked at the mouse.
      // One that declines returns the null record.
      // Each goes on to the next one itself (see go_on); in debug mode
      // each comes back, so the escape counts every instruction.
      // Written out twice, so that going on to the next run is a jump the
      // processor takes only every other time.
      NextStep next{p->step, p};
      auto quick = [&] {
        next = next.step(*this, task, *next.record, escape ? 1 : quick_run_budget);
        if (escape && (++debug_.executed_instructions & 1023) == 0) [[unlikely]] {
          debug_escape_poll();
          return false;
        }
        return next.step != nullptr;
      };
      while (quick() && quick()) {
      }
      if (next.record) {
        p = next.record;
        continue;
      }
      // It handed the instruction to a handler, which made it current.
      p = &Dispatch::current_record(*this);
      result = handler_result_;
    } else {
      if (attention_needed && quit_requested()) [[unlikely]] {
        task.ip = p->ip;  // the instruction that did not run
        return 0;
      }
      // A handler finds the position of the next instruction of the same
      // file in the task, and moves it to go elsewhere.
      task.set_position(p->ip + 1, changes);
      current_prepared_ = p;
      result = attention_needed ? pause_stub() : p->handler(*this);
      if (escape && (++debug_.executed_instructions & 1023) == 0) [[unlikely]]
        debug_escape_poll();
    }
    if (result != 0) return result;
    // Most instructions go on with the next one of the same file (at most
    // the record past the end). A handler that jumps stores only the
    // position, so the two are read apart (keep_apart).
    std::uint32_t at = task.ip;
    std::uint32_t now_changes = task.code_changes;
    keep_apart(at, now_changes);
    if (at != p->ip + 1 || now_changes != changes) [[unlikely]] {
      if (quit_requested()) return 0;  // where a quitting instruction went is not checked
      i = at;
      changes = now_changes;
      code = task.code;
      if (!code || i >= code->count()) [[unlikely]]
        return bad_position();
      p = &code->prepared[i];
    } else {
      ++p;
    }
  }
}

int Vm::pause_stub() {
  while (paused_.load(std::memory_order_relaxed)) {
    check_activation();
    if (services_.pump_events && !services_.pump_events()) {
      request_quit();
      return 1;
    }
    if (quit_requested()) return 1;
    if (!paused_.load(std::memory_order_relaxed)) break;
    if (services_.sleep_ms) services_.sleep_ms(10);
  }
  return Dispatch::current_record(*this).handler(*this);
}

}  // namespace kivra::vm
