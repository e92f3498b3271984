#pragma once
// A faster form of the most common argument expressions, decoded once when
// a script file loads: numeric literals, plain script variables and the
// numeric operators, at most 8 tokens. The machine runs this form when it
// can and falls back to the token interpreter (which then gives the exact
// result or report) whenever a step meets anything else at run time, such
// as a text variable or an undeclared one.
#include <cstdint>
#include <span>
#include <vector>

namespace kivra::vm {

struct FastStep {
  enum Kind : std::uint8_t { push_number, push_variable, negate, binary, separator };
  Kind kind = separator;
  char op = 0;                // binary: the opcode
  std::uint16_t variable = 0;  // push_variable
  std::int64_t i = 0;         // push_number: the value in integer arithmetic
  double r = 0.0;             //              and in real arithmetic
};

struct FastForm {
  std::uint32_t first = 0;  // into the file's step pool
  std::uint8_t count = 0;   // 0: no fast form
};

inline constexpr std::size_t max_fast_steps = 8;

// The operands of an instruction with a faster handler: the fast form of
// its value or condition, and the target variable and operator or the
// jump targets.
struct FastOperands {
  FastForm value;
  std::uint8_t op = 0;
  std::uint16_t variable = 0;
  std::uint32_t next = 0, end = 0;
};

// Appends the steps of the tokens to the pool and returns their form, or a
// form with count 0 when the tokens are not all of the simple kinds.
FastForm compile_fast_form(std::span<const std::uint8_t> tokens, std::vector<FastStep>& pool);

}  // namespace kivra::vm
