/*
 * Evaluates postfix expressions on one reused stack and leaves the result in the bottom entry,
 * where the header's accessors read it. run() decodes the tokens: literals and variables push
 * entries, operators replace their operands, and an indexed variable pushes a placeholder that its
 * closing token swaps for the element's value. Text lives in numbered slots that entries point to,
 * and a false return passes straight up through the helpers to end the evaluation. run_fast()
 * computes steps decoded earlier on a local array and then stores its result in the same bottom
 * entry. Both also record the last variable touched, which belongs to the latest evaluation and is
 * overwritten by the next.
 */
#include "vm/core/expression.h"

#include <cstring>

#include "base/cp932.h"
#include "vm/core/int_ops.h"
#include "vm/core/messages.h"
#include "vm/core/text_value.h"
#include "vm/core/vm.h"

namespace kivra::vm {

// Slot 0 is created but not handed out, because an entry with slot 0 is a number. Reserving the
// full stack here means later pushes do not move it.
ExpressionMachine::ExpressionMachine(Vm& vm) : vm_(vm) {
  stack_.reserve(max_stack_entries);
  slots_.resize(1);
  open_.reserve(16);
}

// Returns false in either mode, so a caller can report and leave in one statement.
bool ExpressionMachine::fail(int message) {
  if (mode_ == EvalMode::constants_only) {
    failed_quietly_ = true;
    return false;
  }
  vm_.error(message, {});
  return false;
}

// An entry carries its value both as integer and as real, so an operator can pick the half that
// its arithmetic needs without converting.
bool ExpressionMachine::push_number(std::int64_t i, double r) {
  if (stack_.size() >= max_stack_entries) return fail(msg::bad_expression);
  stack_.push_back(Entry{i, r, 0});
  return true;
}

bool ExpressionMachine::push_real(double v) { return push_number(real_to_int(v), v); }

// Pushes the entry first and returns its empty text for the caller to fill. The pointer holds
// until the next call, which may grow slots_ and move the strings.
std::string* ExpressionMachine::new_text() {
  // Slots are counted per evaluation, not per live entry: popping a text does not give its slot
  // back. Both limits are tested before anything changes.
  if (next_slot_ > max_text_slots || stack_.size() >= max_stack_entries) {
    fail(msg::bad_expression);
    return nullptr;
  }
  if (slots_.size() <= next_slot_) {
    slots_.emplace_back();
    slots_.back().reserve(max_text_bytes + 1);
  }
  const auto slot = static_cast<std::uint16_t>(next_slot_++);
  stack_.push_back(Entry{0, 0.0, slot});
  std::string* s = &slots_[slot];
  s->clear();
  return s;
}

namespace {

// Low byte first: the bytes 0x34 0x12 give 0x1234.
std::uint16_t read_u16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

// Copies the bytes instead of casting the pointer, since a payload may start at any address after
// its three-byte header.
template <class T> T read_le(const std::uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);  // the engine runs on little-endian hosts only
  return v;
}

}  // namespace

// Everything left by the previous evaluation is dropped first, including its result text, so views
// from result_text() must be used before the next run.
bool ExpressionMachine::run(std::span<const std::uint8_t> tokens, bool real_arithmetic, EvalMode mode) {
  real_ = real_arithmetic;
  mode_ = mode;
  failed_quietly_ = false;
  stack_.clear();
  open_.clear();
  next_slot_ = 1;
  reset_last();

  const std::uint8_t* p = tokens.data();
  std::size_t left = tokens.size();
  while (left > 0) {
    // The header must be complete before its length is read. It also keeps left - 3 below from
    // wrapping round to a huge size.
    if (left < 3) return fail(msg::bad_expression);
    const char op = static_cast<char>(p[0]);
    const std::size_t size = read_u16(p + 1);
    if (size > left - 3) return fail(msg::bad_expression);
    const std::span<const std::uint8_t> payload(p + 3, size);
    bool ok = true;
    switch (op) {
      case 'B':
        // The cast keeps the sign, so the byte 0xFF pushes -1. Payload bytes beyond the ones
        // needed are skipped, because the advance uses the token's own length.
        ok = size >= 1 ? push_integer(static_cast<std::int8_t>(payload[0])) : fail(msg::bad_expression);
        break;
      case 'W':
        ok = size >= 2 ? push_integer(read_le<std::int16_t>(payload.data())) : fail(msg::bad_expression);
        break;
      case 'I':
        ok = size >= 4 ? push_integer(read_le<std::int32_t>(payload.data())) : fail(msg::bad_expression);
        break;
      case 'L':
        ok = size >= 8 ? push_integer(read_le<std::int64_t>(payload.data())) : fail(msg::bad_expression);
        break;
      case 'F':
        ok = size >= 8 ? push_real(read_le<double>(payload.data())) : fail(msg::bad_expression);
        break;
      case 'M': ok = text_literal(payload); break;
      case 'H':
      case 'V':
      case 'v': ok = variable_token(op, payload); break;
      case ')': ok = close_index(); break;
      case 'R':
      case 's':
      case 'i': ok = unary(op); break;
      case '+': case '-': case '*': case '/': case '%':
      case '=': case '!': case '<': case '>': case 'S': case 'Z':
      case '&': case '|': case 'A': case 'O': case '^':
        ok = binary(op);
        break;
      // A separator needs no work: the values on both sides simply stay on the stack, where
      // close_index() counts them as separate indexes.
      case ',': break;
      default: ok = fail(msg::bad_expression); break;
    }
    if (!ok) return false;
    p += 3 + size;
    left -= 3 + size;
  }
  // An index that was opened must also be closed. Extra values above the bottom entry are no
  // error; the result is the first one.
  if (!open_.empty()) return fail(msg::bad_expression);
  return true;
}

