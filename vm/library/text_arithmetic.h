#pragma once
// Text arithmetic: a text read as an integer expression, for scripts that
// keep formulas in their data. Digit runs are 64-bit decimal numbers (wrapping
// when too long), the operators + - * / % and parentheses (the closing one
// may be left out); spaces and tabs are skipped and a line feed ends the
// text. A factor that is neither a number nor "(" counts 0, and the first
// token that continues nothing ends the reading with the value so far.
// Arithmetic wraps; division and remainder by 0 leave the left operand.
// Parentheses nest at most `max_depth` deep: an opening one past that ends
// the reading, so no text can exhaust the stack.
#include <cstdint>
#include <string_view>

namespace kivra::vm::library {

inline constexpr int text_arithmetic_max_depth = 256;

std::int64_t text_arithmetic(std::string_view text, int max_depth = text_arithmetic_max_depth);

}  // namespace kivra::vm::library
