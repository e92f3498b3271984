#pragma once
// The command table: one handler slot per command of the catalogue
// (tools/catalog/commands.txt). Slots no command uses hold the default
// handler (message 900050); the no-operation slots evaluate nothing; the
// slots whose commands belong to other subsystems evaluate and check their
// arguments and do nothing until the subsystem binds its handler
// (Vm::bind).
#include <array>

#include "vm/core/vm.h"

namespace kivra::vm {

std::array<Handler, command_slot_count> default_command_table();

namespace commands {

int default_handler(Vm& vm);  // 900050, -1
int no_operation(Vm& vm);     // nop
int evaluate_only(Vm& vm);    // decode, then 0 or -1

// Flow control, blocks and loops.
int block_branch(Vm& vm);   // block_branch
int end_engine(Vm& vm);     // quit
int set_options(Vm& vm);    // command_options
int frame_rate(Vm& vm);     // frame_rate
int jump(Vm& vm);           // jump
int call(Vm& vm);           // call
int block_head(Vm& vm);     // block_head
int leave_branch(Vm& vm);   // block_leave
int break_blocks(Vm& vm);   // block_break
int repeat_block(Vm& vm);   // block_repeat
int block_end(Vm& vm);      // block_end
int label_exists(Vm& vm);   // label_exists
int loop_head(Vm& vm);      // loop_head
int break_loops(Vm& vm);    // loop_break
int continue_loop(Vm& vm);  // loop_continue
int loop_end(Vm& vm);       // loop_end
int return_values(Vm& vm);  // return
int wait(Vm& vm);           // wait
// Tasks.
int create_task(Vm& vm);  // task
int end_task(Vm& vm);     // end_task
int task_info(Vm& vm);    // task_info
// Message buffer.
int message_end(Vm& vm);      // message_end
int message_literal(Vm& vm);  // message
int message_value(Vm& vm);    // message_value
// Variables.
int declare_real(Vm& vm);     // dim_real
int declare_integer(Vm& vm);  // dim_int
int assign(Vm& vm);           // assign
int declare_text(Vm& vm);     // dim_text

// The handler an instruction gets at load: a faster form of the general
// handler when its arguments allow one (the same results and reports),
// else the general handler itself.
Handler fast_handler_for(Handler general, LoadedFile& code, std::uint32_t ip, std::vector<Variable>& table);
int block_head_fast(Vm& vm);  // block_head
// Whether a handler is one of the faster assignments of 53 (they differ by
// the value's form and the operator).
bool is_fast_assignment(Handler h);
bool is_fast_block_head(Handler h);  // likewise for 44

}  // namespace commands
}  // namespace kivra::vm