// The first payload byte is the delimiter, and the text runs to its next occurrence or to the
// payload's end. Text beyond the byte limit is cut without a report.
bool ExpressionMachine::text_literal(std::span<const std::uint8_t> payload) {
  std::string* out = new_text();
  if (!out) return false;
  if (payload.empty()) return true;
  const std::uint8_t delimiter = payload[0];
  std::size_t k = 1;
  while (k < payload.size() && payload[k] != delimiter) {
    std::uint8_t b = payload[k];
    // Double-byte characters are tested before anything else, because a trail byte can equal a
    // backslash (0x5C) and must not be read as an escape. A lead byte with nothing after it is
    // copied as a single byte.
    if (cp932::is_lead_byte(b) && k + 1 < payload.size()) {
      // Stops before the pair rather than storing half a character at the limit.
      if (out->size() + 2 > max_text_bytes) break;
      out->push_back(static_cast<char>(b));
      out->push_back(static_cast<char>(payload[k + 1]));
      k += 2;
      continue;
    }
    // Escapes: n and t become newline and tab, and another character stands for itself, so two
    // backslashes give one.
    if (b == '\\' && k + 1 < payload.size() && payload[k + 1] != delimiter) {
      ++k;
      b = payload[k];
      if (b == 'n') b = '\n';
      else if (b == 't') b = '\t';
      if (cp932::is_lead_byte(b) && k + 1 < payload.size()) continue;  // copied whole above
    } else if (b == '\\') {
      // The loop then meets the delimiter and ends, so a delimiter cannot be escaped into the
      // text.
      ++k;  // a backslash before the delimiter (or the end) is dropped
      continue;
    }
    if (out->size() + 1 > max_text_bytes) break;
    out->push_back(static_cast<char>(b));
    ++k;
  }
  return true;
}

bool ExpressionMachine::variable_token(char op, std::span<const std::uint8_t> payload) {
  if (payload.size() < 3) return fail(msg::bad_expression);
  // Tested before the number is looked up, so even an unknown variable fails without a report
  // here.
  if (mode_ == EvalMode::constants_only) {
    failed_quietly_ = true;
    return false;
  }
  const std::uint8_t prefix = payload[0];
  const std::uint32_t number = read_u16(payload.data() + 1);
  auto& table = vm_.variables();
  if (number >= table.size()) return fail(msg::undeclared_variable);
  if (op == 'V') {
    // The placeholder goes on before its position is recorded, so base names it and the indexes
    // follow from base + 1. While open_ is not empty, real_mode() is false, which makes the index
    // arithmetic integer.
    if (!push_number(0, 0.0)) return false;
    open_.push_back(OpenIndex{stack_.size() - 1, number, prefix});
    return true;
  }
  // Names the variable as a whole for a command to act on. No element is read and the pushed 0
  // only fills the entry.
  if (op == 'v') {
    last_ = LastAccess{};
    last_.valid = true;
    last_.variable = number;
    last_.whole = true;
    return push_number(0, 0.0);
  }
  // The variable is about to be shaped, so it is neither read nor required to be declared; the
  // index count of 0 records that none were given.
  if (mode_ == EvalMode::declaration) {
    last_ = LastAccess{};
    last_.valid = true;
    last_.variable = number;
    return push_number(0, 0.0);
  }
  return push_variable(number, prefix, 0);
}

