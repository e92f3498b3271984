/*
 * Works out the new value of a number when a script assigns to it or changes it with an operator.
 * apply_update picks the operation and applies the limits of its rule, using the wrapping helpers
 * and divide for the arithmetic. float_to_i64 lets float fields take part. Extreme script values
 * thus give a defined result instead of undefined signed overflow.
 */
#include "graphics/commands/update_rules.h"

#include <algorithm>
#include <cmath>

namespace kivra::graphics {

// Unsigned arithmetic wraps by definition where signed overflow is undefined: the largest value
// plus 1 becomes the smallest.
std::int64_t wrapping_add(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}
std::int64_t wrapping_sub(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b));
}
std::int64_t wrapping_mul(std::int64_t a, std::int64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) * static_cast<std::uint64_t>(b));
}

namespace {
// The divisor must not be zero, which apply_update checks first.
std::int64_t divide(std::int64_t a, std::int64_t b) {
  if (b == -1) return wrapping_sub(0, a);  // INT64_MIN / -1 would trap
  return a / b;
}
}  // namespace

// Limits depend on the operation: adding is held to the maximum, subtracting to the minimum,
// multiplying and dividing to both. With bounds 0 to 256, 250 + 20 gives 256 and 10 - 30 gives 0.
std::int64_t apply_update(UpdateRule rule, std::uint8_t op, std::int64_t current,
                          std::int64_t value, UpdateBounds bounds) {
  const bool bounded = rule == UpdateRule::bounded;
  const bool floored = rule != UpdateRule::plain;
  // The lower limit serves both non-plain rules, the upper one only the bounded rule.
  auto raise = [&](std::int64_t v) { return floored ? std::max(v, bounds.min) : v; };
  auto limit = [&](std::int64_t v) { return bounded ? std::min(v, bounds.max) : v; };
  switch (op) {
    case op_add:
      return limit(wrapping_add(current, value));
    case op_subtract:
      return raise(wrapping_sub(current, value));
    case op_multiply:
      return limit(raise(wrapping_mul(current, value)));
    case op_divide:
      // Dividing by zero leaves the value as it was.
      if (value == 0) return current;
      return limit(raise(divide(current, value)));
    default:
      // Any other operator code assigns, and the bounds are not applied.
      return value;
  }
}

std::int64_t float_to_i64(float f) {
  if (std::isnan(f)) return 0;
  // The constant is 2 to the 63rd, one more than the largest result, so equality must saturate
  // too. Casting an out-of-range float is undefined.
  if (f >= 9.2233720368547758e18f) return std::numeric_limits<std::int64_t>::max();
  if (f <= -9.2233720368547758e18f) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(f);
}

}  // namespace kivra::graphics
