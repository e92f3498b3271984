// Variable information (103): type, shape, text measures, search and the
// smallest text of an array, stored into an integer or real result.
#include <algorithm>

#include "base/cp932_tables.h"
#include "vm/library/argument_access.h"
#include "vm/library/library_commands.h"

namespace kivra::vm::library {

namespace {

namespace ids = args::var_info;
enum : std::uint8_t {
  a_var = ids::var, a_result = ids::result, o_type = ids::type, o_width = ids::char_width, o_dims = ids::dims,
  o_dim1 = ids::dim1, o_dim8 = ids::dim8, o_length = ids::length, o_find = ids::find, o_smallest = ids::smallest,
  o_code = ids::char_code, a_int_value = ids::int_value, a_real_value = ids::real_value, a_text_value = ids::text_value,
  a_from = ids::from, a_to = ids::to,
};

constexpr int msg_empty_text = 101450;
constexpr int msg_not_text = 108220;

// The searched stretch: from the start argument to the end of the first
// dimension, never past the elements the variable has.
struct Span {
  std::int64_t begin = 0, end = 0;  // end exclusive
};

Span search_span(const Variable& v, std::int64_t from) {
  const std::int64_t first = v.dimension_count ? v.dimensions[0] : v.element_count;
  return {from, std::min<std::int64_t>(first, v.element_count)};
}

// The first index in [b, e) whose element equals the value, or -1.
template <class Items, class T>
std::int64_t first_equal(const Items& items, std::size_t b, std::size_t e, const T& want) {
  const auto first = items.begin() + static_cast<std::ptrdiff_t>(b);
  const auto last = items.begin() + static_cast<std::ptrdiff_t>(e);
  const auto it = std::find(first, last, want);
  return it == last ? -1 : it - items.begin();
}

// The same over values read one by one (the engine's system variables).
template <class Read, class T>
std::int64_t first_equal_read(std::size_t b, std::size_t e, Read read, const T& want) {
  for (std::size_t k = b; k < e; ++k)
    if (read(static_cast<std::int64_t>(k)) == want) return static_cast<std::int64_t>(k);
  return -1;
}

bool find(Vm& vm, const Variable& v, std::uint32_t number, std::int64_t& result) {
  std::int64_t from = 0;
  if (!integer_argument(vm, a_from, from)) return false;
  result = -1;
  const Span s = search_span(v, from);
  if (s.begin < 0 || s.begin >= s.end) return true;  // a negative start finds nothing
  const auto b = static_cast<std::size_t>(s.begin);
  const auto e = static_cast<std::size_t>(s.end);
  const bool engine = number < first_script_variable;
  if (v.type == type_integer) {
    std::int64_t want = 0;
    if (!integer_argument(vm, a_int_value, want)) return false;
    result = engine ? first_equal_read(b, e, [&](std::int64_t k) { return read_integer(vm, number, k); }, want)
                    : first_equal(v.integers, b, e, want);
  } else if (v.type == type_real) {
    double want = 0;
    if (!real_argument(vm, a_real_value, want)) return false;
    result = engine ? first_equal_read(b, e, [&](std::int64_t k) { return read_number(vm, number, k); }, want)
                    : first_equal(v.reals, b, e, want);
  } else if (v.type == type_text) {
    std::string want;
    if (!text_argument(vm, a_text_value, want)) return false;
    result = engine ? first_equal_read(b, e, [&](std::int64_t k) { return read_text(vm, {number, k}); }, want)
                    : first_equal(v.texts, b, e, want);
  }
  return true;
}

// Inclusive bounds, the end clamped to the last element; a negative start
// or a start past the end finds nothing.
bool smallest(Vm& vm, const Variable& v, std::uint32_t number, std::int64_t& result) {
  if (v.type != type_text) {
    vm.error(msg_not_text, {});
    return false;
  }
  std::int64_t from = 0, to = static_cast<std::int64_t>(v.element_count) - 1;
  if (!integer_argument(vm, a_from, from)) return false;
  if (vm.args().given(a_to) && !integer_argument(vm, a_to, to)) return false;
  to = std::min<std::int64_t>(to, static_cast<std::int64_t>(v.element_count) - 1);
  result = -1;
  if (from < 0 || from > to) return true;
  std::string best;  // system variables: read one by one
  if (number < first_script_variable) {
    for (std::int64_t k = from; k <= to; ++k) {
      std::string s = read_text(vm, {number, k});
      if (result < 0 || s < best) {
        best = std::move(s);
        result = k;
      }
    }
    return true;
  }
  const std::string* least = nullptr;
  for (std::int64_t k = from; k <= to; ++k) {
    const std::string& s = v.texts[static_cast<std::size_t>(k)];
    if (!least || s < *least) {
      least = &s;
      result = k;
    }
  }
  return true;
}

// The result of the first option present; false after a report or when
// no option asks for anything.
bool answer(Vm& vm, const Variable& v, const Target& var, std::int64_t& result, bool& failed) {
  const DecodedArguments& a = vm.args();
  failed = false;
  if (a.given(o_type)) {
    result = v.type;
    return true;
  }
  if (a.given(o_width)) {
    const std::size_t w = cp932::first_character_width(read_text(vm, var));
    if (w == 0) {
      vm.error(msg_empty_text, {vm.command_name(Command::var_info), vm.argument_name(Command::var_info, o_width)});
      failed = true;
      return false;
    }
    result = static_cast<std::int64_t>(w);
    return true;
  }
  if (a.given(o_dims)) {
    result = v.dimension_count;
    return true;
  }
  for (std::uint8_t k = o_dim1; k <= o_dim8; ++k)
    if (a.given(k)) {
      result = v.dimensions[k - o_dim1];
      return true;
    }
  if (a.given(o_length)) {
    if (v.type != type_text) {
      vm.error(msg_not_text, {});
      failed = true;
      return false;
    }
    result = static_cast<std::int64_t>(cp932::count_characters(read_text(vm, var)));
    return true;
  }
  if (a.given(o_find) || a.given(o_smallest)) {
    const bool ok = a.given(o_find) ? find(vm, v, var.variable, result) : smallest(vm, v, var.variable, result);
    failed = !ok;
    return ok;
  }
  if (a.given(o_code)) {
    result = cp932::first_character_code(read_text(vm, var));
    return true;
  }
  return false;
}

}  // namespace

int variable_information(Vm& vm) {
  if (!vm.decode_arguments(Command::var_info)) return -1;
  const auto var = target_of(vm, a_var);
  const auto out = target_of(vm, a_result);
  if (!var || !out) return 0;
  std::int64_t result = 0;
  bool failed = false;
  if (!answer(vm, *vm.variable(var->variable), *var, result, failed)) return failed ? -1 : 0;
  return vm.store_integer(out->variable, out->element, result) ? 0 : -1;
}

}  // namespace kivra::vm::library
