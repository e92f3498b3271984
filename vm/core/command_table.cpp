/*
 * Assigns a handler to each command number by layers, where a later assignment replaces an earlier
 * one. Evaluation of the arguments is the base layer, the default and no-operation slots go over
 * it, and the specific handlers come last. The small handlers here return 0 for success and -1 for
 * failure.
 */
#include "vm/core/command_table.h"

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
  std::array<Handler, command_slot_count> t;
  // Commands of other subsystems first evaluate their arguments only.
  t.fill(&evaluate_only);
  // The lists from here on don't overlap. A slot that none of them names, such as 15, keeps
  // evaluate_only.
  for (int s : {16, 17, 18, 19, 59, 85, 113, 114, 115, 117, 118, 119, 120}) t[s] = &default_handler;
  for (int s = 29; s <= 41; ++s) t[s] = &default_handler;
  for (int s : {0, 9, 51, 77, 80, 82, 83, 84}) t[s] = &no_operation;
  t[11] = &block_branch;
  t[13] = &end_engine;
  t[14] = &set_options;
  t[25] = &declare_real;
  t[28] = &frame_rate;
  t[42] = &jump;
  t[43] = &call;
  t[44] = &block_head;
  t[45] = &leave_branch;
  t[46] = &break_blocks;
  t[47] = &repeat_block;
  t[48] = &block_end;
  t[50] = &declare_integer;
  t[52] = &label_exists;
  t[53] = &assign;
  t[55] = &loop_head;
  t[56] = &break_loops;
  t[57] = &continue_loop;
  t[58] = &loop_end;
  t[79] = &return_values;
  t[81] = &message_end;
  t[92] = &declare_text;
  t[95] = &create_task;
  t[96] = &end_task;
  t[97] = &task_info;
  t[104] = &wait;
  t[108] = &message_literal;
  t[112] = &message_value;
  return t;
}

}  // namespace kivra::vm
