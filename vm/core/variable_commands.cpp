// Assignment and the array declarations.
#include "vm/core/command_table.h"
#include "vm/core/int_ops.h"
#include "vm/core/messages.h"
#include "vm/core/text_value.h"

namespace kivra::vm::commands {

namespace {

int assign_system_variable(Vm& vm, const LastAccess& target, std::uint8_t op,
                           const compiled::ArgumentRecord& value) {
  if (target.whole) return 0;  // a system variable as a whole takes nothing
  const Variable* v = vm.variable(target.variable);
  SystemVariables& sys = vm.system_variables();
  const auto element = static_cast<std::uint32_t>(target.element);
  if (v && v->type == type_text) {
    std::string text;
    if (!vm.eval_text(value, text)) return -1;
    return sys.write_text(vm, target.variable, element, op, text);
  }
  if (v && v->type == type_real) {
    double d = 0.0;
    if (!vm.eval_real_always(value, d)) return -1;
    return sys.write_real(vm, target.variable, element, op, d);
  }
  std::int64_t i = 0;
  if (!vm.eval_integer(value, i)) return -1;
  return sys.write_integer(vm, target.variable, element, op, i);
}

// A write through 50, 51 or 52: the value is evaluated by the system
// variable's type and the referenced variable must have that type. 50
// applies the operator, 51 and 52 set. An element outside the referenced
// variable takes nothing.
int assign_indirect(Vm& vm, const LastAccess& target, std::uint8_t op,
                    const compiled::ArgumentRecord& value) {
  Variable& v = vm.variables()[target.variable];
  const auto e = static_cast<std::size_t>(target.element);
  const std::uint8_t wanted = target.indirect == 50 ? type_integer : target.indirect == 51 ? type_real : type_text;
  std::int64_t i = 0;
  double d = 0.0;
  std::string t;
  if (wanted == type_integer && !vm.eval_integer(value, i)) return -1;
  if (wanted == type_real && !vm.eval_real_always(value, d)) return -1;
  if (wanted == type_text && !vm.eval_text(value, t)) return -1;
  if (v.type != wanted) {
    vm.error(msg::indirect_wrong_type, {});
    return -1;
  }
  if (!v.has_element(target.element)) return 0;
  if (wanted == type_integer) assign_integer(v.integers[e], op, i);
  else if (wanted == type_real) v.reals[e] = d;
  else v.texts[e] = t;
  return 0;
}

// Every element of the variable gets the value, keeping its shape.
int assign_whole(Vm& vm, Variable& v, const compiled::ArgumentRecord& value) {
  switch (v.type) {
    case type_integer: {
      std::int64_t i = 0;
      if (!vm.eval_integer(value, i)) return -1;
      fill_integer(v, i);
      return 0;
    }
    case type_real: {
      double d = 0.0;
      if (!vm.eval_real(value, d)) return -1;
      fill_real(v, d);
      return 0;
    }
    case type_text: {
      std::string t;
      if (!vm.eval_text(value, t)) return -1;
      fill_text(v, t);
      return 0;
    }
    default: vm.error(msg::wrong_type, {}); return -1;
  }
}

int declare(Vm& vm, std::uint8_t type) {
  const auto recs = vm.current_arguments();
  if (recs.empty()) return 0;
  // The indexes after the variable are the new shape; a ninth one is
  // refused before anything changes.
  if (!vm.evaluate(recs[0], false, EvalMode::declaration)) return -1;
  const LastAccess target = vm.expressions().last();
  if (!target.valid) return 0;
  std::int64_t i = 0;
  double d = 0.0;
  std::string text;
  if (recs.size() >= 2) {
    const auto& value = recs[1];
    if (type == type_integer && !vm.eval_integer(value, i)) return -1;
    if (type == type_real && !vm.eval_real(value, d)) return -1;
    if (type == type_text && !vm.eval_text(value, text)) return -1;
  }
  const std::span<const std::int64_t> dims(target.indexes.data(), target.index_count);
  return vm.declare_variable(target.variable, type, dims, i, d, text) ? 0 : -1;
}

}  // namespace

int assign(Vm& vm) {
  const auto recs = vm.current_arguments();
  if (recs.size() < 2) {
    vm.error(msg::bad_expression, {});
    return -1;
  }
  const compiled::ArgumentRecord& target_rec = recs[0];
  const compiled::ArgumentRecord& value = recs[1];
  if (!vm.evaluate(target_rec, target_rec.type == 2 || target_rec.type == 4)) return -1;
  const LastAccess& last = vm.expressions().last();
  if (!last.valid) return 0;
  const std::uint8_t op = target_rec.op;
  if (last.indirect != 0 || last.variable < first_script_variable) {
    const LastAccess target = last;  // evaluating the value overwrites it
    if (target.indirect != 0) return assign_indirect(vm, target, op, value);
    return assign_system_variable(vm, target, op, value);
  }
  // Only these two survive the value's evaluation (the whole record is
  // large and this is the busiest command).
  struct {
    std::uint32_t variable;
    std::int64_t element;
  } const target{last.variable, last.element};
  Variable& v = vm.variables()[target.variable];
  if (last.whole) return assign_whole(vm, v, value);
  const auto e = static_cast<std::size_t>(target.element);
  switch (v.type) {
    case type_integer: {
      std::int64_t x = 0;
      if (!vm.eval_integer(value, x)) return -1;
      if (v.has_element(target.element)) assign_integer(v.integers[e], op, x);
      return 0;
    }
    case type_real: {
      double x = 0.0;
      if (!vm.eval_real_always(value, x)) return -1;
      if (v.has_element(target.element)) assign_real(v.reals[e], op, x);
      return 0;
    }
    case type_text: {
      if (op > 1) {
        vm.error(msg::wrong_type, {});
        return -1;
      }
      std::string x;
      if (!vm.eval_text(value, x)) return -1;
      if (!v.has_element(target.element)) return 0;
      std::string& t = v.texts[e];
      if (op == 0) {
        t = x;
      } else if (t.size() + x.size() <= max_text_bytes) {
        t += x;  // an append that would pass the limit changes nothing
      }
      return 0;
    }
    default: vm.error(msg::wrong_type, {}); return -1;
  }
}

int declare_real(Vm& vm) { return declare(vm, type_real); }
int declare_integer(Vm& vm) { return declare(vm, type_integer); }
int declare_text(Vm& vm) { return declare(vm, type_text); }

}  // namespace kivra::vm::commands
