/*
 * Appends postfix expression tokens to one byte buffer, out_, in the order the caller names them;
 * whether the sequence makes a valid expression is left to the caller. The token methods return
 * the encoder so that calls can be chained, except text, which can refuse its input and returns a
 * bool. Taking the bytes moves the buffer out, so the encoder is then finished with.
 */
#include "tools/kbn/expression_encoder.h"

#include <array>
#include <cstring>
#include <limits>
#include <string>

#include "base/cp932.h"

namespace kivra::kbn {

void ExpressionEncoder::header(std::uint8_t opcode, std::uint16_t payload_length) {
  out_.push_back(opcode);
  out_.push_back(static_cast<std::uint8_t>(payload_length));
  out_.push_back(static_cast<std::uint8_t>(payload_length >> 8));
}

ExpressionEncoder& ExpressionEncoder::integer_as(char opcode, std::int64_t value) {
  int width = opcode == 'B' ? 1 : opcode == 'W' ? 2 : opcode == 'I' ? 4 : 8;
  header(static_cast<std::uint8_t>(opcode == 'B' || opcode == 'W' || opcode == 'I' ? opcode : 'L'),
         static_cast<std::uint16_t>(width));
  auto u = static_cast<std::uint64_t>(value);
  for (int i = 0; i < width; ++i) out_.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
  return *this;
}

// 200 is above the int8 limit of 127, so it becomes a 'W' token with the bytes C8 00.
ExpressionEncoder& ExpressionEncoder::integer(std::int64_t value) {
  if (value >= std::numeric_limits<std::int8_t>::min() && value <= std::numeric_limits<std::int8_t>::max())
    return integer_as('B', value);
  if (value >= std::numeric_limits<std::int16_t>::min() && value <= std::numeric_limits<std::int16_t>::max())
    return integer_as('W', value);
  if (value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max())
    return integer_as('I', value);
  return integer_as('L', value);
}

ExpressionEncoder& ExpressionEncoder::real(double value) {
  header('F', 8);
  std::uint64_t u;
  std::memcpy(&u, &value, sizeof u);
  for (int i = 0; i < 8; ++i) out_.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
  return *this;
}

bool ExpressionEncoder::text(std::string_view s) {
  // Escape, walking by characters so a trail byte is never touched.
  std::string escaped;
  // Marks the bytes that stand alone in the escaped text. Trail bytes are left out, since only a
  // single-byte match could be taken for the closing delimiter.
  std::array<bool, 256> single_byte_used{};
  for (std::size_t i = 0; i < s.size();) {
    auto b = static_cast<std::uint8_t>(s[i]);
    if (b == 0) return false;
    if (cp932::is_lead_byte(b)) {
      if (i + 1 >= s.size()) return false;
      escaped.append(s.substr(i, 2));
      i += 2;
      continue;
    }
    const char* esc = b == '\\' ? "\\\\" : b == '\n' ? "\\n" : b == '\t' ? "\\t" : nullptr;
    if (esc) {
      escaped += esc;
      // An escape puts a backslash and a second character into the output, so both count as used
      // even if the source text lacks the letter.
      single_byte_used['\\'] = true;
      single_byte_used[static_cast<std::uint8_t>(esc[1])] = true;
    } else {
      escaped.push_back(static_cast<char>(b));
      single_byte_used[b] = true;
    }
    ++i;
  }
  // Prefer readable delimiters; else any byte that cannot start a
  // double-byte character and is not NUL.
  int delimiter = -1;
  for (char want : {'"', '\'', '|', '`', '~', '^', '#', '@'})
    if (!single_byte_used[static_cast<std::uint8_t>(want)]) {
      delimiter = static_cast<std::uint8_t>(want);
      break;
    }
  for (int b = 1; delimiter < 0 && b < 256; ++b)
    if (!cp932::is_lead_byte(static_cast<std::uint8_t>(b)) && !single_byte_used[b] && b != '\\') delimiter = b;
  // The two extra bytes are the delimiters. Nothing has reached out_ yet, so a refusal leaves the
  // buffer unchanged.
  if (delimiter < 0 || escaped.size() + 2 > 0xFFFF) return false;
  header('M', static_cast<std::uint16_t>(escaped.size() + 2));
  out_.push_back(static_cast<std::uint8_t>(delimiter));
  out_.insert(out_.end(), escaped.begin(), escaped.end());
  out_.push_back(static_cast<std::uint8_t>(delimiter));
  return true;
}

namespace {
// Variable 300 (0x012C) as 'H' with prefix 0 gives 48 03 00 00 2C 01: opcode, length 3, prefix,
// then the number.
void variable_token(std::vector<std::uint8_t>& out, char opcode, std::uint16_t number, std::uint8_t prefix) {
  out.insert(out.end(), {static_cast<std::uint8_t>(opcode), 3, 0, prefix, static_cast<std::uint8_t>(number),
                         static_cast<std::uint8_t>(number >> 8)});
}
}  // namespace

ExpressionEncoder& ExpressionEncoder::variable(std::uint16_t number, std::uint8_t prefix) {
  variable_token(out_, 'H', number, prefix);
  return *this;
}
ExpressionEncoder& ExpressionEncoder::open_index(std::uint16_t number, std::uint8_t prefix) {
  variable_token(out_, 'V', number, prefix);
  return *this;
}
ExpressionEncoder& ExpressionEncoder::whole_variable(std::uint16_t number, std::uint8_t prefix) {
  variable_token(out_, 'v', number, prefix);
  return *this;
}

ExpressionEncoder& ExpressionEncoder::op(char opcode) {
  header(static_cast<std::uint8_t>(opcode), 0);
  return *this;
}

ExpressionEncoder& ExpressionEncoder::raw_token(std::uint8_t opcode, std::span<const std::uint8_t> payload) {
  header(opcode, static_cast<std::uint16_t>(payload.size()));
  out_.insert(out_.end(), payload.begin(), payload.end());
  return *this;
}

// Even a text of no characters yields a header and two delimiters, so an empty vector can only
// mean refusal.
std::vector<std::uint8_t> text_expression(std::string_view cp932_text) {
  ExpressionEncoder e;
  if (!e.text(cp932_text)) return {};
  return e.take();
}

}  // namespace kivra::kbn
