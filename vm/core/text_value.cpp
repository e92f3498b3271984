/*
 * Cuts CP932 text on character boundaries and converts numbers to and from text without the
 * locale. The append functions add to a string the caller owns, and the two functions returning a
 * string wrap them. Parsing first settles the form (hexadecimal, real or integer) from the
 * characters alone, then converts.
 */
#include "vm/core/text_value.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "base/cp932.h"

namespace kivra::vm {

// Walks from the start because a second byte in CP932 can look like a character of its own. One
// single-byte and two double-byte characters with limit 4 give 3: the next step would reach 5.
std::size_t text_cut_length(std::string_view s, std::size_t limit) {
  if (s.size() <= limit) return s.size();
  std::size_t i = 0;
  while (i < s.size()) {
    const std::size_t n = cp932::char_bytes(s, i);
    if (i + n > limit) break;
    i += n;
  }
  return i;
}

void truncate_text(std::string& s, std::size_t limit) {
  if (s.size() > limit) s.resize(text_cut_length(s, limit));
}

void append_integer(std::string& out, std::int64_t v) {
  // The longest value, the minimum, takes 20 characters, so the conversion cannot run out of room.
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

void append_real(std::string& out, double v) {
  // "%f": fixed with six decimals; the largest doubles need 309 digits.
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
  if (r.ec != std::errc()) return;
  std::string_view t(buf, static_cast<std::size_t>(r.ptr - buf));
  // The sign of a NaN comes from its sign bit, since v < 0 is false for it.
  if (std::isnan(v)) t = std::signbit(v) ? "-nan" : "nan";
  if (std::isinf(v)) t = v < 0 ? "-inf" : "inf";
  out += t;
}

std::string integer_text(std::int64_t v) {
  std::string s;
  append_integer(s, v);
  return s;
}

std::string real_text(double v) {
  std::string s;
  append_real(s, v);
  return s;
}

namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

ParsedNumber parse_number(std::string_view text) {
  ParsedNumber out;
  if (text.starts_with("0x")) {
    const std::string_view digits = text.substr(2);
    // 16 digits fill the 64 bits exactly and are taken as a bit pattern: sixteen "F" give -1.
    if (digits.empty() || digits.size() > 16) return out;
    std::uint64_t v = 0;
    for (char c : digits) {
      const int d = hex_digit(c);
      if (d < 0) return out;
      v = v << 4 | static_cast<std::uint64_t>(d);
    }
    out.ok = true;
    out.integer = static_cast<std::int64_t>(v);
    return out;
  }
  bool has_point = false;
  for (char c : text) {
    if (c == '.') {
      has_point = true;
    } else if (!(c >= '0' && c <= '9') && c != '-') {
      return out;
    }
  }
  // Empty text and a lone "-" get this far too: they count as numbers, and the failed conversion
  // below makes them 0.
  out.ok = true;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  if (has_point) {
    out.is_real = true;
    double d = 0.0;
    auto r = std::from_chars(first, last, d, std::chars_format::fixed);
    if (r.ec == std::errc::result_out_of_range) {
      d = (first != last && *first == '-') ? -HUGE_VAL : HUGE_VAL;
    } else if (r.ec != std::errc()) {
      d = 0.0;
    }
    out.real = d;
    return out;
  }
  std::int64_t v = 0;
  auto r = std::from_chars(first, last, v);
  // from_chars leaves v unchanged on overflow, so the limit is chosen by the leading sign:
  // "9223372036854775808" becomes the maximum.
  if (r.ec == std::errc::result_out_of_range) {
    v = (first != last && *first == '-') ? std::numeric_limits<std::int64_t>::min()
                                         : std::numeric_limits<std::int64_t>::max();
  } else if (r.ec != std::errc()) {
    v = 0;
  }
  out.integer = v;
  return out;
}

}  // namespace kivra::vm
