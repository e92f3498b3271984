#pragma once
// Character-counted cutting of code page 932 texts: a range of characters
// numbered from 1 (a start of 0 or less means the first), a length in
// characters (0 or less selects nothing). A double-byte character counts
// once and is never split.
#include <cstdint>
#include <string>
#include <string_view>

namespace kivra::vm::library {

enum class RangeFault : std::uint8_t { none, start_beyond, length_beyond };

struct CharacterRange {
  std::size_t begin = 0, end = 0;  // byte offsets
  RangeFault fault = RangeFault::none;
};

// The start lies beyond the text when more characters are skipped than it
// has; the length reaches beyond when the text ends first.
CharacterRange character_range(std::string_view s, std::int64_t start, std::int64_t length);

}  // namespace kivra::vm::library
