#pragma once
// A faster form of the most common argument expressions, decoded once when
// a script file loads: numeric literals, plain script variables and the
// numeric operators, at most 8 tokens. The commonest of these, a left-to-
// right chain of integer operations on literals and variables, also gets
// the integer chain form, its variables reached by pointer. The machine
// runs these forms when it can and falls back to the token interpreter
// (which then gives the exact result or report) whenever a step meets
// anything else at run time, such as a text variable or an undeclared one.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "vm/core/int_ops.h"
#include "vm/core/variables.h"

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

// A literal, or a script variable read as its element 0 while it is a
// plain integer variable. The pointer goes into the machine's variable
// table, whose size is fixed while script files are loaded.
struct IntegerTerm {
  std::int64_t literal = 0;
  const Variable* variable = nullptr;  // null: the literal
};

// first op[0] terms[0] op[1] terms[1] ..., evaluated left to right in
// integer arithmetic: the postfix form "a b op c op ...".
inline constexpr std::size_t max_chain_links = 3;
struct IntegerChain {
  bool valid = false;
  std::uint8_t links = 0;
  std::array<char, max_chain_links> ops{};
  IntegerTerm first;
  std::array<IntegerTerm, max_chain_links> terms{};
};

// The operands of an instruction with a faster handler: the chain form of
// its value or condition, and the target variable and operator or the
// jump targets (a block head's next: where a false condition goes, its
// next branch or else its end, also counted in records from its own; its
// head and end side by side as its block entry holds them; a loop end's
// end: the file's instruction count, which its body must lie below). The
// step form of the value is the argument's own in the file.
struct FastOperands {
  IntegerChain chain;
  std::uint8_t op = 0;
  std::int32_t next_offset = 0;
  Variable* target = nullptr;
  std::uint32_t next = 0;
  std::uint32_t head = 0, end = 0;
};

// Appends the steps of the tokens to the pool and returns their form, or a
// form with count 0 when the tokens are not all of the simple kinds.
FastForm compile_fast_form(std::span<const std::uint8_t> tokens, std::vector<FastStep>& pool);

// The chain form of fast steps over a variable table, or one that is not
// valid when the steps are not such a chain.
IntegerChain compile_integer_chain(std::span<const FastStep> steps, std::vector<Variable>& table);

// The chain's value; false, with nothing changed, when the chain is not
// valid or a variable is not a plain integer variable with elements just
// now (the caller then takes a slower form, which gives the exact result).
inline bool integer_term(const IntegerTerm& t, std::int64_t& out) {
  if (!t.variable) {
    out = t.literal;
    return true;
  }
  const Variable& v = *t.variable;
  if (v.type != type_integer || v.element_count == 0) [[unlikely]]
    return false;
  out = v.integers[0];
  return true;
}

inline bool run_integer_chain(const IntegerChain& c, std::int64_t& out) {
  std::int64_t x = 0;
  if (!c.valid || !integer_term(c.first, x)) return false;
  for (std::size_t k = 0; k < c.links; ++k) {
    std::int64_t y = 0;
    if (!integer_term(c.terms[k], y)) return false;
    x = integer_binary(c.ops[k], x, y);
  }
  out = x;
  return true;
}

}  // namespace kivra::vm
