/*
 * Evaluates an expression without running it. Each token is an opcode byte, a 16-bit payload
 * length and the payload; literals are pushed on a stack, '+' joins the top two and ',' changes
 * nothing. Any other opcode ends the attempt with no value, as does a token that cannot be
 * decoded.
 */
#include "vm/compiled/constant_text.h"

#include <vector>

#include "base/byte_cursor.h"
#include "base/cp932.h"

namespace kivra::compiled {
namespace {

constexpr std::size_t kMaxText = 4095;
constexpr std::size_t kMaxStack = 1023;

// A text literal's payload: delimiter, text with escapes, delimiter.
std::optional<std::string> literal(std::span<const std::uint8_t> p) {
  if (p.empty()) return std::nullopt;
  const std::uint8_t delimiter = p[0];
  std::string out;
  for (std::size_t i = 1; i < p.size();) {
    const std::uint8_t b = p[i];
    if (b == delimiter) return out.size() <= kMaxText ? std::optional(out) : std::nullopt;
    if (b == '\\') {
      if (i + 1 >= p.size()) return std::nullopt;
      const std::uint8_t next = p[i + 1];
      // A backslash just before the delimiter does not escape it: the text ends there and the
      // backslash is dropped.
      if (next == delimiter) return out.size() <= kMaxText ? std::optional(out) : std::nullopt;
      // Escapes of other bytes before a double-byte character are left to
      // the run-time evaluator.
      if (next >= 0x80) return std::nullopt;
      // An unknown escape yields the byte itself, so two backslashes give one.
      out.push_back(next == 'n' ? '\n' : next == 't' ? '\t' : static_cast<char>(next));
      i += 2;
      continue;
    }
    if (cp932::is_lead_byte(b)) {
      if (i + 1 >= p.size()) return std::nullopt;
      out.push_back(static_cast<char>(b));
      // The second byte is copied untested because in CP932 it may equal a backslash, which must
      // not start an escape.
      out.push_back(static_cast<char>(p[i + 1]));
      i += 2;
      continue;
    }
    out.push_back(static_cast<char>(b));
    ++i;
  }
  return std::nullopt;  // no closing delimiter
}

}  // namespace

std::optional<std::string> constant_text_value(std::span<const std::uint8_t> expression) {
  // The usual label argument: one literal and nothing else.
  if (expression.size() >= 3 && expression[0] == 'M' &&
      3u + (expression[1] | expression[2] << 8) == expression.size())
    return literal(expression.subspan(3));
  ByteCursor c(expression);
  std::vector<std::string> stack;
  while (!c.at_end()) {
    const std::uint8_t opcode = c.u8();
    const std::uint16_t len = c.u16();
    auto payload = c.take(len);
    if (!c.ok()) return std::nullopt;
    switch (opcode) {
      case 'M': {
        auto text = literal(payload);
        if (!text || stack.size() >= kMaxStack) return std::nullopt;
        stack.push_back(std::move(*text));
        break;
      }
      case '+': {
        if (stack.size() < 2) return std::nullopt;
        // The right operand was pushed last, so it comes off first and the left one is extended in
        // place.
        std::string right = std::move(stack.back());
        stack.pop_back();
        // A concatenation that would reach 4096 bytes leaves the left text.
        if (stack.back().size() + right.size() <= kMaxText) stack.back() += right;
        break;
      }
      case ',':
        break;
      default:
        return std::nullopt;
    }
  }
  if (stack.empty()) return std::nullopt;
  // Texts left unjoined do not fail the evaluation: the first one pushed is the value.
  return stack.front();
}

}  // namespace kivra::compiled
