/*
 * Edits element storage in place by applying one generic lambda to whichever vector matches the
 * variable's type. Resizing also updates the recorded shape, while inserting and deleting only
 * shift values within the existing size.
 */
#include "vm/library/array_edit.h"

#include <algorithm>

namespace kivra::vm::library {

namespace {

template <class T>
void resize_storage(std::vector<T>& items, std::uint32_t n) {
  if (n <= items.size()) {
    items.resize(n);
    items.shrink_to_fit();
    return;
  }
  // Reserve first: a failure leaves the old elements where they are.
  items.reserve(n);
  items.resize(n);
}

template <class T>
void insert_at(std::vector<T>& items, std::size_t index) {
  // Runs from the back because the ranges overlap. Inserting at 1 in [1, 2, 3, 4] gives [1, 0, 2,
  // 3].
  std::move_backward(items.begin() + static_cast<std::ptrdiff_t>(index), items.end() - 1, items.end());
  items[index] = T();
}

template <class T>
void delete_at(std::vector<T>& items, std::size_t index) {
  std::move(items.begin() + static_cast<std::ptrdiff_t>(index) + 1, items.end(),
            items.begin() + static_cast<std::ptrdiff_t>(index));
  items.back() = T();
}

template <class F>
void on_storage(Variable& v, F f) {
  if (v.type == type_integer) f(v.integers);
  else if (v.type == type_real) f(v.reals);
  else if (v.type == type_text) f(v.texts);
}

}  // namespace

void resize_array(Variable& v, std::uint32_t new_size) {
  // Must come before the counts: if allocation throws, they still describe the old elements.
  on_storage(v, [&](auto& items) { resize_storage(items, new_size); });
  v.dimensions[0] = new_size;
  v.element_count = new_size;
}

void insert_element(Variable& v, std::int64_t index) {
  if (!v.has_element(index)) return;
  on_storage(v, [&](auto& items) {
    // An index valid for element_count could lie outside a vector of another length, so such
    // storage is left alone.
    if (items.size() == v.element_count) insert_at(items, static_cast<std::size_t>(index));
  });
}

void delete_element(Variable& v, std::int64_t index) {
  if (!v.has_element(index)) return;
  on_storage(v, [&](auto& items) {
    if (items.size() == v.element_count) delete_at(items, static_cast<std::size_t>(index));
  });
}

}  // namespace kivra::vm::library
