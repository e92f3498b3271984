#pragma once
// Text values of the script machine: CP932 bytes, at most 4095 of them in
// an expression or a text slot. Numbers become text with locale-free
// formatting ("%f" style for reals), and text becomes a number by the rules
// of the "i" operator.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kivra::vm {

inline constexpr std::size_t max_text_bytes = 4095;

// Cuts s to at most `limit` bytes without splitting a double-byte character.
void truncate_text(std::string& s, std::size_t limit = max_text_bytes);
// The length of the longest prefix of s of at most `limit` bytes that ends
// on a character boundary.
std::size_t text_cut_length(std::string_view s, std::size_t limit = max_text_bytes);

// Appends the decimal form of an integer / the "%f" form of a real.
void append_integer(std::string& out, std::int64_t v);
void append_real(std::string& out, double v);
std::string integer_text(std::int64_t v);
std::string real_text(double v);

// Text to number: "0x" and 1-16 hexadecimal digits; otherwise only digits,
// "." and "-" are allowed and a text containing "." is a real. Malformed
// decimal forms ("1-2") take the longest valid prefix; integers saturate.
struct ParsedNumber {
  bool ok = false;       // false: the text is not a number (message 108210)
  bool is_real = false;
  std::int64_t integer = 0;
  double real = 0.0;
};
ParsedNumber parse_number(std::string_view text);

}  // namespace kivra::vm
