#pragma once
// Division by 1..256, truncating toward zero, of the numerators the glyph
// blend and gradients produce (magnitude at most 65280), by a multiply
// instead of a divide: an integer form and a float form (for SIMD lanes).
// Both give exactly x / n; the tests check every numerator and divisor.
#include <array>
#include <cstddef>
#include <cstdint>

namespace kivra::text {

inline constexpr int max_numerator = 65280;  // 255 x 256

// m = ceil(2^32 / n): the error of x * m / 2^32 stays below 1 / n, so the
// product never crosses the next integer.
constexpr std::array<std::uint64_t, 257> make_reciprocals() {
  std::array<std::uint64_t, 257> t{};
  for (std::uint64_t n = 1; n <= 256; ++n) t[n] = ((std::uint64_t{1} << 32) + n - 1) / n;
  return t;
}
inline constexpr std::array<std::uint64_t, 257> reciprocal = make_reciprocals();

// Without a branch on the sign: colour differences change sign at random.
inline int divide_by(int x, std::uint64_t m) {
  const int sign = x >> 31;  // 0 or -1
  const auto magnitude = static_cast<std::uint64_t>(static_cast<std::uint32_t>((x ^ sign) - sign));
  const int q = static_cast<int>((magnitude * m) >> 32);
  return (q ^ sign) - sign;
}
inline int divide(int x, int n) { return divide_by(x, reciprocal[static_cast<std::size_t>(n)]); }

// 1 / n raised by about 3 units in the last place of a float: x * r (one
// rounding) then lies at or above x / n and below the next integer for
// every integer |x| up to 2^20, so truncating it gives the quotient.
constexpr std::array<float, 257> make_float_reciprocals() {
  std::array<float, 257> t{};
  for (int n = 1; n <= 256; ++n)
    t[static_cast<std::size_t>(n)] = static_cast<float>(1.0 / n * (1.0 + 3.0 / 16777216.0));
  return t;
}
inline constexpr std::array<float, 257> float_reciprocal = make_float_reciprocals();

inline int float_divide(int x, int n) {
  return static_cast<int>(static_cast<float>(x) * float_reciprocal[static_cast<std::size_t>(n)]);
}

}  // namespace kivra::text
