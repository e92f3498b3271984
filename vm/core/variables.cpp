/*
 * Manages the shape and element storage of variables, and applies the assignment operators to
 * reals. A shape is checked and counted first; the count then goes to redeclare, which builds the
 * elements, or to reshape, after which a fill gives the storage its size.
 */
#include "vm/core/variables.h"

#include "vm/core/int_ops.h"

namespace kivra::vm {

// No dimensions at all give a count of 1, a single element.
std::uint32_t element_count_of(std::span<const std::int64_t> dims, int& message) {
  std::int64_t count = 1;
  for (std::int64_t d : dims) {
    if (d <= 0) {
      message = 101110;
      return 0;
    }
    // Testing d first keeps the product small enough for 64 bits, as count is within the limit
    // too. 2000 x 2000 just passes; a further dimension of 2 is refused.
    if (d > max_elements || count * d > max_elements) {
      message = 101100;
      return 0;
    }
    count *= d;
  }
  message = 0;
  return static_cast<std::uint32_t>(count);
}

void assign_real(double& t, std::uint8_t op, double v) {
  switch (op) {
    case 0: t = v; break;
    case 1: t += v; break;
    case 2: t -= v; break;
    case 3: t *= v; break;
    case 4: if (v != 0.0) t /= v; break;
    case 5: case 6: case 7: case 8: {
      const std::int64_t a = real_to_int(t), b = real_to_int(v);
      if (op == 5) {
        // The divisor is tested after truncation: 7.9 by 4.2 gives 3, while 7.9 by 0.5 has divisor
        // 0 and stays 7.9.
        if (b != 0) t = static_cast<double>(wrap_rem(a, b));
      } else if (op == 6) {
        t = static_cast<double>(a & b);
      } else if (op == 7) {
        t = static_cast<double>(a | b);
      } else {
        t = static_cast<double>(a ^ b);
      }
      break;
    }
    default: break;
  }
}

void reshape(Variable& v, std::uint8_t type, std::span<const std::int64_t> dims, std::uint32_t count) {
  v.type = type;
  v.dimension_count = static_cast<std::uint8_t>(dims.size());
  v.dimensions.fill(0);
  for (std::size_t k = 0; k < dims.size() && k < max_dimensions; ++k)
    v.dimensions[k] = static_cast<std::uint32_t>(dims[k]);
  v.element_count = count;
  // Swapping with an empty vector frees the memory, which clear() need not do. The vector of the
  // new type keeps its old size here.
  if (type != type_integer) std::vector<std::int64_t>().swap(v.integers);
  if (type != type_real) std::vector<double>().swap(v.reals);
  if (type != type_text) std::vector<std::string>().swap(v.texts);
}

void fill_integer(Variable& v, std::int64_t value) { v.integers.assign(v.element_count, value); }
void fill_real(Variable& v, double value) { v.reals.assign(v.element_count, value); }
void fill_text(Variable& v, std::string_view value) {
  // The copy is made before assign touches the elements, so value may view one of them.
  v.texts.assign(v.element_count, std::string(value));
}

void redeclare(Variable& v, std::uint8_t type, std::span<const std::int64_t> dims, std::uint32_t count,
               std::int64_t int_value, double real_value, std::string_view text_value) {
  std::vector<std::int64_t> integers;
  std::vector<double> reals;
  std::vector<std::string> texts;
  if (type == type_integer) integers.assign(count, int_value);
  else if (type == type_real) reals.assign(count, real_value);
  else texts.assign(count, std::string(text_value));
  // Nothing below allocates: the shape and the new storage go in together,
  // and the old storage leaves with the locals.
  reshape(v, type, dims, count);
  // After reshape only the vector of the new type can hold anything on either side, so swapping
  // all three needs no test of the type.
  v.integers.swap(integers);
  v.reals.swap(reals);
  v.texts.swap(texts);
}

}  // namespace kivra::vm
