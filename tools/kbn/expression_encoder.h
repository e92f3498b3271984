#pragma once
// Builds expression token bytes: postfix tokens of {opcode, u16 payload
// length, payload}. Integers take the smallest of B/W/I/L that holds them;
// a text literal gets a delimiter that does not occur in it as a
// single-byte character, and only single-byte backslash, line feed and tab
// are escaped (trail bytes of double-byte characters never are).
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace kivra::kbn {

// Reference prefixes of variable tokens.
enum VariablePrefix : std::uint8_t {
  kPrefixValue = 0x00,
  kPrefixReference = 0x60,   // grave accent: reference kind 1
  kPrefixReference2 = 0x23,  // number sign: reference kind 2
};

class ExpressionEncoder {
public:
  ExpressionEncoder& integer(std::int64_t value);
  // Forces one width: 'B', 'W', 'I' or 'L' (the value is truncated to it).
  ExpressionEncoder& integer_as(char opcode, std::int64_t value);
  ExpressionEncoder& real(double value);
  // CP932 text. Returns false (and writes nothing) when the text cannot be
  // written: it ends in a lone lead byte, holds a NUL, uses every possible
  // delimiter, or its payload exceeds 65535 bytes.
  bool text(std::string_view cp932_text);
  ExpressionEncoder& variable(std::uint16_t number, std::uint8_t prefix = kPrefixValue);        // H
  ExpressionEncoder& open_index(std::uint16_t number, std::uint8_t prefix = kPrefixValue);      // V
  ExpressionEncoder& whole_variable(std::uint16_t number, std::uint8_t prefix = kPrefixValue);  // v
  // Any payload-free token: ) R s i + - * / % = ! < > S Z & | A O ^ ,
  ExpressionEncoder& op(char opcode);
  // A token with any opcode and payload, for writing malformed input.
  ExpressionEncoder& raw_token(std::uint8_t opcode, std::span<const std::uint8_t> payload);

  const std::vector<std::uint8_t>& bytes() const { return out_; }
  std::vector<std::uint8_t> take() { return std::move(out_); }

private:
  void header(std::uint8_t opcode, std::uint16_t payload_length);
  std::vector<std::uint8_t> out_;
};

// One text literal alone (a label name, a file name argument); empty when
// the text cannot be written.
std::vector<std::uint8_t> text_expression(std::string_view cp932_text);

}  // namespace kivra::kbn
