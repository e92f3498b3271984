#pragma once
// The scanner of comma-separated game text files, shared by the field
// reader and the field counter, and the line splitter of the line reader.
// Bytes are code page 932; a double-byte character is always taken whole,
// so its trail byte is never read as a comma, quote or line end.
//
// Fields: a double quote toggles one quoted section and an apostrophe a
// second, independent one; commas inside either are ordinary characters.
// Quotes stay in the field's text. Lines end at CR LF, a lone CR or a lone
// LF, inside quoted sections too: a line end closes the double-quoted
// section, while the apostrophe section runs on across lines (so a word
// such as "don't" makes every later comma ordinary). Until a field's first
// text character, each space or tab moves the field's start past itself.
//
// Fields and lines come out as views of the input cut to the readers'
// limits on a character boundary; scanning always goes on to the real
// delimiter, so no length of field or line can overrun anything.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/cp932.h"

namespace kivra::vm::system {

inline constexpr std::size_t max_field_bytes = 4095;
inline constexpr std::size_t max_line_bytes = 4094;  // plus its carriage return

// The longest prefix of at most `limit` bytes that ends on a character boundary.
inline std::string_view cut_to_characters(std::string_view s, std::size_t limit) {
  if (s.size() <= limit) return s;
  std::size_t n = 0;
  while (n < s.size()) {
    const std::size_t step = cp932::char_bytes(s, n);
    if (n + step > limit) break;
    n += step;
  }
  return s.substr(0, n);
}

// Length of the line end at s[i] (2 for CR LF, 1 for CR or LF), 0 when none.
inline std::size_t line_end_at(std::string_view s, std::size_t i) {
  if (s[i] == '\n') return 1;
  if (s[i] != '\r') return 0;
  return (i + 1 < s.size() && s[i + 1] == '\n') ? 2 : 1;
}

namespace scanner_detail {

// Byte classes: most bytes are ordinary text and are skipped in runs.
enum ByteClass : std::uint8_t { ordinary = 0, lead = 1, line_end = 2, field_special = 3 };

constexpr std::array<std::uint8_t, 256> make_classes(bool fields) {
  std::array<std::uint8_t, 256> c{};
  for (int b = 0; b < 256; ++b) {
    if (cp932::is_lead_byte(static_cast<std::uint8_t>(b))) c[static_cast<std::size_t>(b)] = lead;
  }
  c['\r'] = c['\n'] = line_end;
  if (fields) {
    for (unsigned char b : {'"', '\'', ',', ' ', '\t'}) c[b] = field_special;
  }
  return c;
}
inline constexpr std::array<std::uint8_t, 256> field_classes = make_classes(true);
inline constexpr std::array<std::uint8_t, 256> line_classes = make_classes(false);

inline std::uint8_t class_of(const std::array<std::uint8_t, 256>& classes, char c) {
  return classes[static_cast<unsigned char>(c)];
}

}  // namespace scanner_detail

// Calls v.field(text) at each comma outside quoted sections (the field
// before it) and v.line_end(last_field, had_comma, had_text) at each line
// end. With `closing_line_end` the input is read as if a line end followed
// it (the readers append one to every file), without copying the file; a
// lead byte at the very end then stands alone. Otherwise a last line
// without a line end gets no line_end call.
template <class Visitor>
void scan_fields(std::string_view s, Visitor& v, bool closing_line_end = false) {
  using namespace scanner_detail;
  bool double_quoted = false, single_quoted = false;
  bool had_comma = false, had_text = false, field_has_text = false;
  std::size_t start = 0;
  const std::size_t size = s.size();
  for (std::size_t i = 0; i < size;) {
    switch (class_of(field_classes, s[i])) {
      case ordinary:
        do ++i;
        while (i < size && class_of(field_classes, s[i]) == ordinary);
        had_text = field_has_text = true;
        continue;
      case lead:
        i += (i + 1 < size) ? 2 : 1;  // a double-byte character is text, taken whole
        had_text = field_has_text = true;
        continue;
      case line_end: {
        v.line_end(cut_to_characters(s.substr(start, i - start), max_field_bytes), had_comma, had_text);
        i += line_end_at(s, i);
        start = i;
        double_quoted = false;
        had_comma = had_text = field_has_text = false;
        continue;
      }
      default: break;
    }
    const char c = s[i];
    if (c == '"') {
      double_quoted = !double_quoted;
    } else if (c == '\'') {
      single_quoted = !single_quoted;
    } else if (c == ',') {
      if (double_quoted || single_quoted) {
        had_text = field_has_text = true;
      } else {
        v.field(cut_to_characters(s.substr(start, i - start), max_field_bytes));
        start = i + 1;
        had_comma = true;
        field_has_text = false;
      }
    } else if (!field_has_text) {  // a space or a tab before the field's text
      start = i + 1;
    }
    ++i;
  }
  if (closing_line_end)
    v.line_end(cut_to_characters(s.substr(start), max_field_bytes), had_comma, had_text);
}

// Calls v.line(text, ended) for each line: ended is true when a line end
// followed it (the last piece of the input has ended == false, possibly
// empty). Returning false from v.line stops at once. `closing_line_end`
// as for scan_fields.
template <class Visitor>
void scan_lines(std::string_view s, Visitor& v, bool closing_line_end = false) {
  using namespace scanner_detail;
  std::size_t start = 0;
  const std::size_t size = s.size();
  for (std::size_t i = 0; i < size;) {
    const std::uint8_t c = class_of(line_classes, s[i]);
    if (c == ordinary) {
      ++i;
    } else if (c == lead) {
      i += (i + 1 < size) ? 2 : 1;
    } else {
      if (!v.line(cut_to_characters(s.substr(start, i - start), max_line_bytes), true)) return;
      i += line_end_at(s, i);
      start = i;
    }
  }
  if (closing_line_end) {
    if (!v.line(cut_to_characters(s.substr(start), max_line_bytes), true)) return;
    start = size;
  }
  v.line(cut_to_characters(s.substr(start), max_line_bytes), false);
}

}  // namespace kivra::vm::system
