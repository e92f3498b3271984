#pragma once
// Message numbers the script machine reports (texts come from kve.kbn).
namespace kivra::vm::msg {

inline constexpr int no_memory = 100010;
inline constexpr int check_range = 101000;        // cmd, arg, value, min, max
inline constexpr int check_minimum = 101010;      // cmd, arg, value, min
inline constexpr int check_colour = 101020;       // cmd, arg, value
inline constexpr int check_colour_only = 101030;  // cmd, arg, value
inline constexpr int array_too_large = 101100;    // 4000000
inline constexpr int array_empty = 101110;
inline constexpr int wrong_type = 101140;
inline constexpr int not_writable = 101150;       // a system variable without a writer
inline constexpr int check_above = 101210;        // cmd, arg, value, 3
inline constexpr int check_negative = 101220;     // cmd, arg, value
inline constexpr int task_group_named = 101293;   // cmd, path
inline constexpr int outside_construct = 101300;  // cmd, cmd, construct cmd
inline constexpr int no_such_task = 101400;       // cmd, path
inline constexpr int system_task = 101420;        // cmd
inline constexpr int nesting_too_deep = 101600;   // cmd, 64
inline constexpr int message_full = 102000;
inline constexpr int message_piece_long = 102030;
inline constexpr int unknown_file = 102130;       // cmd, text
inline constexpr int index_out_of_range = 107010;
inline constexpr int index_count = 107020;
inline constexpr int undeclared_variable = 108010;
inline constexpr int loop_end_outside = 108120;
inline constexpr int label_not_found = 108180;    // name
inline constexpr int not_a_number = 108210;
inline constexpr int indirect_wrong_type = 108230;  // an indirect write of another type
inline constexpr int text_for_number = 160010;
inline constexpr int bad_state_text = 900000;
inline constexpr int bad_expression = 900030;
inline constexpr int no_handler = 900050;         // command number
// Held by the engine: an instruction position outside the script file
// (a damaged target, label or saved position). Arguments: file, position.
inline constexpr int bad_position = 901060;

}  // namespace kivra::vm::msg
