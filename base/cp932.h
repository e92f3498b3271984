#pragma once
// Code page 932 (Shift-JIS) text: the engine's text encoding. The lead-byte
// rule decides double-byte characters everywhere (counting, cutting, path
// separators), and one converter crosses to UTF-8 at every OS boundary.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kivra::cp932 {

// 0x81-0x9F and 0xE0-0xFC start a double-byte character.
constexpr bool is_lead_byte(std::uint8_t b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}
// Bytes of the character starting at s[i]: 2 for a lead byte followed by a
// trail byte, else 1 (a lead byte at the very end counts alone).
inline std::size_t char_bytes(std::string_view s, std::size_t i) {
  return (is_lead_byte(static_cast<std::uint8_t>(s[i])) && i + 1 < s.size()) ? 2 : 1;
}
// Number of characters (a double-byte character counts as one).
std::size_t char_count(std::string_view s);

// "\" becomes "/" outside double-byte characters (a trail byte may be 0x5C).
std::string forward_slashes(std::string_view cp932_text);

// Conversions refuse (nullopt) rather than truncate or split a character.
std::optional<std::string> to_utf8(std::string_view cp932_text);
std::optional<std::string> from_utf8(std::string_view utf8_text);
// Lossy forms for messages shown to people: bytes that cannot convert become '?'.
std::string to_utf8_lossy(std::string_view cp932_text);
std::string from_utf8_lossy(std::string_view utf8_text);

}  // namespace kivra::cp932