// The number must already be within the variable table; both callers get it from
// variable_token()'s check.
bool ExpressionMachine::push_variable(std::uint32_t number, std::uint8_t prefix, std::int64_t element) {
  const Variable& v = vm_.variables()[number];
  if (number >= first_script_variable && !v.declared()) return fail(msg::undeclared_variable);
  reset_last();
  last_.valid = true;
  last_.variable = number;
  last_.element = element;
  last_.reference_kind = prefix == 0x60 ? 1 : prefix == 0x23 ? 2 : 0;
  // With either prefix the value is the packed variable and element, not the contents, so this
  // comes before any read.
  if (last_.reference_kind != 0) {
    const std::int64_t ref = make_reference(number, static_cast<std::uint32_t>(element));
    return push_integer(ref);
  }
  const auto e = static_cast<std::uint32_t>(element);
  // An indirect variable named without indexes arrives here with element 0, which is then taken as
  // its reference.
  if (is_indirect_system_variable(number)) return push_indirect(number, prefix, element);
  if (number < first_script_variable) {
    SystemVariables& sys = vm_.system_variables();
    switch (v.type) {
      case type_real: return push_real(sys.read_real(vm_, number, e));
      case type_text: {
        std::string* out = new_text();
        if (!out) return false;
        sys.read_text(vm_, number, e, *out);
        truncate_text(*out);
        return true;
      }
      default: return push_integer(sys.read_integer(vm_, number, e));
    }
  }
  // Guards the vector indexing below: an element the variable lacks reads as the number 0,
  // whatever the variable's type.
  if (!v.has_element(element)) return push_integer(0);
  switch (v.type) {
    case type_integer: return push_integer(v.integers[e]);
    case type_real: return push_real(v.reals[e]);
    default: {
      std::string* out = new_text();
      if (!out) return false;
      const std::string& t = v.texts[e];
      // The text is copied into the slot because '+' appends to its left operand in place, which
      // must not alter the variable.
      out->assign(t, 0, text_cut_length(t));
      return true;
    }
  }
}

bool ExpressionMachine::close_index() {
  if (open_.empty()) return fail(msg::bad_expression);
  // Copied, since the pop below ends the original.
  const OpenIndex open = open_.back();
  // Cannot go negative: unary() and binary() refuse to consume the placeholder, so the stack still
  // holds at least base + 1 entries.
  const std::size_t count = stack_.size() - open.base - 1;
  for (std::size_t k = open.base + 1; k < stack_.size(); ++k)
    if (stack_[k].slot != 0) return fail(msg::text_for_number);
  open_.pop_back();
  const Variable& v = vm_.variables()[open.variable];

  if (mode_ == EvalMode::declaration) {
    // Checked before the copy because last_.indexes has room for max_dimensions values.
    if (count > max_dimensions) return fail(msg::index_count);
    last_ = LastAccess{};
    last_.valid = true;
    last_.variable = open.variable;
    last_.index_count = static_cast<std::uint8_t>(count);
    for (std::size_t k = 0; k < count; ++k) last_.indexes[k] = stack_[open.base + 1 + k].i;
    stack_.resize(open.base);
    return push_number(0, 0.0);
  }
  if (is_indirect_system_variable(open.variable)) return close_indirect(open, count);
  if (open.variable >= first_script_variable && !v.declared()) return fail(msg::undeclared_variable);
  if (count != v.dimension_count) return fail(msg::index_count);
  std::uint64_t element = 0;
  for (std::size_t k = 0; k < count; ++k) {
    // As unsigned, a negative index becomes huge, so one comparison catches both ends of the
    // range.
    const auto index = static_cast<std::uint64_t>(stack_[open.base + 1 + k].i);
    if (index >= v.dimensions[k]) return fail(msg::index_out_of_range);
    // The last dimension varies fastest: with dimensions 3 and 4, indexes 2 and 1 give 2 * 4 + 1 =
    // element 9.
    element = element * v.dimensions[k] + index;
  }
  // Drops the placeholder together with the indexes, so the element's value lands where the
  // placeholder stood.
  stack_.resize(open.base);
  return push_variable(open.variable, open.prefix, static_cast<std::int64_t>(element));
}

