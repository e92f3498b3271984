// Commands that move a task: blocks, counted loops, jumps, calls and
// returns, waits, the frame rate, the option flags and the end command.
#include <algorithm>

#include "vm/core/command_table.h"
#include "vm/core/int_ops.h"
#include "vm/core/messages.h"

namespace kivra::vm::commands {

namespace {

int outside_construct(Vm& vm, Command command, Command construct) {
  const std::string name = vm.command_name(command);
  vm.error(msg::outside_construct, {name, name, vm.command_name(construct)});
  return -1;
}

int too_deep(Vm& vm, Command command) {
  vm.error(msg::nesting_too_deep, {vm.command_name(command), std::int64_t{64}});
  return -1;
}

// Depths saved by the innermost call: a break or continue may not leave the
// blocks and loops of the called code.
std::int8_t caller_blocks(TaskRecord& t) {
  // call() saves the depths in the caller's frame before it raises call_depth, so the innermost
  // call's values are one frame below the current one. Outside a call the limit is 0 and the whole
  // stack may be left.
  return t.call_depth > 0 ? t.frame(t.call_depth - 1).caller_block_depth : 0;
}
std::int8_t caller_loops(TaskRecord& t) {
  return t.call_depth > 0 ? t.frame(t.call_depth - 1).caller_loop_depth : 0;
}

// The level count of break/continue/repeat commands (default 1).
static_assert(args::block_break::levels == args::block_repeat::levels &&
              args::block_break::levels == args::loop_break::levels &&
              args::block_break::levels == args::loop_continue::levels);
bool levels(Vm& vm, std::int64_t& n) {
  if (!vm.decode_arguments()) return false;
  n = vm.args().integer(args::block_break::levels, 1);
  return true;
}

// Parameter counts of a call or return from its instruction word; the
// fields reach 31, the frames hold 16.
struct Signature {
  int ints, reals, texts;
};
Signature signature(std::uint16_t word) {
  // The real count is split: its high three bits are the word's lowest, its low two bits the
  // word's highest. Word 0x4211 gives 2 integers, 1 text and 1 * 4 + 1 = 5 reals.
  const int ints = (word >> 3) & 31;
  const int texts = (word >> 9) & 31;
  const int reals = ((word & 7) << 2) | ((word >> 14) & 3);
  return {std::min(ints, param_count), std::min(reals, param_count), std::min(texts, param_count)};
}

// A label from a pre-resolved index or from the text of its argument.
const compiled::LabelRecord* resolve_label(Vm& vm, std::int64_t index, std::string_view name) {
  // A negative index means the label was not resolved beforehand, so the name is looked up now.
  // Otherwise the name serves only the error report.
  if (index < 0) index = vm.program()->labels().find_label(name);
  const compiled::LabelRecord* label = vm.label(index);
  if (!label) vm.error(msg::label_not_found, {std::string(name)});
  return label;
}

}  // namespace

// ---- blocks -----------------------------------------------------------------

int block_head(Vm& vm) {
  TaskRecord& t = *vm.current_task();
  const auto recs = vm.current_arguments();
  if (t.block_depth >= max_depth) return too_deep(vm, Command::block_head);
  BlockEntry& e = t.blocks[static_cast<std::size_t>(t.block_depth)];
  e.loop_depth = t.loop_depth;
  e.head = vm.current_ip();
  e.end = recs.size() >= 3 ? recs[2].length : 0;
  ++t.block_depth;
  if (recs.empty()) return 0;
  std::int64_t condition = 0;
  if (!vm.eval_integer(recs[0], condition)) return -1;
  if (condition != 0) return 0;
  const std::uint32_t next = recs.size() >= 2 ? recs[1].length : 0;
  t.ip = next != 0 ? next : e.end;
  return 0;
}

int block_branch(Vm& vm) {
  TaskRecord& t = *vm.current_task();
  if (t.block_depth <= 0) return outside_construct(vm, Command::block_branch, Command::block_head);
  const auto recs = vm.current_arguments();
  if (recs.empty()) return 0;
  std::int64_t condition = 0;
  if (!vm.eval_integer(recs[0], condition)) return -1;
  if (condition != 0) return 0;
  const std::uint32_t next = recs.size() >= 2 ? recs[1].length : 0;
  t.ip = next != 0 ? next : t.blocks[static_cast<std::size_t>(t.block_depth - 1)].end;
  return 0;
}

int leave_branch(Vm& vm) {
  TaskRecord& t = *vm.current_task();
  if (t.block_depth <= 0) return outside_construct(vm, Command::block_branch, Command::block_head);
  t.ip = t.blocks[static_cast<std::size_t>(t.block_depth - 1)].end;
  return 0;
}

int break_blocks(Vm& vm) {
  TaskRecord& t = *vm.current_task();
  std::int64_t n = 0;
  if (!levels(vm, n)) return -1;
  if (n <= 0) return 0;
  if (n > t.block_depth - caller_blocks(t)) return outside_construct(vm, Command::block_break, Command::block_head);
  t.block_depth = static_cast<std::int8_t>(t.block_depth - n + 1);
  const BlockEntry& e = t.blocks[static_cast<std::size_t>(t.block_depth - 1)];
  t.ip = e.end;
  t.loop_depth = e.loop_depth;
  return 0;
}

int repeat_block(Vm& vm) {
  TaskRecord& t = *vm.current_task();
  std::int64_t n = 0;
  if (!levels(vm, n)) return -1;
  if (n <= 0) return 0;
  if (n > t.block_depth - caller_blocks(t)) return outside_construct(vm, Command::block_repeat, Command::block_head);
  const BlockEntry& e = t.blocks[static_cast<std::size_t>(t.block_depth - n)];
  t.ip = e.head;
  t.loop_depth = e.loop_depth;
  t.block_depth = static_cast<std::int8_t>(t.block_depth - n);
  return 0;
}

int block_end(Vm& vm) {
  TaskRecord& t = *vm.current_task();
  if (t.block_depth <= 0) return outside_construct(vm, Command::block_end, Command::block_head);
  --t.block_depth;
  t.blocks[static_cast<std::size_t>(t.block_depth)].end = 0;
  return 0;
}

// ---- counted loops ----------------------------------------------------------

int loop_head(Vm& vm) {
  TaskRecord& t = *vm.current_task();
  const auto recs = vm.current_arguments();
  if (t.loop_depth >= max_depth) return too_deep(vm, Command::loop_head);
  LoopEntry& e = t.loops[static_cast<std::size_t>(t.loop_depth)];
  e.block_depth = t.block_depth;
  e.body = vm.current_ip() + 1;
  e.end = recs.size() >= 2 ? recs[1].length : 0;
  e.iteration = 1;
  e.count = 0;
  ++t.loop_depth;
  if (!recs.empty() && !vm.eval_integer(recs[0], e.count)) return -1;
  if (e.count == 0) {
    e.iteration = 0;
    t.ip = e.end;
  }
  return 0;
}

int break_loops(Vm& vm) {
  TaskRecord& t = *vm.current_task();
  std::int64_t n = 0;
  if (!levels(vm, n)) return -1;
  if (n <= 0) return 0;
  if (n > t.loop_depth - caller_loops(t)) return outside_construct(vm, Command::loop_break, Command::loop_head);
  t.loop_depth = static_cast<std::int8_t>(t.loop_depth - n + 1);
  LoopEntry& e = t.loops[static_cast<std::size_t>(t.loop_depth - 1)];
  t.ip = e.end;
  t.block_depth = e.block_depth;
  e.iteration = 0;
  e.count = 0;
  return 0;
}

int continue_loop(Vm& vm) {
  TaskRecord& t = *vm.current_task();
  std::int64_t n = 0;
  if (!levels(vm, n)) return -1;
  if (n <= 0) return 0;
  if (n > t.loop_depth - caller_loops(t)) return outside_construct(vm, Command::loop_continue, Command::loop_head);
  t.loop_depth = static_cast<std::int8_t>(t.loop_depth - n + 1);
  const LoopEntry& e = t.loops[static_cast<std::size_t>(t.loop_depth - 1)];
  t.ip = e.end;
  t.block_depth = e.block_depth;
  return 0;
}

int loop_end(Vm& vm) {
  TaskRecord& t = *vm.current_task();
  const int depth = t.loop_depth;
  if (depth <= 0) [[unlikely]] {
    vm.error(msg::loop_end_outside, {});
    return -1;
  }
  LoopEntry& e = t.loops[static_cast<std::size_t>(depth - 1)];
  // The count is rarely reached (and rarely -1, endless): test that first.
  if (e.iteration >= e.count && e.count != -1) [[unlikely]] {
    t.loop_depth = static_cast<std::int8_t>(depth - 1);
    e.iteration = 0;
    e.count = 0;
    e.body = 0;
    return 0;
  }
  // Iteration numbers the pass under way: with count 3 it goes 1, 2, 3 and the test above then
  // ends the loop after three passes. An endless loop may wrap.
  e.iteration = wrap_add(e.iteration, 1);
  t.ip = e.body;
  // Blocks the body left open are dropped, so they cannot pile up from pass to pass.
  t.block_depth = e.block_depth;
  return 0;
}

// ---- jumps, calls and returns -----------------------------------------------

int jump(Vm& vm) {
  TaskRecord& t = *vm.current_task();
  const auto recs = vm.current_arguments();
  if (recs.empty()) {
    vm.error(msg::label_not_found, {std::string()});
    return -1;
  }
  std::int64_t index = -1;
  std::string name;
  if (recs[0].length >= compiled::kResolvedLabelBase) {
    index = recs[0].length - compiled::kResolvedLabelBase;
  } else if (!vm.eval_text(recs[0], name)) {
    return -1;
  }
  const compiled::LabelRecord* label = resolve_label(vm, index, name);
  if (!label) return -1;
  int blocks = label->block_depth;
  int loops = label->loop_depth;
  if (t.call_depth > 0) {
    blocks += caller_blocks(t);
    loops += caller_loops(t);
  }
  if (blocks > max_depth) return too_deep(vm, Command::block_head);
  if (loops > max_depth) return too_deep(vm, Command::loop_head);
  if (!vm.enter_label(t, *label)) return -1;
  t.block_depth = static_cast<std::int8_t>(blocks);
  t.loop_depth = static_cast<std::int8_t>(loops);
  return 0;
}

int call(Vm& vm) {
  TaskRecord& t = *vm.current_task();
  if (!vm.decode_arguments(Command::call, true)) return -1;
  if (t.call_depth + 1 > max_depth) return too_deep(vm, Command::call);
  const DecodedArguments& a = vm.args();
  CallFrame& callee = t.frame(t.call_depth + 1);
  const Signature sig = signature(vm.current_instruction().word);
  callee.int_param_counts.count = static_cast<std::uint8_t>(sig.ints);
  callee.real_param_counts.count = static_cast<std::uint8_t>(sig.reals);
  callee.text_param_counts.count = static_cast<std::uint8_t>(sig.texts);
  const auto recs = vm.current_arguments();
  const bool label_only = recs.size() == 1 && recs[0].number == args::call::label;
  if (!label_only) {
    for (int n = 1; n <= sig.ints; ++n) {
      const auto number = static_cast<std::uint8_t>(args::call::i1 + n - 1);
      const bool given = a.given(number);
      callee.int_params[n - 1] = a.integer(number, 0);
      callee.int_param_counts.given[n - 1] = given;
    }
    for (int n = 1; n <= sig.reals; ++n) {
      const auto* rec = a.record(static_cast<std::uint8_t>(args::call::r1 + n - 1));
      double v = 0.0;
      if (rec && !vm.eval_real_always(*rec, v)) return -1;
      callee.real_params[n - 1] = v;
      callee.real_param_counts.given[n - 1] = rec != nullptr;
    }
    for (int n = 1; n <= sig.texts; ++n) {
      const auto number = static_cast<std::uint8_t>(args::call::t1 + n - 1);
      callee.text_params[n - 1].assign(a.text(number));
      callee.text_param_counts.given[n - 1] = a.given(number);
    }
  }
  const compiled::ArgumentRecord* label_rec = a.record(args::call::label);
  const std::int64_t index = (label_rec && label_rec->call_label() != 0) ? label_rec->call_label() : -1;
  const compiled::LabelRecord* label = resolve_label(vm, index, a.text(args::call::label));
  if (!label) return -1;
  CallFrame& here = t.frame(t.call_depth);
  here.return_ip = vm.current_ip() + 1;
  here.return_file = t.file;
  here.call_line = vm.current_position().line;
  here.caller_block_depth = t.block_depth;
  here.caller_loop_depth = t.loop_depth;
  ++t.call_depth;
  if (!vm.enter_label(t, *label)) {
    --t.call_depth;  // the file did not load: the task stays where it was
    return -1;
  }
  return 0;
}

int return_values(Vm& vm) {
  TaskRecord& t = *vm.current_task();
  if (t.call_depth <= 0) {
    if (t.is_system) {
      const std::string name = vm.command_name(Command::return_);
      vm.error(msg::outside_construct, {name, name, vm.command_name(Command::call)});
      return -1;
    }
    vm.end_task(*vm.current_task_node());
    return -1;
  }
  if (!vm.decode_arguments(Command::return_, true)) return -1;
  const DecodedArguments& a = vm.args();
  CallFrame& f = t.frame(t.call_depth - 1);
  const Signature sig = signature(vm.current_instruction().word);
  f.int_return_counts.count = static_cast<std::uint8_t>(sig.ints);
  f.real_return_counts.count = static_cast<std::uint8_t>(sig.reals);
  f.text_return_counts.count = static_cast<std::uint8_t>(sig.texts);
  if (!vm.current_arguments().empty()) {
    for (int n = 1; n <= sig.ints; ++n) {
      const auto number = static_cast<std::uint8_t>(args::return_::i1 + n - 1);
      f.int_returns[n - 1] = a.integer(number, 0);
      f.int_return_counts.given[n - 1] = a.given(number);
    }
    for (int n = 1; n <= sig.reals; ++n) {
      const auto* rec = a.record(static_cast<std::uint8_t>(args::return_::r1 + n - 1));
      double v = 0.0;
      if (rec && !vm.eval_real_always(*rec, v)) return -1;
      f.real_returns[n - 1] = v;
      f.real_return_counts.given[n - 1] = rec != nullptr;
    }
    for (int n = 1; n <= sig.texts; ++n) {
      const auto number = static_cast<std::uint8_t>(args::return_::t1 + n - 1);
      f.text_returns[n - 1].assign(a.text(number));
      f.text_return_counts.given[n - 1] = a.given(number);
    }
  }
  --t.call_depth;
  if (!vm.enter_file(t, f.return_file)) return -1;
  t.ip = f.return_ip;
  // The caller continues with the depths it had at the call, however many
  // blocks or loops the callee left open.
  t.block_depth = f.caller_block_depth;
  t.loop_depth = f.caller_loop_depth;
  return 0;
}

int label_exists(Vm& vm) {
  if (!vm.decode_arguments()) return -1;
  const DecodedArguments& a = vm.args();
  using namespace args::label_exists;
  if (!a.given(test)) return 0;
  const LastAccess* target = a.access(var);
  if (!target || !target->valid) return 0;
  const bool found = vm.program()->labels().find_label(a.text(label)) >= 0;
  const Variable* v = vm.variable(target->variable);
  if (!v || (v->type != type_integer && v->type != type_real)) return 0;
  return vm.store_integer(target->variable, target->element, found ? 1 : 0) ? 0 : -1;
}

// ---- waits and engine switches ----------------------------------------------

int wait(Vm& vm) {
  if (!vm.decode_arguments()) return -1;
  const DecodedArguments& a = vm.args();
  TaskRecord& t = *vm.current_task();
  using namespace args::wait;
  if (a.integer(frames, 0) != 0) {
    t.wait_frames = static_cast<std::uint32_t>(a.integer(frames));
    return -1;
  }
  if (a.integer(ms, 0) != 0) {
    // 0 means "no wait", so a sum landing on 0 waits until 1.
    std::uint32_t until = vm.now_ms() + static_cast<std::uint32_t>(a.integer(ms));
    t.wait_until = until == 0 ? 1 : until;
    return -1;
  }
  return 0;
}

int frame_rate(Vm& vm) {
  if (!vm.decode_arguments()) return -1;
  const DecodedArguments& a = vm.args();
  using namespace args::frame_rate;
  if (a.given(fps)) {
    // The pacing divides by the rate: keep it in 1..1000.
    vm.frame().frames_per_second = static_cast<int>(std::clamp<std::int64_t>(a.integer(fps), 1, 1000));
    vm.requests().frame_rate_changed = true;
  }
  if (a.given(skip)) vm.frame().frame_skip_allowed = a.integer(skip) != 0;
  return 0;
}

int end_engine(Vm& vm) {
  if (!vm.decode_arguments()) return -1;
  if (vm.args().given(args::quit::restart)) vm.requests().restart_engine = vm.args().integer(args::quit::restart) != 0;
  vm.request_quit();
  return 0;
}

int set_options(Vm& vm) {
  if (!vm.decode_arguments()) return -1;
  const DecodedArguments& a = vm.args();
  // Flags 1-121 come from the arguments option1-option121.
  for (int n = 1; n <= 121; ++n) {
    const auto number = static_cast<std::uint8_t>(args::command_options::option1 + n - 1);
    if (a.given(number)) vm.shared().option_flags[static_cast<std::size_t>(n)] = static_cast<std::uint8_t>(a.integer(number));
  }
  return 0;
}

}  // namespace kivra::vm::commands
