#include "vm/core/system_variables.h"

#include "vm/core/int_ops.h"
#include "vm/core/messages.h"
#include "vm/core/text_value.h"
#include "vm/core/vm.h"

namespace kivra::vm {

namespace {
Variable* element_of(Vm& vm, std::uint32_t number, std::uint32_t element) {
  Variable* v = vm.variable(number);
  return (v && v->has_element(element)) ? v : nullptr;
}
}  // namespace

std::int64_t StoredSystemVariables::read_integer(Vm& vm, std::uint32_t number, std::uint32_t element) {
  Variable* v = element_of(vm, number, element);
  if (!v) return 0;
  if (v->type == type_integer) return v->integers[element];
  if (v->type == type_real) return real_to_int(v->reals[element]);
  return 0;
}

double StoredSystemVariables::read_real(Vm& vm, std::uint32_t number, std::uint32_t element) {
  Variable* v = element_of(vm, number, element);
  if (!v) return 0.0;
  if (v->type == type_integer) return static_cast<double>(v->integers[element]);
  if (v->type == type_real) return v->reals[element];
  return 0.0;
}

void StoredSystemVariables::read_text(Vm& vm, std::uint32_t number, std::uint32_t element, std::string& out) {
  Variable* v = element_of(vm, number, element);
  out.clear();
  if (v && v->type == type_text) out.assign(v->texts[element]);
}

int StoredSystemVariables::write_integer(Vm& vm, std::uint32_t number, std::uint32_t element,
                                         std::uint8_t op, std::int64_t value) {
  Variable* v = element_of(vm, number, element);
  if (!v) return 0;
  if (v->type == type_integer) assign_integer(v->integers[element], op, value);
  else if (v->type == type_real) assign_real(v->reals[element], op, static_cast<double>(value));
  return 0;
}

int StoredSystemVariables::write_real(Vm& vm, std::uint32_t number, std::uint32_t element,
                                      std::uint8_t op, double value) {
  Variable* v = element_of(vm, number, element);
  if (!v) return 0;
  if (v->type == type_real) {
    assign_real(v->reals[element], op, value);
  } else if (v->type == type_integer) {
    assign_integer(v->integers[element], op, real_to_int(value));
  }
  return 0;
}

int StoredSystemVariables::write_text(Vm& vm, std::uint32_t number, std::uint32_t element,
                                      std::uint8_t op, std::string_view value) {
  Variable* v = element_of(vm, number, element);
  if (!v || v->type != type_text) return 0;
  std::string& t = v->texts[element];
  if (op == 0) {
    t.assign(value);
  } else if (op == 1) {
    if (t.size() + value.size() <= max_text_bytes) t += value;
  } else {
    vm.error(msg::wrong_type, {});
    return -1;
  }
  return 0;
}

}  // namespace kivra::vm
