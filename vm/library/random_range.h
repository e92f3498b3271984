#pragma once
// A random integer between two bounds, both included, on the whole 64-bit
// range: low + (a 32-bit draw) modulo (high - low + 1), with the width
// computed unsigned so no pair of bounds overflows; the bounds are swapped
// when high < low. The width 2^64 (the full range) takes the draw as it is.
#include <cstdint>

#include "vm/core/int_ops.h"

namespace kivra::vm::library {

constexpr std::int64_t random_between(std::int64_t low, std::int64_t high, std::uint32_t draw) {
  if (high < low) {
    const std::int64_t t = low;
    low = high;
    high = t;
  }
  const std::uint64_t width = static_cast<std::uint64_t>(high) - static_cast<std::uint64_t>(low) + 1u;
  const std::uint64_t offset = width == 0 ? draw : draw % width;
  return wrap_add(low, static_cast<std::int64_t>(offset));
}

}  // namespace kivra::vm::library
