#pragma once
// How a command argument's assignment operator (= += -= *= /=) changes a
// property: plain, bounded (min, max) or floor-bounded (min). Arithmetic is
// 64-bit and wraps instead of overflowing; division truncates toward zero,
// leaves the value unchanged when dividing by 0 and never traps (the most
// negative value divided by -1 wraps to itself). A value given with = is
// never clamped here: its range is the argument check's business.
#include <cstdint>
#include <limits>

namespace kivra::graphics {

enum class UpdateRule : std::uint8_t { plain, bounded, floor_bounded };

enum AssignOp : std::uint8_t {
  op_set = 0,
  op_add = 1,
  op_subtract = 2,
  op_multiply = 3,
  op_divide = 4
};

struct UpdateBounds {
  std::int64_t min = std::numeric_limits<std::int64_t>::min();
  std::int64_t max = std::numeric_limits<std::int64_t>::max();
};

// Operators other than the five act as =.
std::int64_t apply_update(UpdateRule rule, std::uint8_t op, std::int64_t current,
                          std::int64_t value, UpdateBounds bounds = {});

// Wrapping 64-bit arithmetic (two's complement, no undefined behaviour).
std::int64_t wrapping_add(std::int64_t a, std::int64_t b);
std::int64_t wrapping_sub(std::int64_t a, std::int64_t b);
std::int64_t wrapping_mul(std::int64_t a, std::int64_t b);

// A 64-bit value stored into a narrower field: limited to its range.
template <class T>
T saturate_to(std::int64_t v) {
  constexpr auto lo = static_cast<std::int64_t>(std::numeric_limits<T>::min());
  constexpr auto hi = static_cast<std::int64_t>(std::numeric_limits<T>::max());
  return static_cast<T>(v < lo ? lo : v > hi ? hi : v);
}
// A float truncated toward zero into 64 bits, saturating (NaN gives 0).
std::int64_t float_to_i64(float f);

}  // namespace kivra::graphics
