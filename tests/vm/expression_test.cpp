/*
 * Feeds hand-built postfix tokens to the expression evaluator and checks the integer, real or text
 * result, the variable access it remembers and the messages it reports. The fixture's harness is
 * the shared state: its variables are filled before each test, and its reporter gathers reports
 * across evaluations. Results and the last access live in the evaluator, so they are read before
 * the next evaluation. Further tests check the text and integer helpers on their own and compare
 * the fast form with the token interpreter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "vm/core/int_ops.h"
#include "vm/core/messages.h"
#include "vm/core/text_value.h"
#include "vm_harness.h"

namespace kivra::vm::testing {
namespace {

constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// Operands go first and operators after them, so {7, 2} with {'/'} means 7 / 2, and {42, 3, 0}
// with {'%', '='} means 42 = (3 % 0).
Tokens ops(std::initializer_list<Tokens> parts, std::initializer_list<char> o) { return join(parts, o); }
Tokens raw(std::initializer_list<std::uint8_t> bytes) { return Tokens(bytes); }
Tokens lit(std::uint8_t delimiter, std::string_view body) {
  Tokens t{'M', 0, 0, delimiter};
  t.insert(t.end(), body.begin(), body.end());
  t.push_back(delimiter);
  // The length covers everything after the three-byte header, both delimiters included, and is
  // stored low byte first. A body of 6 bytes makes 11 bytes in all, so p is 8.
  const auto p = t.size() - 3;
  t[1] = static_cast<std::uint8_t>(p);
  t[2] = static_cast<std::uint8_t>(p >> 8);
  return t;
}

class Expressions : public ::testing::Test {
protected:
  // Variables are declared before the start and filled after it. A failed start is a fatal
  // failure, so the test body does not run on a half-prepared machine.
  void SetUp() override {
    h.declare_int(1000, 42);
    h.declare(1001, type_integer, {3, 4});
    h.declare(1002, type_text, {2});
    h.declare(1003, type_real, {}, 0);
    Script s;
    s.stop();
    ASSERT_TRUE(h.start(s));
    auto& a = h.vm.variables()[1001];
    // Elements count row by row: [1][2] of the 3 by 4 array is element 1 * 4 + 2 = 6 and holds
    // 106.
    for (std::uint32_t e = 0; e < a.element_count; ++e) a.integers[e] = 100 + e;
    h.vm.variables()[1002].texts = {"first", "second"};
    h.vm.variables()[1003].reals = {2.5};
  }
  Harness h;
};

TEST_F(Expressions, NumbersByArithmetic) {
  struct Case {
    const char* what;
    Tokens tokens;
    std::int64_t integer;  // integer arithmetic
    double real;           // real arithmetic
  };
  // In real arithmetic the remainder and the bit operators give back the left operand: -7 % 2 is
  // -7.0 and 6 A 3 is 6.0. Integer arithmetic truncates its operands first, so 0.5 & 1 is 0 there
  // but true in real arithmetic. A real literal out of range becomes kMin, while a number text
  // that is too large stops at kMax. A reference holds the variable number above the low 32 bits
  // and the element in them: element [2][1] of 1001 is (1001 << 32) + 9.
  const Case cases[] = {
      {"empty", {}, 0, 0.0},
      {"7/0", ops({num(7), num(0)}, {'/'}), 0, 0.0},
      {"-7/2", ops({num(-7), num(2)}, {'/'}), -3, -3.5},
      {"-7%2", ops({num(-7), num(2)}, {'%'}), -1, -7.0},
      {"7%0", ops({num(7), num(0)}, {'%'}), 0, 7.0},
      {"min/-1", ops({num(kMin), num(-1)}, {'/'}), kMin, 9223372036854775808.0},
      {"min%-1", ops({num(kMin), num(-1)}, {'%'}), 0, static_cast<double>(kMin)},
      {"max+1", ops({num(kMax), num(1)}, {'+'}), kMin, 9223372036854775808.0},
      {"min-1", ops({num(kMin), num(1)}, {'-'}), kMax, static_cast<double>(kMin)},
      {"max*2", ops({num(kMax), num(2)}, {'*'}), -2, 18446744073709551616.0},
      {"-min", ops({num(kMin)}, {'R'}), kMin, 9223372036854775808.0},
      {"2.9 literal", real(2.9), 2, 2.9},
      {"-2.9 literal", real(-2.9), -2, -2.9},
      {"1+2.5", ops({num(1), real(2.5)}, {'+'}), 3, 3.5},
      {"NaN", real(std::numeric_limits<double>::quiet_NaN()), kMin, std::numeric_limits<double>::quiet_NaN()},
      {"1e300", real(1e300), kMin, 1e300},
      {"6 A 3", ops({num(6), num(3)}, {'A'}), 2, 6.0},
      {"6 O 3", ops({num(6), num(3)}, {'O'}), 7, 6.0},
      {"6 ^ 3", ops({num(6), num(3)}, {'^'}), 5, 6.0},
      {"2<3", ops({num(2), num(3)}, {'<'}), 1, 1.0},
      {"3>3", ops({num(3), num(3)}, {'>'}), 0, 0.0},
      {"3S3", ops({num(3), num(3)}, {'S'}), 1, 1.0},
      {"2Z3", ops({num(2), num(3)}, {'Z'}), 0, 0.0},
      {"2=2", ops({num(2), num(2)}, {'='}), 1, 1.0},
      {"2!2", ops({num(2), num(2)}, {'!'}), 0, 0.0},
      {"2&0", ops({num(2), num(0)}, {'&'}), 0, 0.0},
      {"0|5", ops({num(0), num(5)}, {'|'}), 1, 1.0},
      {"0.5 & 1 (real truth)", ops({real(0.5), num(1)}, {'&'}), 0, 1.0},
      {"separator", ops({num(4), num(5)}, {',', '+'}), 9, 9.0},
      {"scalar", var(1000), 42, 42.0},
      {"array through H", var(1001), 100, 100.0},
      {"element [1][2]", element(1001, {1, 2}), 106, 106.0},
      {"real variable", var(1003), 2, 2.5},
      {"index uses integers", ops({element(1001, {0, 3}), real(0.5)}, {'+'}), 103, 103.5},
      {"reference", ExpressionEncoder().variable(1000, kbn::kPrefixReference).take(),
       std::int64_t{1000} << 32, 4294967296000.0},
      {"element reference",
       ExpressionEncoder().open_index(1001, kbn::kPrefixReference2).integer(2).integer(1).op(')').take(),
       (std::int64_t{1001} << 32) + 9, 4299262263305.0},
      {"text to number hex", ops({text("0x1F")}, {'i'}), 31, 31.0},
      {"text to number real", ops({text("12.9")}, {'i'}), 12, 12.9},
      {"longest prefix", ops({text("1-2")}, {'i'}), 1, 1.0},
      {"saturates", ops({text("99999999999999999999")}, {'i'}), kMax, 9223372036854775807.0},
      {"negative", ops({text("-45")}, {'i'}), -45, -45.0},
      {"i on a number", ops({num(5)}, {'i'}), 5, 5.0},
      {"text compare", ops({text("abc"), text("abd")}, {'<'}), 1, 1.0},
      {"text equal", ops({text("abc"), text("abc")}, {'='}), 1, 1.0},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(h.vm.evaluate_tokens(c.tokens, false)) << c.what;
    EXPECT_EQ(h.vm.expressions().result_integer(), c.integer) << c.what;
    ASSERT_TRUE(h.vm.evaluate_tokens(c.tokens, true)) << c.what;
    // NaN equals nothing, itself included, so the comparison below would fail on a correct result.
    if (std::isnan(c.real)) continue;
    EXPECT_DOUBLE_EQ(h.vm.expressions().result_real(), c.real) << c.what;
  }
  // Division by zero, overflow and NaN are ordinary results here: none of the rows may leave a
  // report.
  EXPECT_TRUE(h.reporter.requests.empty());
}

TEST_F(Expressions, Texts) {
  struct Case {
    const char* what;
    Tokens tokens;
    // Arithmetic used for the row. It decides how 's' writes a number: -12 becomes "-12" in
    // integer mode, 3 becomes "3.000000" in real mode.
    bool real;
    std::string expected;
  };
  // Two of these make 6000 bytes, more than a text may hold; the concatenation is then expected to
  // drop the right operand whole instead of cutting the sum.
  const std::string long_text(3000, 'x');
  // An unknown escape loses its backslash and keeps the letter, so \q gives q. A backslash does
  // not protect the delimiter: ab\"cd ends at the quote, and the backslash is dropped too. In the
  // double-byte character 95 5C the second byte is neither an escape nor the closing delimiter,
  // even where the delimiter is 5C itself.
  const Case cases[] = {
      {"literal", text("abc"), false, "abc"},
      {"number gives empty", num(5), false, ""},
      {"concatenation", ops({text("ab"), text("cd")}, {'+'}), false, "abcd"},
      {"integer to text", ops({num(-12)}, {'s'}), false, "-12"},
      {"real to text", ops({real(1.5)}, {'s'}), true, "1.500000"},
      {"integer in real arithmetic", ops({num(3)}, {'s'}), true, "3.000000"},
      {"text variable", var(1002), false, "first"},
      {"text element", element(1002, {1}), false, "second"},
      {"escapes", lit('"', "a\\\\b\\nc\\td\\qe"), false, "a\\b\nc\tdqe"},
      {"backslash before delimiter ends it", lit('"', "ab\\\"cd"), false, "ab"},
      {"trail byte 0x5C is no escape", lit('"', "\x95\x5C" "n"), false, "\x95\x5Cn"},
      {"trail byte equal to delimiter", lit('\x5C', "\x95\x5C"), false, "\x95\x5C"},
      {"3000+3000 keeps the left", ops({text(long_text), text(long_text)}, {'+'}), false, long_text},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(h.vm.evaluate_tokens(c.tokens, c.real)) << c.what;
    EXPECT_EQ(h.vm.expressions().result_text(), c.expected) << c.what;
  }
  EXPECT_TRUE(h.reporter.requests.empty());
}

TEST_F(Expressions, FailuresReportTheirMessage) {
  struct Case {
    const char* what;
    Tokens tokens;
    int message;
  };
  Tokens deep;
  for (int k = 0; k < 1024; ++k) {
    auto one = num(1);
    deep.insert(deep.end(), one.begin(), one.end());
  }
  Tokens many_texts;
  for (int k = 0; k < 1024; ++k) {
    auto one = ops({text("a")}, {','});
    many_texts.insert(many_texts.end(), one.begin(), one.end());
  }
  // The malformed rows differ: 'I' promises 4 payload bytes but has 2, 'B' ends inside its header,
  // and 'L' has the 2 bytes it promises but needs more. In the placeholder row the addition finds
  // only one value after the open bracket, so it would have to take the bracket's placeholder as
  // its left operand. Index 3 is out of range because the first dimension is 3.
  const Case cases[] = {
      {"unknown opcode", raw({'Q', 0, 0}), msg::bad_expression},
      {"payload past the end", raw({'I', 4, 0, 1, 2}), msg::bad_expression},
      {"short header", raw({'B', 1}), msg::bad_expression},
      {"payload too short", raw({'L', 2, 0, 1, 2}), msg::bad_expression},
      {"binary underflow", ops({num(1)}, {'+'}), msg::bad_expression},
      {"close without open", ops({num(1)}, {')'}), msg::bad_expression},
      {"open never closed", ExpressionEncoder().open_index(1001).integer(1).take(), msg::bad_expression},
      {"operator on the placeholder", ExpressionEncoder().open_index(1001).integer(1).op('+').op(')').take(),
       msg::bad_expression},
      {"stack overflow", deep, msg::bad_expression},
      {"text slots exhausted", many_texts, msg::bad_expression},
      {"text plus number", ops({text("a"), num(1)}, {'+'}), msg::text_for_number},
      {"text minus text", ops({text("a"), text("b")}, {'-'}), msg::text_for_number},
      {"negated text", ops({text("a")}, {'R'}), msg::text_for_number},
      {"text index", ExpressionEncoder().open_index(1002).op(')').take(), msg::index_count},
      {"text as index", join({ExpressionEncoder().open_index(1002).take(), text("0")}, {')'}),
       msg::text_for_number},
      {"too few indexes", element(1001, {1}), msg::index_count},
      {"too many indexes", element(1001, {1, 1, 1}), msg::index_count},
      {"index out of range", element(1001, {3, 0}), msg::index_out_of_range},
      {"negative index", element(1001, {0, -1}), msg::index_out_of_range},
      {"undeclared variable", var(1050), msg::undeclared_variable},
      {"variable past the table", var(60000), msg::undeclared_variable},
      {"1e5", ops({text("1e5")}, {'i'}), msg::not_a_number},
      {"double-byte", ops({text("\x82\xa0")}, {'i'}), msg::not_a_number},
      {"0x alone", ops({text("0x")}, {'i'}), msg::not_a_number},
      {"17 hex digits", ops({text("0x11112222333344445")}, {'i'}), msg::not_a_number},
  };
  for (const auto& c : cases) {
    // The rows share one harness, so earlier reports must go before exactly one new report can be
    // checked.
    h.reporter.requests.clear();
    EXPECT_FALSE(h.vm.evaluate_tokens(c.tokens, false)) << c.what;
    ASSERT_EQ(h.reporter.requests.size(), 1u) << c.what;
    EXPECT_EQ(h.reporter.requests[0].number, c.message) << c.what;
    EXPECT_TRUE(h.reporter.requests[0].fatal) << c.what;
  }
}

TEST_F(Expressions, LastAccessNamesTheOutermostVariable) {
  // a[b - 40][3] with b = 42: the access is a's element [2][3].
  const Tokens t = join({ExpressionEncoder().open_index(1001).take(), var(1000), num(40), ops({}, {'-'}),
                         ExpressionEncoder().integer(3).op(')').take()});
  ASSERT_TRUE(h.vm.evaluate_tokens(t, false));
  const LastAccess& last = h.vm.expressions().last();
  EXPECT_EQ(last.variable, 1001u);
  // 42 - 40 is 2, and with rows of 4 elements [2][3] is element 11.
  EXPECT_EQ(last.element, 2 * 4 + 3);
  EXPECT_FALSE(last.whole);
  ASSERT_TRUE(h.vm.evaluate_tokens(whole(1001), false));
  EXPECT_TRUE(h.vm.expressions().last().whole);
}

TEST_F(Expressions, ConstantsOnlyModeFailsSilentlyOnVariables) {
  // Variable 1000 is declared and evaluates to 42 in the default mode; here reading it only
  // returns false, with no report.
  EXPECT_FALSE(h.vm.evaluate_tokens(var(1000), false, EvalMode::constants_only));
  EXPECT_TRUE(h.vm.evaluate_tokens(ops({text("LA"), text("BEL")}, {'+'}), false, EvalMode::constants_only));
  EXPECT_EQ(h.vm.expressions().result_text(), "LABEL");
  EXPECT_TRUE(h.reporter.requests.empty());
}

TEST_F(Expressions, DeclarationModeCollectsUpToEightIndexes) {
  ExpressionEncoder e;
  e.open_index(1050);  // not declared yet: declaring it is the point
  for (int k = 1; k <= 8; ++k) e.integer(k);
  e.op(')');
  // In the default mode variable 1050 gives undeclared_variable; here its number and the index
  // values are only collected.
  ASSERT_TRUE(h.vm.evaluate_tokens(e.bytes(), false, EvalMode::declaration));
  const LastAccess& last = h.vm.expressions().last();
  EXPECT_EQ(last.variable, 1050u);
  ASSERT_EQ(last.index_count, 8);
  EXPECT_EQ(last.indexes[7], 8);

  ExpressionEncoder nine;
  nine.open_index(1050);
  for (int k = 1; k <= 9; ++k) nine.integer(k);
  nine.op(')');
  // One index too many is refused with a report, unlike a failure in constants-only mode. The list
  // holds this one message alone, so the evaluation with eight indexes reported nothing.
  EXPECT_FALSE(h.vm.evaluate_tokens(nine.bytes(), false, EvalMode::declaration));
  EXPECT_EQ(h.numbers(), std::vector<int>{msg::index_count});
}

TEST(TextValue, RealFormattingIgnoresTheLocaleAndHandlesExtremes) {
  EXPECT_EQ(real_text(0.1), "0.100000");
  EXPECT_EQ(real_text(-2.0), "-2.000000");
  EXPECT_EQ(real_text(1e20), "100000000000000000000.000000");
  EXPECT_EQ(real_text(std::numeric_limits<double>::infinity()), "inf");
  EXPECT_EQ(integer_text(kMin), "-9223372036854775808");
}

TEST(TextValue, TruncationKeepsDoubleByteCharactersWhole) {
  std::string s(4094, 'a');
  s += "\x82\xa0";  // 4096 bytes, the last character double-byte
  // A cut between the last two bytes would leave half a character, so both go and 4094 bytes
  // remain.
  truncate_text(s);
  EXPECT_EQ(s.size(), 4094u);
  std::string lone = "ab\x82";
  EXPECT_EQ(text_cut_length(lone, 3), 3u);  // a lone lead byte counts alone
}

// A C++ cast of an out-of-range double to an integer is undefined, so such values are given kMin
// instead, negative infinity among them.
TEST(IntOps, RealToIntegerNeverTraps) {
  EXPECT_EQ(real_to_int(9223372036854775807.0), kMin);  // rounds to 2^63
  EXPECT_EQ(real_to_int(-9223372036854775808.0), kMin);
  EXPECT_EQ(real_to_int(-std::numeric_limits<double>::infinity()), kMin);
  // The largest double below 2^63 is 2^63 - 1024; it still fits and must convert exactly.
  EXPECT_EQ(real_to_int(9.2233720368547748e18), 9223372036854774784);
  EXPECT_EQ(real_to_int(-0.9), 0);
  // The magnitude of kMin is 2^63, one more than kMax, so the absolute value wraps back to kMin.
  EXPECT_EQ(wrap_abs(kMin), kMin);
}

}  // namespace
}  // namespace kivra::vm::testing

namespace kivra::vm::testing {
namespace {

// The fast form decoded at load must give what the token interpreter gives,
// or decline.
TEST_F(Expressions, FastFormAgreesWithTheTokenInterpreter) {
  const Tokens cases[] = {
      num(5),
      ops({var(1000), num(3)}, {'%'}),
      ops({var(1000), num(3), num(0)}, {'%', '='}),
      ops({var(1003), real(0.75)}, {'*'}),
      ops({num(kMin), num(-1)}, {'/'}),
      ops({num(7), num(0)}, {'%'}),
      ops({real(7.5), num(2)}, {'%'}),
      ops({var(1000)}, {'R'}),
      ops({num(1), num(2)}, {',', '<'}),
      ops({real(std::numeric_limits<double>::quiet_NaN())}, {}),
  };
  for (const auto& t : cases) {
    std::vector<FastStep> pool;
    const FastForm form = compile_fast_form(t, pool);
    ASSERT_NE(form.count, 0);
    for (bool real_mode : {false, true}) {
      ASSERT_TRUE(h.vm.evaluate_tokens(t, real_mode));
      const std::int64_t i = h.vm.expressions().result_integer();
      const double r = h.vm.expressions().result_real();
      // Copied, not referenced: run_fast updates the same evaluator, and the comparison needs the
      // interpreter's access.
      const LastAccess last = h.vm.expressions().last();
      ASSERT_TRUE(h.vm.expressions().run_fast(pool, real_mode));
      EXPECT_EQ(h.vm.expressions().result_integer(), i);
      if (!std::isnan(r)) {
        EXPECT_EQ(h.vm.expressions().result_real(), r);
      }
      EXPECT_EQ(h.vm.expressions().last().valid, last.valid);
      EXPECT_EQ(h.vm.expressions().last().variable, last.variable);
      if (!real_mode) {
        std::int64_t only = 0;
        ASSERT_TRUE(h.vm.expressions().run_fast_integer(pool, only));
        EXPECT_EQ(only, i);
      }
    }
  }
  // Declined: texts, indexes, references, system variables, too long.
  Tokens long_one = num(1);
  // Eight rounds give 9 literals and 8 additions, 17 tokens, more than the form takes.
  for (int k = 0; k < 8; ++k) long_one = ops({long_one, num(1)}, {'+'});
  const Tokens declined[] = {text("a"), element(1001, {0, 0}), whole(1000), var(10),
                             ExpressionEncoder().variable(1000, kbn::kPrefixReference).take(),
                             ops({num(1)}, {'+'}), ops({num(1)}, {'s'}), long_one, {},
                             ops({}, {','})};
  for (const auto& t : declined) {
    std::vector<FastStep> pool;
    EXPECT_EQ(compile_fast_form(t, pool).count, 0);
  }
  // A text variable where the form expects a number: it declines at run time.
  std::vector<FastStep> pool;
  // compile_fast_form is given only the tokens, not the variable table, so a text variable looks
  // like any other and is accepted; its type comes to light when the form runs.
  const FastForm form = compile_fast_form(var(1002), pool);
  ASSERT_NE(form.count, 0);
  EXPECT_FALSE(h.vm.expressions().run_fast(pool, false));
  std::int64_t only = 0;
  EXPECT_FALSE(h.vm.expressions().run_fast_integer(pool, only));
  // Declining is silent: false comes back without a report.
  EXPECT_TRUE(h.reporter.requests.empty());
}

}  // namespace
}  // namespace kivra::vm::testing
