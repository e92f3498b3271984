/*
 * Runs small scripts that reach other variables through the system variables 50, 51, 52 and 70,
 * whose first index is a packed reference to a variable and an element. Each test builds its
 * script with through, starts the harness, calls prepare to fill the target variables and then
 * runs one frame. Reads leave their results in variables from OUT on, where the test compares
 * them, while writes are checked in the targets themselves. Reads that find nothing suitable give
 * 0 or an empty text, but a write to a target of another type is reported.
 */
#include <gtest/gtest.h>

#include "system_harness.h"
#include "vm/core/messages.h"

namespace kivra::vm::testing {
namespace {

// IndirectHarness declares the first four as targets and leaves NONE undeclared.
constexpr std::uint16_t A = 1000, R = 1001, T = 1002, M = 1003, NONE = 1004;
constexpr std::uint16_t OUT = 1010;  // first of the results

// Builds the tokens of one indexed access: the reference to element e of the variable comes first,
// then the further indexes, then the closing parenthesis.
Tokens through(std::uint16_t indirect, std::uint32_t variable, std::uint32_t e,
               std::initializer_list<std::int64_t> more = {}) {
  ExpressionEncoder enc;
  enc.open_index(indirect);
  enc.integer(make_reference(variable, e));
  for (auto i : more) enc.integer(i);
  enc.op(')');
  return enc.take();
}

struct IndirectHarness : SystemHarness {
  IndirectHarness() {
    declare(A, type_integer, {4}, 0);
    declare(R, type_real, {2});
    declare(T, type_text, {2});
    declare(M, type_integer, {2, 3});
    // Sixteen integer results; the two reals and two texts follow at OUT + 16 to OUT + 19.
    for (std::uint16_t n = OUT; n < OUT + 16; ++n) declare_int(n);
    declare(OUT + 16, type_real);
    declare(OUT + 17, type_real);
    declare(OUT + 18, type_text);
    declare(OUT + 19, type_text);
  }
  // Call it after start and before frames, so that the script finds these values when it runs.
  void prepare() {
    auto& v = vm.variables();
    v[A].integers = {10, 11, -12, 13};
    // Negative with a fraction, so that truncation (-2) and rounding down (-3) give different
    // results.
    v[R].reals = {-2.75, 0.5};
    v[T].texts = {"t0", "t1"};
    v[M].integers = {0, 1, 2, 3, 4, 5};
  }
};

TEST(IndirectVariables, ReadTheReferencedElementByType) {
  IndirectHarness h;
  Script s;
  s.let(var(OUT + 0), through(50, A, 2));
  s.let(var(OUT + 1), through(50, R, 0));    // truncated toward zero
  s.let(var(OUT + 2), through(50, T, 0));    // a text: 0
  s.let(var(OUT + 3), through(50, 40, 0));   // below 1000: 0
  s.let(var(OUT + 4), through(50, A, 9));    // outside the variable: 0
  // M has 2 rows of 3, so {1, 2} is element 1 * 3 + 2 = 5. In the next line the reference already
  // points at element 3, and index 1 leads to element 4.
  s.let(var(OUT + 5), through(50, M, 0, {1, 2}));  // further indexes address M
  s.let(var(OUT + 6), through(50, M, 3, {1}));     // from the referenced row on
  s.let(var(OUT + 7), through(50, M, 0, {2, 0}));  // an index past its dimension: 0
  // 70 gives the type of the referenced variable: 1 integer, 2 real, 3 text, and 0 for NONE and
  // for number 49.
  s.let(var(OUT + 8), through(70, A, 0));
  s.let(var(OUT + 9), through(70, R, 0));
  s.let(var(OUT + 10), through(70, T, 0));
  s.let(var(OUT + 11), through(70, NONE, 0));
  s.let(var(OUT + 12), through(70, 49, 0));
  s.let(var(OUT + 13), var(50));  // no index: reference 0, below 1000
  s.let(var(OUT + 16), through(51, A, 3), 0, 2);
  s.let(var(OUT + 17), through(51, R, 1), 0, 2);
  s.let_text(var(OUT + 18), through(52, T, 1));
  s.let_text(var(OUT + 19), through(52, A, 1));
  s.stop();
  ASSERT_TRUE(h.start(s));
  h.prepare();
  h.frames(1);
  const std::int64_t expected[] = {-12, -2, 0, 0, 0, 5, 4, 0, 1, 2, 3, 0, 0, 0};
  for (int k = 0; k < 14; ++k) EXPECT_EQ(h.i(OUT + k), expected[k]) << k;
  EXPECT_DOUBLE_EQ(h.r(OUT + 16), 13.0);
  EXPECT_DOUBLE_EQ(h.r(OUT + 17), 0.5);
  EXPECT_EQ(h.t(OUT + 18), "t1");
  EXPECT_EQ(h.t(OUT + 19), "");
  EXPECT_TRUE(h.reporter.requests.empty());
}

TEST(IndirectVariables, WritesReachTheReferencedElement) {
  IndirectHarness h;
  Script s;
  s.let(through(50, A, 1), num(5), 1);         // the operator applies: 11 + 5
  s.let(through(50, M, 0, {1, 1}), num(-1));
  s.let(through(50, A, 9), num(5));            // outside: nothing
  // Operator 1 is the addition used on A above. Here it would give 0.5 + 2.0 = 2.5, but 2.0 is
  // expected.
  s.let(through(51, R, 1), real(2.0), 1, 2);   // 51 sets whatever the operator
  s.let_text(through(52, T, 0), text("new"));
  s.let(through(50, 40, 0), num(5));           // below 1000: nothing
  s.stop();
  ASSERT_TRUE(h.start(s));
  h.prepare();
  h.frames(1);
  EXPECT_EQ(h.vm.variables()[A].integers, (std::vector<std::int64_t>{10, 16, -12, 13}));
  EXPECT_EQ(h.vm.variables()[M].integers, (std::vector<std::int64_t>{0, 1, 2, 3, -1, 5}));
  EXPECT_DOUBLE_EQ(h.r(R, 1), 2.0);
  EXPECT_EQ(h.t(T, 0), "new");
  EXPECT_TRUE(h.reporter.requests.empty());
}

TEST(IndirectVariables, WriteOfAnotherTypeIsReported) {
  struct Case {
    std::uint16_t indirect, target;
  };
  for (const auto& c : {Case{50, R}, Case{51, A}, Case{52, A}, Case{50, T}}) {
    IndirectHarness h;
    Script s;
    if (c.indirect == 52) s.let_text(through(52, c.target, 0), text("x"));
    else s.let(through(c.indirect, c.target, 0), num(1), 0, c.indirect == 51 ? 2 : 1);
    // Shows whether the script went on: OUT must still be 0, so the refused write stops it before
    // this line.
    s.let(var(OUT), num(1));
    s.stop();
    ASSERT_TRUE(h.start(s));
    h.prepare();
    h.frames(1);
    EXPECT_EQ(h.numbers(), std::vector<int>{msg::indirect_wrong_type}) << c.indirect << " " << c.target;
    EXPECT_EQ(h.i(OUT), 0);
    EXPECT_EQ(h.vm.variables()[A].integers[0], 10);
  }
}

}  // namespace
}  // namespace kivra::vm::testing