// The first index is the reference; the indexes after it step through the
// referenced variable's last dimensions from the referenced element on. An
// element that falls outside the variable is kept as such, so it reads 0
// and takes no writes.
bool ExpressionMachine::close_indirect(const OpenIndex& open, std::size_t count) {
  const std::size_t first = open.base + 1;
  std::int64_t reference = count > 0 ? stack_[first].i : 0;
  if (count > 1) {
    const Variable* target = vm_.variable(reference_variable(reference));
    const std::size_t extra = count - 1;
    std::uint64_t offset = 0;
    bool inside = target && target->declared() && extra <= target->dimension_count;
    for (std::size_t k = 0; inside && k < extra; ++k) {
      // Takes the last dimensions, as many as there are extra indexes. For dimensions 2, 3, 4 and
      // a reference to element 12, extra indexes 1 and 2 use 3 and 4: the offset is 1 * 4 + 2 = 6
      // and the element 18.
      const std::uint32_t dim = target->dimensions[target->dimension_count - extra + k];
      const auto index = static_cast<std::uint64_t>(stack_[first + 1 + k].i);
      if (index >= dim) inside = false;
      else offset = offset * dim + index;
    }
    // Added in 64 bits, so a large offset cannot wrap back to a valid element before the
    // comparison below.
    const std::uint64_t element = reference_element(reference) + offset;
    const std::uint32_t number = reference_variable(reference);
    reference = (inside && element < target->element_count)
                    ? make_reference(number, static_cast<std::uint32_t>(element))
                    : make_reference(number, 0xFFFFFFFFu);
  }
  stack_.resize(open.base);
  return push_indirect(open.variable, open.prefix, reference);
}

// Reads through an indirect system variable. For 50, 51 and 52 the
// referenced element becomes the last access, so a command that writes its
// result back writes that element. References below 1000 read 0.
bool ExpressionMachine::push_indirect(std::uint32_t number, std::uint8_t prefix, std::int64_t reference) {
  const std::uint32_t target_number = reference_variable(reference);
  const std::uint32_t element = reference_element(reference);
  const Variable* target = target_number >= first_script_variable ? vm_.variable(target_number) : nullptr;
  // Unlike a direct access, a reference to an undeclared variable is not reported; it reads as if
  // there were no target.
  if (target && !target->declared()) target = nullptr;
  reset_last();
  last_.valid = true;
  last_.variable = number;
  // Asks for the referenced variable's type, so it returns before the last access is redirected to
  // that variable.
  if (number == 70) return push_integer(target ? target->type : 0);
  if (target) {
    last_.variable = target_number;
    last_.element = element;
    last_.indirect = static_cast<std::uint8_t>(number);
  }
  last_.reference_kind = prefix == 0x60 ? 1 : prefix == 0x23 ? 2 : 0;
  // Built after the redirection: with a target it refers to the target's element, otherwise to the
  // indirect variable itself.
  if (last_.reference_kind != 0) return push_integer(make_reference(last_.variable, static_cast<std::uint32_t>(last_.element)));
  const bool inside = target && target->has_element(element);
  // Gives text in every case; a missing element or a numeric target yields an empty one.
  if (number == 52) {
    std::string* out = new_text();
    if (!out) return false;
    if (inside && target->type == type_text) {
      const std::string& t = target->texts[element];
      out->assign(t, 0, text_cut_length(t));
    }
    return true;
  }
  // The zero is pushed in the kind the variable promises: real for 51, integer for the rest.
  if (!inside) return number == 51 ? push_real(0.0) : push_integer(0);
  if (number == 51) {
    if (target->type == type_real) return push_real(target->reals[element]);
    if (target->type == type_integer) return push_real(static_cast<double>(target->integers[element]));
    return push_real(0.0);
  }
  if (target->type == type_integer) return push_integer(target->integers[element]);
  if (target->type == type_real) return push_integer(real_to_int(target->reals[element]));
  return push_integer(0);
}

