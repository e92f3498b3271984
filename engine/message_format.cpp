#include "engine/message_format.h"

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>

#include "base/cp932.h"

namespace kivra::engine {
namespace {

// Widths and precisions from data files are capped so that "%999999999d"
// cannot ask for a huge buffer.
constexpr int kMaxWidth = 1024;

struct Spec {
  bool left = false, plus = false, space = false, zero = false, alt = false;
  int width = 0;
  int precision = -1;
  char conversion = 0;
};

bool is_conversion(char c) {
  return c == 'd' || c == 'i' || c == 'u' || c == 'x' || c == 'X' || c == 's' || c == 'c';
}

// Parses the placeholder after '%' starting at i; returns the index after it,
// or npos when the text there is not a placeholder we fill.
std::size_t parse_spec(std::string_view f, std::size_t i, Spec& s) {
  for (; i < f.size(); ++i) {
    char c = f[i];
    if (c == '-') s.left = true;
    else if (c == '+') s.plus = true;
    else if (c == ' ') s.space = true;
    else if (c == '0') s.zero = true;
    else if (c == '#') s.alt = true;
    else break;
  }
  for (; i < f.size() && f[i] >= '0' && f[i] <= '9'; ++i)
    s.width = std::min(kMaxWidth, s.width * 10 + (f[i] - '0'));
  if (i < f.size() && f[i] == '.') {
    s.precision = 0;
    for (++i; i < f.size() && f[i] >= '0' && f[i] <= '9'; ++i)
      s.precision = std::min(kMaxWidth, s.precision * 10 + (f[i] - '0'));
  }
  // Length modifiers carry no meaning with typed arguments.
  if (f.substr(i, 3) == "I64") i += 3;
  while (i < f.size() && (f[i] == 'l' || f[i] == 'h' || f[i] == 'L')) ++i;
  if (i >= f.size() || !is_conversion(f[i])) return std::string_view::npos;
  s.conversion = f[i];
  return i + 1;
}

void pad(std::string& out, const Spec& s, std::string_view body, bool numeric) {
  std::size_t w = static_cast<std::size_t>(s.width);
  if (body.size() >= w) {
    out += body;
    return;
  }
  std::size_t fill = w - body.size();
  if (s.left) {
    out += body;
    out.append(fill, ' ');
  } else if (s.zero && numeric && s.precision < 0) {
    // Zeros go after the sign or the 0x prefix.
    std::size_t head = 0;
    if (!body.empty() && (body[0] == '-' || body[0] == '+' || body[0] == ' ')) head = 1;
    if (body.size() >= head + 2 && body[head] == '0' && (body[head + 1] == 'x' || body[head + 1] == 'X'))
      head += 2;
    out += body.substr(0, head);
    out.append(fill, '0');
    out += body.substr(head);
  } else {
    out.append(fill, ' ');
    out += body;
  }
}

std::string format_integer(const Spec& s, std::int64_t v) {
  // Our own printf format, built only from parsed, bounded pieces.
  std::string fmt = "%";
  if (s.plus) fmt += '+';
  if (s.space) fmt += ' ';
  if (s.alt) fmt += '#';
  fmt += ".*";
  int precision = s.precision < 0 ? 1 : s.precision;
  char buf[kMaxWidth + 32];
  if (s.conversion == 'd' || s.conversion == 'i') {
    fmt += PRId64;
    std::snprintf(buf, sizeof buf, fmt.c_str(), precision, v);
  } else {
    // Message arguments were 32-bit: a negative value that fits in 32 bits
    // prints as its 32-bit pattern.
    std::uint64_t u = (v < 0 && v >= INT32_MIN) ? static_cast<std::uint32_t>(v) : static_cast<std::uint64_t>(v);
    fmt += s.conversion == 'u' ? PRIu64 : s.conversion == 'x' ? PRIx64 : PRIX64;
    std::snprintf(buf, sizeof buf, fmt.c_str(), precision, u);
  }
  return buf;
}

void fill(std::string& out, const Spec& s, const ReportArg& arg) {
  const std::int64_t* num = std::get_if<std::int64_t>(&arg);
  const std::string* text = std::get_if<std::string>(&arg);
  switch (s.conversion) {
    case 's':
      if (text) {
        std::string body = s.precision >= 0 ? cut_text(*text, static_cast<std::size_t>(s.precision)) : *text;
        pad(out, s, body, false);
      } else {
        pad(out, s, std::to_string(*num), false);
      }
      return;
    case 'c':
      if (num) {
        char c = static_cast<char>(*num & 0xFF);
        pad(out, s, c ? std::string_view(&c, 1) : std::string_view(), false);
      } else {
        pad(out, s, text->empty() ? std::string_view() : std::string_view(*text).substr(0, cp932::char_bytes(*text, 0)), false);
      }
      return;
    default:
      if (num)
        pad(out, s, format_integer(s, *num), true);
      else
        pad(out, s, *text, false);
      return;
  }
}

}  // namespace

std::string cut_text(std::string_view text, std::size_t max_bytes) {
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t n = cp932::char_bytes(text, i);
    if (i + n > max_bytes) break;
    i += n;
  }
  return std::string(text.substr(0, i));
}

std::string format_message(std::string_view f, std::span<const ReportArg> args) {
  std::string out;
  out.reserve(f.size() + 32);
  std::size_t next_arg = 0;
  std::size_t i = 0;
  while (i < f.size()) {
    // A '%' is never a trail byte of code page 932, but walking by characters
    // keeps a double-byte character whole all the same.
    std::size_t n = cp932::char_bytes(f, i);
    if (n == 2 || f[i] != '%') {
      out.append(f.substr(i, n));
      i += n;
      continue;
    }
    if (i + 1 < f.size() && f[i + 1] == '%') {
      out += '%';
      i += 2;
      continue;
    }
    Spec s;
    std::size_t end = parse_spec(f, i + 1, s);
    if (end == std::string_view::npos || next_arg >= args.size()) {
      // Not ours, or no argument left: the placeholder stays as text.
      std::size_t stop = end == std::string_view::npos ? i + 1 : end;
      out.append(f.substr(i, stop - i));
      i = stop;
      continue;
    }
    fill(out, s, args[next_arg++]);
    i = end;
  }
  return out;
}

}  // namespace kivra::engine
