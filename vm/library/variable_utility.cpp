// Variable utility (102): character-counted substring and deletion, width
// and case conversion, one-dimensional resize / insert / delete, type
// conversion, and the reset of variables to their declared values.
#include <new>

#include "base/cp932_tables.h"
#include "vm/core/int_ops.h"
#include "vm/core/messages.h"
#include "vm/core/text_value.h"
#include "vm/library/argument_access.h"
#include "vm/library/array_edit.h"
#include "vm/library/library_commands.h"
#include "vm/library/text_edit.h"

namespace kivra::vm::library {

namespace {

namespace ids = args::var_util;
enum : std::uint8_t {
  a_source = ids::source, a_dest = ids::dest, o_delete = ids::delete_, o_substring = ids::substring,
  a_start = ids::start, a_length = ids::length, o_convert = ids::convert, o_resize = ids::resize,
  o_insert = ids::insert, o_remove = ids::remove, o_reset = ids::reset,
};

constexpr int msg_not_text = 108220;
constexpr int msg_bad_conversion = 108200;
constexpr int msg_substring_start = 120010, msg_substring_length = 120020;
constexpr int msg_delete_start = 120110, msg_delete_length = 120120;

constexpr const char* box_resize_not_1d =
    "\x94\x7a\x97\xf1\x83\x54\x83\x43\x83\x59\x82\xf0\x95\xcf\x8d\x58\x82\xb5\x82\xe6\x82\xa4\x82\xc6"
    "\x82\xb5\x82\xdc\x82\xb5\x82\xbd\x82\xaa\x81\x41\x82\xb1\x82\xcc\x95\xcf\x90\x94\x82\xcd\x82\x50"
    "\x8e\x9f\x8c\xb3\x94\x7a\x97\xf1\x82\xc5\x82\xcd\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1\x81\x42";
constexpr const char* box_insert_not_1d =
    "\x94\x7a\x97\xf1\x91\x7d\x93\xfc\x8f\x88\x97\x9d\x82\xf0\x82\xb5\x82\xe6\x82\xa4\x82\xc6\x82\xb5"
    "\x82\xdc\x82\xb5\x82\xbd\x82\xaa\x81\x41\x82\xb1\x82\xcc\x95\xcf\x90\x94\x82\xcd\x82\x50\x8e\x9f"
    "\x8c\xb3\x94\x7a\x97\xf1\x82\xc5\x82\xcd\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1\x81\x42";
constexpr const char* box_remove_not_1d =
    "\x94\x7a\x97\xf1\x8d\xed\x8f\x9c\x8f\x88\x97\x9d\x82\xf0\x82\xb5\x82\xe6\x82\xa4\x82\xc6\x82\xb5"
    "\x82\xdc\x82\xb5\x82\xbd\x82\xaa\x81\x41\x82\xb1\x82\xcc\x95\xcf\x90\x94\x82\xcd\x82\x50\x8e\x9f"
    "\x8c\xb3\x94\x7a\x97\xf1\x82\xc5\x82\xcd\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1\x81\x42";
constexpr const char* box_bad_size =
    "\x95\xcf\x8d\x58\x8c\xe3\x82\xcc\x94\x7a\x97\xf1\x83\x54\x83\x43\x83\x59\x82\xaa\x95\x73\x90\xb3"
    "\x82\xc5\x82\xb7\x81\x42";

// Both members are the same target when no destination was given, so an operation must finish
// reading the source before it stores.
struct Operands {
  Target source;
  Target dest;
};

bool both_text(Vm& vm, const Operands& o) {
  if (type_of(vm, o.source.variable) == type_text && type_of(vm, o.dest.variable) == type_text) return true;
  vm.error(msg_not_text, {});
  return false;
}

// Text results of cut, convert_text and convert_type pass through here, so the length limit is
// applied before the variable is written. The text is taken by value because truncate_text
// shortens it in place.
int store(Vm& vm, const Target& t, std::string text) {
  truncate_text(text);
  return vm.store_text(t.variable, t.element, text) ? 0 : -1;
}

// keep_range picks one of two uses of the same range: true stores the characters inside it, false
// stores what is left around it. The types, both arguments and the range are checked first, so
// nothing is stored on a failure.
int cut(Vm& vm, const Operands& o, bool keep_range) {
  if (!both_text(vm, o)) return -1;
  std::int64_t start = 0, length = 0;
  if (!integer_argument(vm, a_start, start) || !integer_argument(vm, a_length, length)) return -1;
  const std::string text = read_text(vm, o.source);
  const CharacterRange r = character_range(text, start, length);
  if (r.fault != RangeFault::none) {
    const bool at_start = r.fault == RangeFault::start_beyond;
    vm.error(keep_range ? (at_start ? msg_substring_start : msg_substring_length)
                        : (at_start ? msg_delete_start : msg_delete_length),
             {});
    return -1;
  }
  // begin and end are byte offsets, with end exclusive. For "ABCDE" with begin 1 and end 3, the
  // substring is "BC" and the deletion leaves "ADE".
  if (keep_range) return store(vm, o.dest, text.substr(r.begin, r.end - r.begin));
  return store(vm, o.dest, text.substr(0, r.begin) + text.substr(r.end));
}

using Conversion = std::string (*)(std::string_view);
struct TextOption {
  std::uint8_t option;
  Conversion convert;
};
constexpr TextOption text_options[] = {
    {ids::to_full, [](std::string_view s) { return cp932::to_full_width(s); }},
    {ids::to_half, [](std::string_view s) { return cp932::to_half_width(s); }},
    {ids::upper_ascii, [](std::string_view s) { return cp932::to_upper(s, cp932::LetterSet::ascii); }},
    {ids::upper, [](std::string_view s) { return cp932::to_upper(s, cp932::LetterSet::all); }},
    {ids::lower_ascii, [](std::string_view s) { return cp932::to_lower(s, cp932::LetterSet::ascii); }},
    {ids::lower, [](std::string_view s) { return cp932::to_lower(s, cp932::LetterSet::all); }},
};

// The conversions chain: each works on the result of the one before.
int convert_text(Vm& vm, const Operands& o) {
  // Leaving before the type check matters: a call that only resizes a numeric array also comes
  // through here and must not raise the text error.
  bool any = false;
  for (const auto& t : text_options) any = any || vm.args().given(t.option);
  if (!any) return 0;
  if (!both_text(vm, o)) return -1;
  std::string text = read_text(vm, o.source);
  for (const auto& t : text_options)
    if (vm.args().given(t.option)) {
      text = t.convert(text);
      // Cutting after each step keeps an overlong text from reaching the next one. What is cut
      // here stays lost even if a later step shortens the text.
      truncate_text(text);
    }
  return store(vm, o.dest, std::move(text));
}

// A missing variable and a wrong number of dimensions give the same box. Null means the user has
// been told, so callers just return -1.
Variable* one_dimensional(Vm& vm, const Target& t, const char* box) {
  Variable* v = vm.variable(t.variable);
  if (!v || v->dimension_count != 1) {
    vm.show_message(box);
    return nullptr;
  }
  return v;
}

// The array options work on script variables only: a system variable's
// shape is the engine's (its storage behind the hook has a fixed size), so
// they leave it as it is.
//
// The new size is worked out in 64 bits and checked before anything
// changes; a failure keeps the array as it was.
int resize(Vm& vm, const Target& t) {
  if (t.variable < first_script_variable) return 0;
  Variable* v = one_dimensional(vm, t, box_resize_not_1d);
  if (!v) return -1;
  // The record carries the operator that goes with the value; without a record the value counts as
  // a plain new size.
  const compiled::ArgumentRecord* rec = vm.args().record(o_resize);
  std::int64_t value = 0;
  if (!integer_argument(vm, o_resize, value)) return -1;
  const std::int64_t current = v->element_count;
  std::int64_t size = current;
  // From 10 elements and a value of 5, operator 1 asks for 15, operator 3 for 50 and operator 4
  // for 2. Division by 0 and an unknown operator keep the current size.
  switch (rec ? rec->op : 0) {
    case 0: size = value; break;
    case 1: size = wrap_add(current, value); break;
    case 2: size = wrap_sub(current, value); break;
    case 3: size = wrap_mul(current, value); break;
    case 4: if (value != 0) size = wrap_div(current, value); break;
    default: break;
  }
  // Zero is refused as well, so 10 elements less 10 shows the box instead of emptying the array.
  // Both bounds must come before the narrowing cast below.
  if (size <= 0) {
    vm.show_message(box_bad_size);
    return -1;
  }
  if (size > max_elements) {
    vm.error(msg::array_too_large, {max_elements});
    return -1;
  }
  try {
    resize_array(*v, static_cast<std::uint32_t>(size));
  } catch (const std::bad_alloc&) {
    vm.error(msg::no_memory, {});
    return -1;
  }
  return 0;
}

// option does three jobs: it picks the message box, names the argument that holds the index, and
// selects the edit.
int shift(Vm& vm, const Target& t, std::uint8_t option) {
  if (t.variable < first_script_variable) return 0;
  Variable* v = one_dimensional(vm, t, option == o_insert ? box_insert_not_1d : box_remove_not_1d);
  if (!v) return -1;
  std::int64_t index = 0;
  if (!integer_argument(vm, option, index)) return -1;
  if (option == o_insert) insert_element(*v, index);
  else delete_element(*v, index);
  return 0;
}

// Options 17-20 / 21-24 / 25-28 pick the classes 1-4 of integer / real /
// text variables; a declaration of another class is always reset. Only
// the plain globals are reset (the kept ones and file variables are not).
bool selected_for_reset(const DecodedArguments& a, const compiled::VariableDecl& d) {
  if (d.var_class < 1 || d.var_class > 4) return true;
  int first = 0;
  if (d.type == type_integer) first = ids::reset_int1;
  else if (d.type == type_real) first = ids::reset_real1;
  else if (d.type == type_text) first = ids::reset_text1;
  else return false;
  return a.given(static_cast<std::uint8_t>(first + d.var_class - 1));
}

int reset(Vm& vm) {
  if (!vm.program()) return 0;
  // The selection is taken before any declaration's text expression runs.
  const DecodedArguments& a = vm.args();
  std::vector<const compiled::VariableDecl*> chosen;
  for (const compiled::VariableDecl& d : vm.program()->declarations().decls)
    if (d.scope == compiled::kScopeGlobal && selected_for_reset(a, d)) chosen.push_back(&d);
  std::string text;
  for (const compiled::VariableDecl* d : chosen) {
    // A declaration whose variable does not exist at this moment is skipped, not created.
    if (!vm.variable(d->var)) continue;
    std::vector<std::int64_t> dims(d->dims.begin(), d->dims.end());
    text.clear();
    if (d->type == type_text && !d->initial_tokens.empty()) {
      // The start text is evaluated now, after the earlier entries of the list were reset, so it
      // sees their new values. On a failure those entries stay reset and the rest keep their
      // contents.
      if (!vm.evaluate_tokens(d->initial_tokens, false)) return -1;
      text.assign(vm.expressions().result_text());
    }
    try {
      if (!vm.declare_variable(d->var, d->type, dims, d->initial_integer, d->initial_real, text)) return -1;
    } catch (const std::bad_alloc&) {
      vm.error(msg::no_memory, {});
      return -1;
    }
    // declare_variable is not given the class, so it is set once the variable has been declared
    // again.
    vm.variables()[d->var].var_class = d->var_class;
  }
  return 0;
}

int convert_type(Vm& vm, const Operands& o) {
  const std::uint8_t from = type_of(vm, o.source.variable), to = type_of(vm, o.dest.variable);
  const bool numeric_from = from == type_integer || from == type_real;
  const bool numeric_to = to == type_integer || to == type_real;
  // Exactly one side must be text: integer to real is refused just as text to text is.
  if (!((from == type_text && numeric_to) || (numeric_from && to == type_text))) {
    vm.error(msg_bad_conversion, {});
    return -1;
  }
  if (to == type_text) {
    const std::string text = from == type_integer
                                 ? integer_text(read_integer(vm, o.source.variable, o.source.element))
                                 : real_text(read_number(vm, o.source.variable, o.source.element));
    return store(vm, o.dest, text);
  }
  const ParsedNumber n = parse_number(read_text(vm, o.source));
  if (!n.ok) {
    vm.error(msg::not_a_number, {});
    return -1;
  }
  // The parsed form picks the store call, not the destination's type: a text parsed as an integer
  // goes through store_integer even for a real destination.
  const bool ok = n.is_real ? vm.store_real(o.dest.variable, o.dest.element, n.real)
                            : vm.store_integer(o.dest.variable, o.dest.element, n.integer);
  return ok ? 0 : -1;
}

}  // namespace

int variable_utility(Vm& vm) {
  if (!vm.decode_arguments(Command::var_util)) return -1;
  const DecodedArguments& a = vm.args();
  // The reset names no variable of its own; everything else works on the
  // source (and the destination, the source when absent).
  const auto source = target_of(vm, a_source);
  const auto dest = a.given(a_dest) ? target_of(vm, a_dest) : source;
  if (source && dest) {
    const Operands o{*source, *dest};
    if (a.given(o_convert)) return convert_type(vm, o);
    if (a.given(o_substring)) return cut(vm, o, true);
    if (a.given(o_delete)) return cut(vm, o, false);
    if (convert_text(vm, o) != 0) return -1;
    if (a.given(o_resize) && resize(vm, o.source) != 0) return -1;
    if (a.given(o_insert) && shift(vm, o.source, o_insert) != 0) return -1;
    if (a.given(o_remove) && shift(vm, o.source, o_remove) != 0) return -1;
  }
  if (a.given(o_reset) && reset(vm) != 0) return -1;
  return 0;
}

}  // namespace kivra::vm::library