bool ExpressionMachine::unary(char op) {
  // Inside an open index the operand must lie above the placeholder, so an operator cannot reach
  // values outside the brackets.
  if (stack_.empty() || (!open_.empty() && stack_.size() <= open_.back().base + 1))
    return fail(msg::bad_expression);
  Entry& e = stack_.back();
  switch (op) {
    case 'R':
      if (e.slot != 0) return fail(msg::text_for_number);
      // Arithmetic updates just the half in use and leaves the other stale. A result must
      // therefore be read as real after real arithmetic and as integer otherwise.
      if (real_mode()) e.r = -e.r;
      else e.i = wrap_neg(e.i);
      return true;
    case 's': {
      if (e.slot != 0) return true;
      // Copied and popped before the text is made: the reference dies with the pop, and a full
      // stack then still has room for the replacement.
      const Entry value = e;
      stack_.pop_back();
      std::string* out = new_text();
      if (!out) return false;
      if (real_mode()) append_real(*out, value.r);
      else append_integer(*out, value.i);
      return true;
    }
    default: {  // 'i'
      if (e.slot == 0) return true;
      const ParsedNumber n = parse_number(slots_[e.slot]);
      if (!n.ok) return fail(msg::not_a_number);
      // The entry becomes a number in place, with both halves set so that either arithmetic can go
      // on with it.
      e.slot = 0;
      if (n.is_real) {
        e.r = n.real;
        e.i = real_to_int(n.real);
      } else {
        e.i = n.integer;
        e.r = static_cast<double>(n.integer);
      }
      return true;
    }
  }
}

bool ExpressionMachine::binary(char op) {
  // The lowest position this operator may use: the stack's bottom, or the first index after the
  // innermost placeholder.
  const std::size_t floor = open_.empty() ? 0 : open_.back().base + 1;
  if (stack_.size() < floor + 2) return fail(msg::bad_expression);
  // The left operand stays on the stack and is overwritten with the result; the right one is
  // copied because the pop removes it.
  Entry& a = stack_[stack_.size() - 2];
  const Entry b = stack_.back();
  stack_.pop_back();

  if (a.slot != 0 || b.slot != 0) {
    if (a.slot == 0 || b.slot == 0) return fail(msg::text_for_number);
    std::string& left = slots_[a.slot];
    const std::string& right = slots_[b.slot];
    int c = 0;
    switch (op) {
      case '+':
        // When the joined text would be too long, the left text stays as it was and the evaluation
        // goes on: 4000 bytes plus 200 stay 4000.
        if (left.size() + right.size() <= max_text_bytes) left += right;
        return true;
      case '=': case '!': case '<': case '>': case 'S': case 'Z':
        // Compares byte by byte, and a text that is the start of another sorts before it.
        c = std::string_view(left).compare(right);
        break;
      default: return fail(msg::text_for_number);
    }
    bool truth = false;
    switch (op) {
      case '=': truth = c == 0; break;
      case '!': truth = c != 0; break;
      case '<': truth = c < 0; break;
      case '>': truth = c > 0; break;
      case 'S': truth = c <= 0; break;
      default: truth = c >= 0; break;
    }
    // A comparison of texts leaves a number, so the slot is cleared and both halves are set.
    a = Entry{truth ? 1 : 0, truth ? 1.0 : 0.0, 0};
    return true;
  }

  numeric_binary(op, a.i, a.r, b.i, b.r, real_mode());
  return true;
}

// Shared by binary() and run_fast(), so the token form and the fast form give the same results.
void ExpressionMachine::numeric_binary(char op, std::int64_t& xi, double& xr, std::int64_t yi, double yr,
                                       bool real) {
  if (real) {
    double& x = xr;
    const double y = yr;
    switch (op) {
      case '+': x += y; break;
      case '-': x -= y; break;
      case '*': x *= y; break;
      // Real division by zero gives 0 and does not stop the evaluation.
      case '/': x = (y == 0.0) ? 0.0 : x / y; break;
      case '%': case 'A': case 'O': case '^': break;  // the left operand stays
      case '=': x = x == y; break;
      case '!': x = x != y; break;
      case '<': x = x < y; break;
      case '>': x = x > y; break;
      case 'S': x = x <= y; break;
      case 'Z': x = x >= y; break;
      case '&': x = (x != 0.0 && y != 0.0); break;
      default: x = (x != 0.0 || y != 0.0); break;  // '|'
    }
    return;
  }
  xi = integer_binary(op, xi, yi);
}

