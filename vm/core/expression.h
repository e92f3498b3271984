#pragma once
// The expression machine: postfix tokens {u8 opcode; u16 payload length P;
// P payload bytes} run on one stack of at most 1023 entries with 1023 text
// slots of at most 4095 bytes, reused by every evaluation (nothing is
// allocated once warm). Arithmetic is integer or real for the whole
// evaluation, except inside an indexed access, which always uses integers.
// Every evaluation also records the last variable it touched (the target of
// commands that store results).
//
// Modes: normal; declaration (the indexes after a variable are collected as
// the new shape instead of being checked); constants-only (any variable
// token fails the evaluation silently, for resolving constant labels).
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vm/core/fast_expression.h"
#include "vm/core/variables.h"

namespace kivra::vm {

class Vm;

inline constexpr std::size_t max_stack_entries = 1023;
inline constexpr std::size_t max_text_slots = 1023;

// The last variable an evaluation touched.
struct LastAccess {
  bool valid = false;
  std::uint32_t variable = 0;
  std::int64_t element = 0;
  std::uint8_t reference_kind = 0;  // 1 for the prefix "`", 2 for "#"
  bool whole = false;               // named by the whole-variable token
  std::uint8_t indirect = 0;        // 50/51/52: reached through that system variable
  std::uint8_t index_count = 0;     // declaration mode: the collected shape
  std::array<std::int64_t, max_dimensions> indexes{};
};

enum class EvalMode : std::uint8_t { normal, declaration, constants_only };

class ExpressionMachine {
public:
  explicit ExpressionMachine(Vm& vm);

  // Runs the tokens; false after a report (constants-only: silently).
  bool run(std::span<const std::uint8_t> tokens, bool real_arithmetic,
           EvalMode mode = EvalMode::normal);

  // Runs a fast form; false (with nothing reported) when the tokens must
  // be run by run() instead.
  bool run_fast(std::span<const FastStep> steps, bool real_arithmetic);
  // The integer-arithmetic result of a fast form, for handlers that only
  // need the number: it leaves the result and the last access alone.
  // False when run_fast would decline (the caller then evaluates anew).
  bool run_fast_integer(std::span<const FastStep> steps, std::int64_t& out) const;

  // The bottom entry after a run (0 / "" for an empty expression).
  bool result_is_text() const { return !stack_.empty() && stack_[0].slot != 0; }
  std::int64_t result_integer() const { return stack_.empty() ? 0 : stack_[0].i; }
  double result_real() const { return stack_.empty() ? 0.0 : stack_[0].r; }
  std::string_view result_text() const {
    return result_is_text() ? std::string_view(slots_[stack_[0].slot]) : std::string_view();
  }
  const LastAccess& last() const { return last_; }

private:
  struct Entry {
    std::int64_t i = 0;
    double r = 0.0;
    std::uint16_t slot = 0;  // text slot, 0 for a number
  };
  struct OpenIndex {
    std::size_t base;  // stack position of the placeholder
    std::uint32_t variable;
    std::uint8_t prefix;
  };

  bool fail(int message);
  void set_fast_result(std::int64_t i, double r);  // the single entry of a fast run
  bool push_number(std::int64_t i, double r);
  bool push_integer(std::int64_t v) { return push_number(v, static_cast<double>(v)); }
  bool push_real(double v);
  std::string* new_text();
  bool push_variable(std::uint32_t number, std::uint8_t prefix, std::int64_t element);
  bool push_indirect(std::uint32_t number, std::uint8_t prefix, std::int64_t reference);
  bool close_indirect(const OpenIndex& open, std::size_t count);
  bool variable_token(char op, std::span<const std::uint8_t> payload);
  bool close_index();
  bool text_literal(std::span<const std::uint8_t> payload);
  bool unary(char op);
  bool binary(char op);
  static void numeric_binary(char op, std::int64_t& xi, double& xr, std::int64_t y, double yr, bool real);
  void reset_last() {
    last_.valid = false;
    last_.whole = false;
    last_.reference_kind = 0;
    last_.index_count = 0;
    last_.element = 0;
    last_.indirect = 0;
  }
  bool real_mode() const { return real_ && open_.empty(); }

  Vm& vm_;
  bool real_ = false;
  EvalMode mode_ = EvalMode::normal;
  bool failed_quietly_ = false;
  std::vector<Entry> stack_;
  std::vector<std::string> slots_;  // slot 0 unused
  std::size_t next_slot_ = 1;
  std::vector<OpenIndex> open_;
  LastAccess last_;
};

}  // namespace kivra::vm
