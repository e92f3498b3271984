/*
 * Converts a character position and count into byte offsets, checking both against the character
 * total first. A start just past the last character is accepted and can only give an empty range.
 */
#include "vm/library/text_edit.h"

#include "base/cp932_tables.h"

namespace kivra::vm::library {

CharacterRange character_range(std::string_view s, std::int64_t start, std::int64_t length) {
  CharacterRange r;
  const std::size_t skip = start > 1 ? static_cast<std::size_t>(start - 1) : 0;
  const std::size_t total = cp932::count_characters(s);
  if (skip > total) {
    r.fault = RangeFault::start_beyond;
    return r;
  }
  r.begin = cp932::character_offset(s, skip);
  const std::size_t take = length > 0 ? static_cast<std::size_t>(length) : 0;
  // Subtracting cannot underflow after the check above, and avoids overflowing skip + take.
  if (take > total - skip) {
    r.fault = RangeFault::length_beyond;
    return r;
  }
  r.end = r.begin + cp932::character_offset(s.substr(r.begin), take);
  return r;
}

}  // namespace kivra::vm::library