// Works on locals and touches neither stack_ nor last_, so a caller can try it and fall back
// without undoing anything.
bool ExpressionMachine::run_fast_integer(std::span<const FastStep> steps, std::int64_t& out) const {
  const auto& table = vm_.variables();
  auto variable = [&](std::uint16_t number, std::int64_t& value) {
    if (number >= table.size()) return false;
    const Variable& v = table[number];
    // A variable with no elements reads 0. Text has no number to give, so it makes the fast form
    // decline.
    if (v.type == type_integer) value = v.element_count ? v.integers[0] : 0;
    else if (v.type == type_real) value = real_to_int(v.element_count ? v.reals[0] : 0.0);
    else return false;
    return true;
  };
  // The commonest shapes without the step loop: a literal, a variable,
  // and a variable with one operator and a literal.
  if (steps.size() == 1 && steps[0].kind == FastStep::push_number) {
    out = steps[0].i;
    return true;
  }
  if (steps.size() == 1 && steps[0].kind == FastStep::push_variable) return variable(steps[0].variable, out);
  if (steps.size() == 3 && steps[0].kind == FastStep::push_variable && steps[1].kind == FastStep::push_number &&
      steps[2].kind == FastStep::binary) {
    std::int64_t x = 0;
    if (!variable(steps[0].variable, x)) return false;
    out = integer_binary(steps[2].op, x, steps[1].i);
    return true;
  }
  // Depth is not checked while running: the steps must be well-formed postfix with at least one
  // value and fit in max_fast_steps.
  std::int64_t st[max_fast_steps];
  std::size_t sp = 0;
  for (const FastStep& s : steps) {
    switch (s.kind) {
      case FastStep::push_number:
        st[sp++] = s.i;
        break;
      case FastStep::push_variable:
        if (!variable(s.variable, st[sp++])) return false;
        break;
      case FastStep::negate:
        st[sp - 1] = wrap_neg(st[sp - 1]);
        break;
      case FastStep::binary:
        // The right operand is on top: for 5, 3 and '-', sp drops to 1 and st[0] becomes 5 - 3 =
        // 2.
        --sp;
        st[sp - 1] = integer_binary(s.op, st[sp - 1], st[sp]);
        break;
      case FastStep::separator:
        break;
    }
  }
  out = st[0];
  return true;
}

// On a decline the stack is untouched but last_ may already have changed; run() resets it when it
// evaluates the tokens anew.
bool ExpressionMachine::run_fast(std::span<const FastStep> steps, bool real) {
  struct Value {  // left uninitialised: this runs for most instructions
    std::int64_t i;
    double r;
  };
  Value st[max_fast_steps];
  std::size_t sp = 0;
  reset_last();
  const auto& table = vm_.variables();
  if (steps.size() == 1 && steps[0].kind == FastStep::push_number) {
    // Most arguments are one literal: no loop, no dispatch.
    set_fast_result(steps[0].i, steps[0].r);
    return true;
  }
  for (const FastStep& s : steps) {
    switch (s.kind) {
      case FastStep::push_number:
        st[sp++] = Value{s.i, s.r};
        break;
      case FastStep::push_variable: {
        if (s.variable >= table.size()) return false;
        const Variable& v = table[s.variable];
        if (v.type == type_integer) {
          const std::int64_t x = v.element_count ? v.integers[0] : 0;
          st[sp++] = Value{x, static_cast<double>(x)};
        } else if (v.type == type_real) {
          const double d = v.element_count ? v.reals[0] : 0.0;
          st[sp++] = Value{real_to_int(d), d};
        } else {
          return false;
        }
        // Each variable overwrites the one before, so after "a + b" the last access is b, as it is
        // with tokens.
        last_.valid = true;
        last_.variable = s.variable;
        last_.element = 0;
        break;
      }
      case FastStep::negate: {
        Value& e = st[sp - 1];
        if (real) e.r = -e.r;
        else e.i = wrap_neg(e.i);
        break;
      }
      case FastStep::binary:
        --sp;
        numeric_binary(s.op, st[sp - 1].i, st[sp - 1].r, st[sp].i, st[sp].r, real);
        break;
      case FastStep::separator:
        break;
    }
  }
  set_fast_result(st[0].i, st[0].r);
  return true;
}

// Leaves the machine as a token run with one numeric result would: no open index, all text slots
// free again and a single entry whose slot 0 marks a number.
void ExpressionMachine::set_fast_result(std::int64_t i, double r) {
  open_.clear();
  next_slot_ = 1;
  if (stack_.empty()) {
    stack_.push_back(Entry{i, r, 0});
  } else {
    stack_.resize(1);
    stack_[0] = Entry{i, r, 0};
  }
}

}  // namespace kivra::vm
