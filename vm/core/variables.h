#pragma once
// The variable table: numbered variables of one type each (1 integer,
// 2 real, 3 text) with up to 8 dimensions and 1 to 4,000,000 elements in
// row-major order. Numbers 0-999 are system variables (their records give
// type and shape; their values come from the system-variable hook), 1000
// and up are script variables. A reference names one element: number x 2^32
// + element index.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vm/core/int_ops.h"

namespace kivra::vm {

enum VarType : std::uint8_t { type_none = 0, type_integer = 1, type_real = 2, type_text = 3 };

inline constexpr std::uint32_t first_script_variable = 1000;
inline constexpr std::size_t max_dimensions = 8;
inline constexpr std::int64_t max_elements = 4000000;

constexpr std::int64_t make_reference(std::uint32_t variable, std::uint32_t element) {
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(variable) << 32) | element);
}
constexpr std::uint32_t reference_variable(std::int64_t ref) {
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ref) >> 32);
}
constexpr std::uint32_t reference_element(std::int64_t ref) {
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ref));
}

struct Variable {
  std::uint8_t var_class = 0;
  std::uint8_t type = type_none;  // type_none: never declared
  std::uint8_t dimension_count = 0;
  std::array<std::uint32_t, max_dimensions> dimensions{};
  std::uint32_t element_count = 0;
  std::vector<std::int64_t> integers;
  std::vector<double> reals;
  std::vector<std::string> texts;

  bool declared() const { return type != type_none; }
  bool has_element(std::int64_t element) const {
    return element >= 0 && element < static_cast<std::int64_t>(element_count);
  }
};

// Element count of a shape: the product with an early stop, so no product
// of eight dimensions can wrap. Returns the count, or 0 with `message` set
// to 101100 (too many) or 101110 (a dimension of zero or less).
std::uint32_t element_count_of(std::span<const std::int64_t> dims, int& message);

// Assignment operators 0-8: set, add, subtract, multiply, divide, remainder,
// and, or, exclusive or. Division and remainder by 0 and operators above 8
// change nothing. Real 5-8 work on both values truncated to integers.
// (The integer one is inline: the faster assignment handlers use it.)
inline void assign_integer(std::int64_t& t, std::uint8_t op, std::int64_t v) {
  switch (op) {
    case 0: t = v; break;
    case 1: t = wrap_add(t, v); break;
    case 2: t = wrap_sub(t, v); break;
    case 3: t = wrap_mul(t, v); break;
    case 4: if (v != 0) t = wrap_div(t, v); break;
    case 5: if (v != 0) t = wrap_rem(t, v); break;
    case 6: t &= v; break;
    case 7: t |= v; break;
    case 8: t ^= v; break;
    default: break;
  }
}
void assign_real(double& target, std::uint8_t op, double value);

// Gives the variable a new shape and type with every element set to the
// value. The count must already be checked (element_count_of). Storage of
// the other types is released.
void reshape(Variable& v, std::uint8_t type, std::span<const std::int64_t> dims, std::uint32_t count);
void fill_integer(Variable& v, std::int64_t value);
void fill_real(Variable& v, double value);
void fill_text(Variable& v, std::string_view value);

// Gives the variable a new type and shape with every element set to the
// value of that type. The new elements are built before anything of the
// variable changes, so when their storage cannot be had (std::bad_alloc)
// the variable keeps its old shape and values. The count must already be
// checked (element_count_of).
void redeclare(Variable& v, std::uint8_t type, std::span<const std::int64_t> dims, std::uint32_t count,
               std::int64_t int_value, double real_value, std::string_view text_value);

}  // namespace kivra::vm
