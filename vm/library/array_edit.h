#pragma once
// One-dimensional array editing on a variable's storage: resizing keeps the
// first min(old, new) elements and gives new ones 0 or the empty text;
// inserting moves the elements from an index up by one (the last is lost)
// and deleting moves the following ones down (the last becomes 0 or ""),
// both in one memmove-like pass. The callers check the shape and limits.
#include <cstdint>

#include "vm/core/variables.h"

namespace kivra::vm::library {

// new_size must be 1..max_elements. Throws std::bad_alloc with the variable
// unchanged when storage fails.
void resize_array(Variable& v, std::uint32_t new_size);
// An index outside the array changes nothing.
void insert_element(Variable& v, std::int64_t index);
void delete_element(Variable& v, std::int64_t index);

}  // namespace kivra::vm::library
