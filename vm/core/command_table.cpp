#include "vm/core/command_table.h"

#include "tools/catalog/builtin_commands.h"
#include "vm/core/messages.h"

namespace kivra::vm {

namespace commands {

// Reports the command number without decoding the arguments, so their expressions aren't
// evaluated.
int default_handler(Vm& vm) {
  vm.error(msg::no_handler, {static_cast<std::int64_t>(vm.current_instruction().command)});
  return -1;
}

int no_operation(Vm&) { return 0; }

int evaluate_only(Vm& vm) { return vm.decode_arguments() ? 0 : -1; }

}  // namespace commands

std::array<Handler, command_slot_count> default_command_table() {
  using namespace commands;
  using C = Command;
  std::array<Handler, command_slot_count> t;
  const auto set = [&t](Command c, Handler h) { t[static_cast<std::size_t>(c)] = h; };
  // Commands of other subsystems first evaluate their arguments only; the
  // slots no command uses report.
  const auto records = catalog::builtin_commands();
  for (std::size_t s = 0; s < t.size(); ++s)
    t[s] = s < records.size() && records[s].bound ? &evaluate_only : &default_handler;
  for (C c : {C::nop, C::nop9, C::nop51, C::nop77, C::nop80, C::nop82, C::nop83, C::nop84}) set(c, &no_operation);
  set(C::block_branch, &block_branch);
  set(C::quit, &end_engine);
  set(C::command_options, &set_options);
  set(C::dim_real, &declare_real);
  set(C::frame_rate, &frame_rate);
  set(C::jump, &jump);
  set(C::call, &call);
  set(C::block_head, &block_head);
  set(C::block_leave, &leave_branch);
  set(C::block_break, &break_blocks);
  set(C::block_repeat, &repeat_block);
  set(C::block_end, &block_end);
  set(C::dim_int, &declare_integer);
  set(C::label_exists, &label_exists);
  set(C::assign, &assign);
  set(C::loop_head, &loop_head);
  set(C::loop_break, &break_loops);
  set(C::loop_continue, &continue_loop);
  set(C::loop_end, &loop_end);
  set(C::return_, &return_values);
  set(C::message_end, &message_end);
  set(C::dim_text, &declare_text);
  set(C::task, &create_task);
  set(C::end_task, &end_task);
  set(C::task_info, &task_info);
  set(C::wait, &wait);
  set(C::message, &message_literal);
  set(C::message_value, &message_value);
  return t;
}

}  // namespace kivra::vm
