/*
 * Holds apply_update to a table of rule, operator, operands and expected result, then checks the
 * narrowing helpers saturate_to and float_to_i64 at their edges. The plain rule wraps in 64 bits,
 * while bounded and floor_bounded limit a result only on the sides the rows show, so clamping both
 * sides evenly would break rows. Each row stands alone, with no state carried between calls.
 */
#include "graphics/commands/update_rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kivra::graphics {
namespace {

constexpr std::int64_t lo = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t hi = std::numeric_limits<std::int64_t>::max();

TEST(UpdateRules, EveryOperatorUnderEveryRule) {
  using enum UpdateRule;
  // The upper bound is itself a legal result: 200 + 100 = 300 is cut to 256, not 255. For key the
  // top is hi, so only its floor of 1 can change a result.
  const UpdateBounds byte{0, 256}, key{1, hi};
  struct Case {
    UpdateRule rule;
    std::uint8_t op;
    std::int64_t current, value;
    UpdateBounds bounds;
    std::int64_t expected;
  };
  // In two's complement hi * 2 is 2^64 - 2, which reads back as -2; lo / -1 would be 2^63, one
  // above hi, and comes back as lo.
  const Case cases[] = {
      {plain, op_set, 5, 7, {}, 7},
      {plain, op_add, 5, 3, {}, 8},
      {plain, op_subtract, 5, 9, {}, -4},
      {plain, op_multiply, 5, -3, {}, -15},
      {plain, op_divide, 7, 2, {}, 3},
      {plain, op_divide, -7, 2, {}, -3},   // toward zero
      {plain, op_divide, 7, 0, {}, 7},     // dividing by 0 leaves the value
      {plain, op_divide, lo, -1, {}, lo},  // wraps, never traps
      {plain, op_add, hi, 1, {}, lo},      // wraps
      {plain, op_multiply, hi, 2, {}, -2},
      {plain, 7, 5, 9, {}, 9},               // an operator the rules lack sets
      {bounded, op_set, 5, 300, byte, 300},  // = is the argument check's business
      {bounded, op_add, 200, 100, byte, 256},
      {bounded, op_add, -5, 1, byte, -4},  // a sum is only limited above
      {bounded, op_subtract, 20, 50, byte, 0},
      {bounded, op_subtract, 300, 1, byte, 299},  // a difference is only raised
      {bounded, op_multiply, 100, 3, byte, 256},
      {bounded, op_multiply, 100, -1, byte, 0},
      {bounded, op_divide, 100, -2, byte, 0},
      {bounded, op_divide, 300, 1, byte, 256},
      {bounded, op_divide, 100, 0, byte, 100},
      {bounded, op_divide, 300, 0, byte, 300},
      {floor_bounded, op_set, 5, -3, key, -3},
      {floor_bounded, op_add, 5, 1000, key, 1005},
      {floor_bounded, op_add, 5, -10, key, -5},  // a sum is not clamped
      {floor_bounded, op_subtract, 5, 10, key, 1},
      {floor_bounded, op_multiply, 5, -2, key, 1},
      {floor_bounded, op_divide, 5, -1, key, 1},
      {floor_bounded, op_divide, 5, 0, key, 5},
      {floor_bounded, op_divide, 9, 2, key, 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(apply_update(c.rule, c.op, c.current, c.value, c.bounds), c.expected)
        << "rule " << int(c.rule) << " op " << int(c.op) << " current " << c.current << " value "
        << c.value;
  }
}

TEST(UpdateRules, NarrowFieldsAndFloatsSaturate) {
  EXPECT_EQ(saturate_to<std::int16_t>(300), 300);
  EXPECT_EQ(saturate_to<std::int16_t>(100000), 32767);
  EXPECT_EQ(saturate_to<std::int16_t>(-100000), -32768);
  EXPECT_EQ(saturate_to<std::int32_t>(hi), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(float_to_i64(-2.9f), -2);
  // 1e30 lies far beyond 2^63, about 9.2e18, where a bare cast to a 64-bit integer is undefined
  // behaviour, so the limit has to be tested before converting.
  EXPECT_EQ(float_to_i64(1e30f), hi);
  EXPECT_EQ(float_to_i64(-1e30f), lo);
  EXPECT_EQ(float_to_i64(std::nanf("")), 0);
}

}  // namespace
}  // namespace kivra::graphics
