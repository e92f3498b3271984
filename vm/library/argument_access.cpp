/*
 * Turns decoded arguments into target variables or plain values, and reads variable elements
 * wherever they are kept. The argument readers reset the output first, then take the decoder's
 * value where its kind already fits and otherwise have the machine evaluate the record. The
 * element readers check variable and element before reading, then choose between the system
 * variables and the variable's own arrays by its number.
 */
#include "vm/library/argument_access.h"

#include "vm/core/int_ops.h"
#include "vm/core/text_value.h"

namespace kivra::vm::library {

std::optional<Target> target_of(Vm& vm, std::uint8_t argument) {
  const DecodedArgument* a = vm.args().get(argument);
  if (!a) return std::nullopt;
  LastAccess access = a->access;
  // An integer argument keeps the access stored when it was decoded. Other kinds are evaluated
  // here, and last() is read straight afterwards so that it belongs to this record.
  if (a->kind != compiled::kKindInteger) {
    if (!vm.evaluate(*a->record, false)) return std::nullopt;
    access = vm.expressions().last();
  }
  // variable_information dereferences the lookup of a returned target without a test, so a target
  // must name an existing variable. The element is left for the readers to check.
  if (!access.valid || !vm.variable(access.variable)) return std::nullopt;
  return Target{access.variable, access.element};
}

bool integer_argument(Vm& vm, std::uint8_t argument, std::int64_t& out) {
  const DecodedArgument* a = vm.args().get(argument);
  out = 0;
  if (!a) return true;
  if (a->kind == compiled::kKindInteger) {
    out = a->value;
    return true;
  }
  return vm.eval_integer(*a->record, out);
}

bool real_argument(Vm& vm, std::uint8_t argument, double& out) {
  const DecodedArgument* a = vm.args().get(argument);
  out = 0.0;
  if (!a) return true;
  // Even an integer-kind argument is evaluated again from its record, as real.
  return vm.eval_real(*a->record, out);
}

bool text_argument(Vm& vm, std::uint8_t argument, std::string& out) {
  const DecodedArgument* a = vm.args().get(argument);
  out.clear();
  if (!a) return true;
  if (a->kind == compiled::kKindText) {
    out = a->text;
    return true;
  }
  return vm.eval_text(*a->record, out);
}

std::uint8_t type_of(Vm& vm, std::uint32_t variable) {
  const Variable* v = vm.variable(variable);
  return v ? v->type : static_cast<std::uint8_t>(type_none);
}

std::string read_text(Vm& vm, const Target& t) {
  std::string out;
  Variable* v = vm.variable(t.variable);
  if (!v || v->type != type_text || !v->has_element(t.element)) return out;
  if (t.variable < first_script_variable) {
    vm.system_variables().read_text(vm, t.variable, static_cast<std::uint32_t>(t.element), out);
    truncate_text(out);
    return out;
  }
  out = v->texts[static_cast<std::size_t>(t.element)];
  return out;
}

double read_number(Vm& vm, std::uint32_t variable, std::int64_t element) {
  Variable* v = vm.variable(variable);
  if (!v || !v->has_element(element)) return 0.0;
  const auto e = static_cast<std::uint32_t>(element);
  if (variable < first_script_variable) {
    if (v->type == type_integer) return static_cast<double>(vm.system_variables().read_integer(vm, variable, e));
    if (v->type == type_real) return vm.system_variables().read_real(vm, variable, e);
    return 0.0;
  }
  if (v->type == type_integer) return static_cast<double>(v->integers[e]);
  if (v->type == type_real) return v->reals[e];
  return 0.0;
}

std::int64_t read_integer(Vm& vm, std::uint32_t variable, std::int64_t element) {
  Variable* v = vm.variable(variable);
  // Integer elements avoid double, which is exact for whole numbers only up to 2^53:
  // 9007199254740993 would come back as 9007199254740992. Other cases take read_number's result,
  // 0.0 for text or a missing element.
  if (!v || v->type != type_integer || !v->has_element(element)) return real_to_int(read_number(vm, variable, element));
  const auto e = static_cast<std::uint32_t>(element);
  if (variable < first_script_variable) return vm.system_variables().read_integer(vm, variable, e);
  return v->integers[e];
}

}  // namespace kivra::vm::library
