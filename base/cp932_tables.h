#pragma once
// Code page 932 character work that scripts do on their texts, from tables
// built into the engine (no converter at run time): the lead-byte table,
// counting and cutting by characters, half-width <-> full-width forms and
// letter case.
//
// Conversions go character by character:
// - full-width forms: printable ASCII 0x20-0x7E and the half-width katakana
//   0xA1-0xDF. 0x5C becomes "＼" (0x815F) and 0x7E "～" (0x8160); the
//   voiced marks 0xDE/0xDF become the spacing marks "゛"/"゜" on their own,
//   so "ｶﾞ" gives "カ゛", never a combined "ガ".
// - half-width forms: the reverse; a full-width character without a
//   one-byte form (voiced kana such as "ガ", "￥") stays as it is.
// - letter case: ASCII letters, and in the double-byte forms the full-width
//   Latin, Greek and Cyrillic pairs.
// A lead byte at the very end of a text is one character of one byte and is
// copied unchanged.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kivra::cp932 {

// 1 for the bytes that start a double-byte character (0x81-0x9F,
// 0xE0-0xFC), else 0.
extern const std::array<std::uint8_t, 256> lead_byte_table;

// Characters of a text (a double-byte character counts once).
std::size_t count_characters(std::string_view s);
// Byte offset where character number `n` (from 0) starts; the text's size
// when it has n characters or fewer.
std::size_t character_offset(std::string_view s, std::size_t n);
// Bytes (1 or 2) of the first character; 0 for an empty text.
std::size_t first_character_width(std::string_view s);
// The first character as a number: one byte, or lead x 256 + trail; 0 for
// an empty text.
std::uint32_t first_character_code(std::string_view s);

std::string to_full_width(std::string_view s);
std::string to_half_width(std::string_view s);
enum class LetterSet : std::uint8_t { ascii, all };
std::string to_upper(std::string_view s, LetterSet letters);
std::string to_lower(std::string_view s, LetterSet letters);

// The one-character forms behind the conversions (0 when there is none):
// the double-byte full-width form of a byte, the byte of a double-byte
// character, and the other-case partner of a double-byte letter.
std::uint16_t full_width_of(std::uint8_t byte);
std::uint8_t half_width_of(std::uint16_t code);
std::uint16_t upper_of(std::uint16_t code);
std::uint16_t lower_of(std::uint16_t code);

}  // namespace kivra::cp932
