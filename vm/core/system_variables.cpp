/*
 * Answers reads and writes of system variables from two sources. Reads of 53 to 69 go to the
 * current task's record and its call frame, while other numbers use the storage of the variable's
 * record, converted between integer and real as needed. A missing task, variable or element is not
 * reported: reads then give 0 or an empty text, and writes change nothing and return 0.
 */
#include "vm/core/system_variables.h"

#include "vm/core/int_ops.h"
#include "vm/core/messages.h"
#include "vm/core/text_value.h"
#include "vm/core/vm.h"

namespace kivra::vm {

namespace {
// Null stands for both an unknown variable and an element it does not have, so one test is enough
// before indexing the storage.
Variable* element_of(Vm& vm, std::uint32_t number, std::uint32_t element) {
  Variable* v = vm.variable(number);
  return (v && v->has_element(element)) ? v : nullptr;
}

// The current call's parameters and return values and the task's own
// parameters (53-69) live in the task record, not in storage: a call
// passes them there and a return hands them back there.
constexpr std::uint32_t first_frame_variable = 53;
constexpr std::uint32_t last_frame_variable = 69;

bool is_frame_variable(std::uint32_t number) {
  return number >= first_frame_variable && number <= last_frame_variable;
}

// The task and frame pointers are set only when valid is true, so test that first.
struct FrameSlot {
  const TaskRecord* task = nullptr;
  const CallFrame* frame = nullptr;
  std::size_t index = 0;  // element e as 0-based
  bool valid = false;     // e is 1..16
};

// Scripts count elements from 1 and the arrays from 0: element 16 becomes index 15, while 0 and 17
// leave the slot invalid. At call depth n the return positions sit in frames 0 to n - 1, and the
// values read here are in frame n. A frame first made by this read has zero counts, so its
// parameters and return values read as 0 or empty.
FrameSlot frame_slot(Vm& vm, std::uint32_t element) {
  FrameSlot s;
  TaskRecord* t = vm.current_task();
  if (!t || element < 1 || element > static_cast<std::uint32_t>(param_count)) return s;
  s.task = t;
  s.frame = &t->frame(t->call_depth);
  s.index = element - 1;
  s.valid = true;
  return s;
}

// A value counts as present below the count, but as given only if its flag is set too. With count
// 3 and flags 1, 0, 1, element 2 still reads its slot but is answered as not given. Frames are
// reused, so slots past the count may hold values of an earlier call.
bool within(const ValueCounts& c, std::size_t index) { return index < c.count; }
bool given(const ValueCounts& c, std::size_t index) { return within(c, index) && c.given[index] != 0; }

std::int64_t frame_integer(Vm& vm, std::uint32_t number, std::uint32_t element) {
  const FrameSlot s = frame_slot(vm, element);
  if (!s.valid) return 0;
  const CallFrame& f = *s.frame;
  const std::size_t i = s.index;
  // 56 and 63 are true if the element was given in at least one of the three groups. 67 and 68
  // need no count check because the task's own parameters have no counts. The text numbers 55, 62
  // and 69 fall to the default and read as 0.
  switch (number) {
    case 53: return within(f.int_param_counts, i) ? f.int_params[i] : 0;
    case 54: return within(f.real_param_counts, i) ? real_to_int(f.real_params[i]) : 0;
    case 56: return given(f.int_param_counts, i) || given(f.real_param_counts, i) || given(f.text_param_counts, i);
    case 57: return given(f.int_param_counts, i);
    case 58: return given(f.real_param_counts, i);
    case 59: return given(f.text_param_counts, i);
    case 60: return within(f.int_return_counts, i) ? f.int_returns[i] : 0;
    case 61: return within(f.real_return_counts, i) ? real_to_int(f.real_returns[i]) : 0;
    case 63: return given(f.int_return_counts, i) || given(f.real_return_counts, i) || given(f.text_return_counts, i);
    case 64: return given(f.int_return_counts, i);
    case 65: return given(f.real_return_counts, i);
    case 66: return given(f.text_return_counts, i);
    case 67: return s.task->int_params[i];
    case 68: return real_to_int(s.task->real_params[i]);
    default: return 0;
  }
}

double frame_real(Vm& vm, std::uint32_t number, std::uint32_t element) {
  const FrameSlot s = frame_slot(vm, element);
  if (!s.valid) return 0.0;
  const CallFrame& f = *s.frame;
  const std::size_t i = s.index;
  switch (number) {
    case 54: return within(f.real_param_counts, i) ? f.real_params[i] : 0.0;
    case 61: return within(f.real_return_counts, i) ? f.real_returns[i] : 0.0;
    case 68: return s.task->real_params[i];
    // The flags and integer values have no real form of their own and are widened here. 54, 61 and
    // 68 are handled above so that they keep their fraction.
    default: return static_cast<double>(frame_integer(vm, number, element));
  }
}

void frame_text(Vm& vm, std::uint32_t number, std::uint32_t element, std::string& out) {
  // Cleared before any test, so a number without a text or an invalid element never leaves the
  // caller's old content in place.
  out.clear();
  const FrameSlot s = frame_slot(vm, element);
  if (!s.valid) return;
  const CallFrame& f = *s.frame;
  const std::size_t i = s.index;
  if (number == 55 && within(f.text_param_counts, i)) out.assign(f.text_params[i]);
  if (number == 62 && within(f.text_return_counts, i)) out.assign(f.text_returns[i]);
  if (number == 69) out.assign(s.task->text_params[i]);
}
}  // namespace

std::int64_t StoredSystemVariables::read_integer(Vm& vm, std::uint32_t number, std::uint32_t element) {
  if (is_frame_variable(number)) return frame_integer(vm, number, element);
  Variable* v = element_of(vm, number, element);
  if (!v) return 0;
  if (v->type == type_integer) return v->integers[element];
  if (v->type == type_real) return real_to_int(v->reals[element]);
  return 0;
}

double StoredSystemVariables::read_real(Vm& vm, std::uint32_t number, std::uint32_t element) {
  if (is_frame_variable(number)) return frame_real(vm, number, element);
  Variable* v = element_of(vm, number, element);
  if (!v) return 0.0;
  if (v->type == type_integer) return static_cast<double>(v->integers[element]);
  if (v->type == type_real) return v->reals[element];
  return 0.0;
}

void StoredSystemVariables::read_text(Vm& vm, std::uint32_t number, std::uint32_t element, std::string& out) {
  if (is_frame_variable(number)) return frame_text(vm, number, element, out);
  Variable* v = element_of(vm, number, element);
  out.clear();
  if (v && v->type == type_text) out.assign(v->texts[element]);
}

int StoredSystemVariables::write_integer(Vm& vm, std::uint32_t number, std::uint32_t element,
                                         std::uint8_t op, std::int64_t value) {
  Variable* v = element_of(vm, number, element);
  if (!v) return 0;
  // The record's type picks the storage, not the type of the write. A text record matches neither
  // branch, so the value is dropped and 0 is returned.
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
    // The value is converted before the operator is applied, so an addition loses the fraction of
    // the operand, not that of the sum.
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
    // An append that would pass the limit is dropped whole, not cut, and still returns 0; a result
    // of exactly max_text_bytes fits.
    if (t.size() + value.size() <= max_text_bytes) t += value;
  } else {
    vm.error(msg::wrong_type, {});
    return -1;
  }
  return 0;
}

}  // namespace kivra::vm
