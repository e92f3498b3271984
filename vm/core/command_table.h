#pragma once
// The command table: 121 handler slots, one per command number. Slots no
// command uses hold the default handler (message 900050); the no-operation
// slots evaluate nothing; the slots whose commands belong to other
// subsystems evaluate and check their arguments and do nothing until the
// subsystem binds its handler (Vm::bind).
#include <array>

#include "vm/core/vm.h"

namespace kivra::vm {

std::array<Handler, command_slot_count> default_command_table();

namespace commands {

int default_handler(Vm& vm);  // 900050, -1
int no_operation(Vm& vm);     // 0
int evaluate_only(Vm& vm);    // decode, then 0 or -1

// Flow control, blocks and loops.
int block_branch(Vm& vm);   // 11
int end_engine(Vm& vm);     // 13
int set_options(Vm& vm);    // 14
int frame_rate(Vm& vm);     // 28
int jump(Vm& vm);           // 42
int call(Vm& vm);           // 43
int block_head(Vm& vm);     // 44
int leave_branch(Vm& vm);   // 45
int break_blocks(Vm& vm);   // 46
int repeat_block(Vm& vm);   // 47
int block_end(Vm& vm);      // 48
int label_exists(Vm& vm);   // 52
int loop_head(Vm& vm);      // 55
int break_loops(Vm& vm);    // 56
int continue_loop(Vm& vm);  // 57
int loop_end(Vm& vm);       // 58
int return_values(Vm& vm);  // 79
int wait(Vm& vm);           // 104
// Tasks.
int create_task(Vm& vm);  // 95
int end_task(Vm& vm);     // 96
int task_info(Vm& vm);    // 97
// Message buffer.
int message_end(Vm& vm);      // 81
int message_literal(Vm& vm);  // 108
int message_value(Vm& vm);    // 112
// Variables.
int declare_real(Vm& vm);     // 25
int declare_integer(Vm& vm);  // 50
int assign(Vm& vm);           // 53
int declare_text(Vm& vm);     // 92

// The handler an instruction gets at load: a faster form of the general
// handler when its arguments allow one (the same results and reports),
// else the general handler itself.
Handler fast_handler_for(Handler general, LoadedFile& code, std::uint32_t ip, std::vector<Variable>& table);
// The quick form an instruction gets at load (after fast_handler_for has
// prepared its operands), or null: for the no-operation slots, 44 and 53
// with a faster handler, 48 and 58.
Step step_for(Handler general, LoadedFile& code, std::uint32_t ip);
int block_head_fast(Vm& vm);  // 44
// Whether a handler is one of the faster assignments of 53 (they differ by
// the value's form and the operator).
bool is_fast_assignment(Handler h);
bool is_fast_block_head(Handler h);  // likewise for 44

}  // namespace commands
}  // namespace kivra::vm
