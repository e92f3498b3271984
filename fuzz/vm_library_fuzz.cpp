// Text arithmetic, the code page 932 width and case conversions and the
// character ranges over arbitrary bytes: nothing may crash or read outside
// the text, and the conversions keep their invariants (one character out
// for each character in; half width undoes full width; upper case undoes
// lower case; ranges fall on character boundaries).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/cp932_tables.h"
#include "vm/library/text_arithmetic.h"
#include "vm/library/text_edit.h"

namespace {

using namespace kivra;

void check(bool ok) {
  if (!ok) std::abort();
}

bool on_boundary(std::string_view s, std::size_t at) {
  std::size_t i = 0;
  while (i < at) i += (cp932::lead_byte_table[static_cast<std::uint8_t>(s[i])] && i + 1 < s.size()) ? 2 : 1;
  return i == at;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const int depth = data[0];
  const auto start = static_cast<std::int8_t>(data[1]);
  const auto length = static_cast<std::int8_t>(data[2]);
  const std::string_view s(reinterpret_cast<const char*>(data + 3), size - 3);

  (void)vm::library::text_arithmetic(s, depth);
  (void)vm::library::text_arithmetic(s);

  const std::size_t n = cp932::count_characters(s);
  const std::string full = cp932::to_full_width(s);
  const std::string half = cp932::to_half_width(s);
  check(full.size() <= 2 * s.size() && half.size() <= s.size());
  check(cp932::count_characters(full) == n && cp932::count_characters(half) == n);
  check(cp932::to_half_width(full) == half);
  using cp932::LetterSet;
  for (LetterSet set : {LetterSet::ascii, LetterSet::all}) {
    const std::string up = cp932::to_upper(s, set), low = cp932::to_lower(s, set);
    check(up.size() == s.size() && low.size() == s.size());
    check(cp932::to_upper(low, set) == up && cp932::to_lower(up, set) == low);
  }

  const auto r = vm::library::character_range(s, start, length);
  if (r.fault == vm::library::RangeFault::none) {
    check(r.begin <= r.end && r.end <= s.size());
    check(on_boundary(s, r.begin) && on_boundary(s, r.end));
  }
  return 0;
}
