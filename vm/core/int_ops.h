#pragma once
// Integer and real arithmetic of the script machine. Integers are 64-bit
// and wrap on overflow; nothing here traps: division and remainder by 0 are
// the callers' business (they leave values unchanged or give 0), and
// INT64_MIN / -1 gives INT64_MIN with remainder 0. A real converted to an
// integer truncates toward zero; NaN and values outside the 64-bit range
// give INT64_MIN, as the x86 conversion instruction does.
#include <cmath>
#include <cstdint>
#include <limits>

namespace kivra::vm {

inline constexpr std::int64_t int64_min = std::numeric_limits<std::int64_t>::min();

constexpr std::int64_t wrap_add(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}
constexpr std::int64_t wrap_sub(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b));
}
constexpr std::int64_t wrap_mul(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) * static_cast<std::uint64_t>(b));
}
constexpr std::int64_t wrap_neg(std::int64_t a) {
  return static_cast<std::int64_t>(0u - static_cast<std::uint64_t>(a));
}
// b must not be 0.
constexpr std::int64_t wrap_div(std::int64_t a, std::int64_t b) {
  return (b == -1) ? wrap_neg(a) : a / b;
}
// b must not be 0.
constexpr std::int64_t wrap_rem(std::int64_t a, std::int64_t b) { return (b == -1) ? 0 : a % b; }
constexpr std::int64_t wrap_abs(std::int64_t a) { return a < 0 ? wrap_neg(a) : a; }

// An order key changed by an argument's assignment operator: = += -= *= /=
// on the base key; a result below 1 becomes 1 (except for =), dividing by 0
// keeps the base, other operators keep it too.
constexpr std::int64_t apply_key_operator(std::int64_t base, std::uint8_t op, std::int64_t v) {
  switch (op) {
    case 0: return v;
    case 1: return wrap_add(base, v);
    case 2: {
      const std::int64_t r = wrap_sub(base, v);
      return r < 1 ? 1 : r;
    }
    case 3: {
      const std::int64_t r = wrap_mul(base, v);
      return r <= 0 ? 1 : r;
    }
    case 4: {
      if (v == 0) return base;
      const std::int64_t r = wrap_div(base, v);
      return r <= 0 ? 1 : r;
    }
    default: return base;
  }
}

// A binary operator of integer arithmetic: x op y. Division and remainder
// by 0 give 0; comparisons and the logical operators give 0 or 1.
constexpr std::int64_t integer_binary(char op, std::int64_t x, std::int64_t y) {
  switch (op) {
    case '+': return wrap_add(x, y);
    case '-': return wrap_sub(x, y);
    case '*': return wrap_mul(x, y);
    case '/': return (y == 0) ? 0 : wrap_div(x, y);
    case '%': return (y == 0) ? 0 : wrap_rem(x, y);
    case 'A': return x & y;
    case 'O': return x | y;
    case '^': return x ^ y;
    case '=': return x == y;
    case '!': return x != y;
    case '<': return x < y;
    case '>': return x > y;
    case 'S': return x <= y;
    case 'Z': return x >= y;
    case '&': return x != 0 && y != 0;
    default: return x != 0 || y != 0;  // '|'
  }
}

inline std::int64_t real_to_int(double d) {
  // -2^63 and 2^63 are exact doubles; the range is [-2^63, 2^63).
  if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return int64_min;
  return static_cast<std::int64_t>(d);
}

}  // namespace kivra::vm
