#pragma once
// The script commands of the text subsystem: font (slot 26) changes a font
// slot's settings; text_query (27) reads slot 0's settings, the font list
// and the measurement of a text's first character into a variable.
//
//   install_text_commands(vm, text);   // binds 26 and 27 with `text`
//
// The handlers are bound with the system they work on, which must outlive
// the Vm's use of them.
#include <cstdint>

#include "text/text_system.h"
#include "vm/core/vm.h"

namespace kivra::text {

inline constexpr int msg_check_range = 101000;    // cmd, arg, value, min, max
inline constexpr int msg_check_minimum = 101010;  // cmd, arg, value, min
inline constexpr int msg_no_such_font = 101240;   // number, count

void install_text_commands(vm::Vm& vm, TextSystem& text);

int font_settings(vm::Vm& vm, TextSystem& text);  // 26
int text_query(vm::Vm& vm, TextSystem& text);     // 27

// A setting changed by an operator (= += -= *= /=) and limited to
// 0..max as the font command does: = stores the value as given, + and *
// limit only at the top (a negative product gives 0), - only at the
// bottom, / limits the quotient to 0..max and leaves the setting alone when
// dividing by 0. The arithmetic does not overflow.
std::int64_t font_update(std::uint8_t op, std::int64_t current, std::int64_t value, std::int64_t max);

}  // namespace kivra::text
