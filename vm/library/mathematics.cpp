// Mathematics (60): the functions of <cmath>, a bounded random integer,
// CRC-32 and text arithmetic, stored into the result element (an integer
// variable takes a real truncated toward zero).
#include <cmath>

#include "base/hashes.h"
#include "vm/core/int_ops.h"
#include "vm/library/argument_access.h"
#include "vm/library/library_commands.h"
#include "vm/library/random_range.h"
#include "vm/library/text_arithmetic.h"

namespace kivra::vm::library {

namespace {

namespace ids = args::math;
enum : std::uint8_t { a_result = ids::var, a_x = ids::x, a_y = ids::y, a_text = ids::text };

using Unary = double (*)(double);

enum class Kind : std::uint8_t { unary, atan2, absolute, power, random, crc, arithmetic };

struct Operation {
  std::uint8_t option;
  Kind kind;
  Unary f = nullptr;
};

// In the order the options are looked at: the first one present wins.
constexpr Operation operations[] = {
    {ids::sin, Kind::unary, [](double x) { return std::sin(x); }},
    {ids::cos, Kind::unary, [](double x) { return std::cos(x); }},
    {ids::tan, Kind::unary, [](double x) { return std::tan(x); }},
    {ids::asin, Kind::unary, [](double x) { return std::asin(x); }},
    {ids::acos, Kind::unary, [](double x) { return std::acos(x); }},
    {ids::sinh, Kind::unary, [](double x) { return std::sinh(x); }},
    {ids::cosh, Kind::unary, [](double x) { return std::cosh(x); }},
    {ids::tanh, Kind::unary, [](double x) { return std::tanh(x); }},
    {ids::atan, Kind::unary, [](double x) { return std::atan(x); }},
    {ids::atan2, Kind::atan2},
    {ids::sqrt, Kind::unary, [](double x) { return std::sqrt(x); }},
    {ids::abs, Kind::absolute},
    {ids::exp, Kind::unary, [](double x) { return std::exp(x); }},
    {ids::log, Kind::unary, [](double x) { return std::log(x); }},
    {ids::log10, Kind::unary, [](double x) { return std::log10(x); }},
    {ids::pow, Kind::power},
    {ids::random, Kind::random},
    {ids::crc32, Kind::crc},
    {ids::eval, Kind::arithmetic},
};

int store_real(Vm& vm, const Target& t, double v) { return vm.store_real(t.variable, t.element, v) ? 0 : -1; }
int store_integer(Vm& vm, const Target& t, std::int64_t v) {
  return vm.store_integer(t.variable, t.element, v) ? 0 : -1;
}

int unary(Vm& vm, const Target& t, Unary f) {
  double x = 0;
  if (!real_argument(vm, a_x, x)) return -1;
  return store_real(vm, t, f(x));
}

// An operand in integer arithmetic (type bytes 0, 1, 3) takes the integer
// form, exact over the whole 64-bit range and stored as an integer; one in
// real arithmetic (2, 4) the real form. Other type bytes store nothing.
int absolute(Vm& vm, const Target& t) {
  const compiled::ArgumentRecord* rec = vm.args().record(a_x);
  const std::uint8_t type = rec ? rec->type : 0;
  if (type == 0 || type == 1 || type == 3) {
    std::int64_t x = 0;
    if (rec && !vm.eval_integer(*rec, x)) return -1;
    return store_integer(vm, t, wrap_abs(x));
  }
  if (type == 2 || type == 4) {
    double x = 0;
    if (!real_argument(vm, a_x, x)) return -1;
    return store_real(vm, t, std::fabs(x));
  }
  return 0;
}

}  // namespace

int mathematics(Vm& vm) {
  if (!vm.decode_arguments(Command::math)) return -1;
  const auto target = target_of(vm, a_result);
  if (!target) return 0;
  const Target& t = *target;
  const DecodedArguments& a = vm.args();
  for (const Operation& op : operations) {
    if (!a.given(op.option)) continue;
    switch (op.kind) {
      case Kind::unary: return unary(vm, t, op.f);
      case Kind::atan2:
      case Kind::power: {
        double x = 0, y = 0;
        if (!real_argument(vm, a_x, x) || !real_argument(vm, a_y, y)) return -1;
        return store_real(vm, t, op.kind == Kind::atan2 ? std::atan2(x, y) : std::pow(x, y));
      }
      case Kind::absolute: return absolute(vm, t);
      case Kind::random: {
        std::int64_t x = 0, y = 0;
        const compiled::ArgumentRecord* rx = a.record(a_x);
        const compiled::ArgumentRecord* ry = a.record(a_y);
        if ((rx && !vm.eval_integer(*rx, x)) || (ry && !vm.eval_integer(*ry, y))) return -1;
        return store_integer(vm, t, random_between(x, y, static_cast<std::uint32_t>(vm.shared().random_generator())));
      }
      case Kind::crc:
      case Kind::arithmetic: {
        std::string text;
        if (!text_argument(vm, a_text, text)) return -1;
        return store_integer(vm, t, op.kind == Kind::crc ? static_cast<std::int64_t>(crc32(text))
                                                         : text_arithmetic(text));
      }
    }
  }
  return 0;
}

}  // namespace kivra::vm::library
