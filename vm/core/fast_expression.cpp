/*
 * Turns an expression's postfix tokens into two quicker forms. One pass decodes the tokens into
 * steps and tracks the operand depth, and the steps reach the shared pool only if the whole
 * expression is accepted. A second pass takes such steps and, if they alternate operand and
 * operator, binds the variables to their table entries. Either pass gives up by returning an empty
 * or not valid form, never a partial one.
 */
#include "vm/core/fast_expression.h"

#include <cstring>

#include "vm/core/int_ops.h"
#include "vm/core/variables.h"

namespace kivra::vm {

namespace {

template <class T> T read_le(const std::uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

bool is_numeric_binary(char op) {
  switch (op) {
    case '+': case '-': case '*': case '/': case '%':
    case '=': case '!': case '<': case '>': case 'S': case 'Z':
    case '&': case '|': case 'A': case 'O': case '^':
      return true;
    default:
      return false;
  }
}

}  // namespace

FastForm compile_fast_form(std::span<const std::uint8_t> tokens, std::vector<FastStep>& pool) {
  FastStep steps[max_fast_steps];
  std::size_t count = 0;
  int depth = 0;
  std::size_t pos = 0;
  while (pos < tokens.size()) {
    // A token is an opcode byte, a two-byte little-endian size and that many payload bytes: 'B' 1
    // 0 5 pushes 5 and moves pos on by 4.
    if (count == max_fast_steps || tokens.size() - pos < 3) return {};
    const char op = static_cast<char>(tokens[pos]);
    const std::size_t size = static_cast<std::size_t>(tokens[pos + 1] | tokens[pos + 2] << 8);
    // Subtracting from the remaining length cannot wrap here, because the header check above
    // ensured at least 3 bytes.
    if (size > tokens.size() - pos - 3) return {};
    const std::uint8_t* p = tokens.data() + pos + 3;
    FastStep s;
    std::int64_t v = 0;
    bool number = true;
    switch (op) {
      case 'B': if (size < 1) return {}; v = static_cast<std::int8_t>(p[0]); break;
      case 'W': if (size < 2) return {}; v = read_le<std::int16_t>(p); break;
      case 'I': if (size < 4) return {}; v = read_le<std::int32_t>(p); break;
      case 'L': if (size < 8) return {}; v = read_le<std::int64_t>(p); break;
      case 'F': {
        if (size < 8) return {};
        const double d = read_le<double>(p);
        s.kind = FastStep::push_number;
        s.i = real_to_int(d);
        s.r = d;
        number = false;
        ++depth;
        break;
      }
      case 'H': {
        if (size < 3 || p[0] == 0x60 || p[0] == 0x23) return {};
        s.kind = FastStep::push_variable;
        s.variable = static_cast<std::uint16_t>(p[1] | p[2] << 8);
        if (s.variable < first_script_variable) return {};
        number = false;
        ++depth;
        break;
      }
      case 'R':
        if (depth < 1) return {};
        s.kind = FastStep::negate;
        number = false;
        break;
      case ',':
        s.kind = FastStep::separator;
        number = false;
        break;
      default:
        // A binary operator pops two operands and pushes one, so it needs depth 2 and lowers it by
        // 1.
        if (!is_numeric_binary(op) || depth < 2) return {};
        s.kind = FastStep::binary;
        s.op = op;
        --depth;
        number = false;
        break;
    }
    if (number) {
      s.kind = FastStep::push_number;
      s.i = v;
      s.r = static_cast<double>(v);
      ++depth;
    }
    steps[count++] = s;
    pos += 3 + size;
  }
  if (depth == 0) return {};  // an empty result is the interpreter's to give
  FastForm form{static_cast<std::uint32_t>(pool.size()), static_cast<std::uint8_t>(count)};
  pool.insert(pool.end(), steps, steps + count);
  return form;
}

IntegerChain compile_integer_chain(std::span<const FastStep> steps, std::vector<Variable>& table) {
  IntegerChain c;
  auto term = [&](const FastStep& s, IntegerTerm& t) {
    if (s.kind == FastStep::push_number) {
      // The chain computes in integers, so a real literal 2.7 takes part as 2.
      t.literal = s.i;
      return true;
    }
    if (s.kind != FastStep::push_variable || s.variable >= table.size()) return false;
    t.variable = &table[s.variable];
    return true;
  };
  // A chain of n links has 1 + 2n steps, so the count is odd and at most 7. "a b + c *" gives two
  // links; "a b c * +" fails because its third step is no operator.
  if (steps.empty() || steps.size() % 2 == 0 || steps.size() > 1 + 2 * max_chain_links) return c;
  if (!term(steps[0], c.first)) return c;
  for (std::size_t k = 1; k < steps.size(); k += 2) {
    const std::size_t link = c.links;
    if (steps[k + 1].kind != FastStep::binary || !term(steps[k], c.terms[link])) return IntegerChain{};
    c.ops[link] = steps[k + 1].op;
    ++c.links;
  }
  c.valid = true;
  return c;
}

}  // namespace kivra::vm
