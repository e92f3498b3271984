// Infix expressions against hand-computed token bytes: literal widths,
// operator order, variable prefixes, indexed access, text literals and the
// automatic conversions with their evaluator type byte.
#include <gtest/gtest.h>

#include "tests/tools/test_helpers.h"
#include "tools/kvasm/expression.h"

namespace kivra::kvasm {
namespace {

using kivra::testing::hex_bytes;
using kivra::testing::hex_text;

VarScope test_scope() {
  VarScope s;
  s.by_name = [](std::string_view n) -> std::optional<VarInfo> {
    if (n == "x") return VarInfo{1000, ValueType::kInt};
    if (n == "r") return VarInfo{1001, ValueType::kReal};
    if (n == "t") return VarInfo{1002, ValueType::kText};
    if (n == "a") return VarInfo{1003, ValueType::kInt};
    return std::nullopt;
  };
  s.type_of = [](std::uint16_t n) { return n == 1001 ? ValueType::kReal : n == 1002 ? ValueType::kText : ValueType::kInt; };
  return s;
}

Encoded encode_text(const std::string& source, Expect expect) {
  Lexer lx(source);
  Expr e = parse_expression(lx, test_scope());
  EXPECT_TRUE(lx.at_end()) << source;
  return encode(e, expect);
}

struct Case {
  const char* source;
  Expect expect;
  const char* bytes;
  int type;
};

// x = H 00 E8 03, r = H 00 E9 03, t = H 00 EA 03, a = 1003 (EB 03).
const Case kCases[] = {
    // Integer literals take the smallest width that holds them.
    {"5", Expect::kInt, "42 0100 05", 1},
    {"-5", Expect::kInt, "42 0100 FB", 1},
    {"-128", Expect::kInt, "42 0100 80", 1},
    {"300", Expect::kInt, "57 0200 2C01", 1},
    {"70000", Expect::kInt, "49 0400 70110100", 1},
    {"5000000000", Expect::kInt, "4C 0800 00F2052A01000000", 1},
    {"-9223372036854775808", Expect::kInt, "4C 0800 0000000000000080", 1},
    {"0x7F", Expect::kInt, "42 0100 7F", 1},
    // A real anywhere outside an index selects real arithmetic.
    {"1.5", Expect::kInt, "46 0800 000000000000F83F", 2},
    {"x + r", Expect::kInt, "48 0300 00E803 48 0300 00E903 2B 0000", 2},
    // Postfix order and precedence.
    {"x + 1", Expect::kInt, "48 0300 00E803 42 0100 01 2B 0000", 1},
    {"x * 2 + 1", Expect::kInt, "48 0300 00E803 42 0100 02 2A 0000 42 0100 01 2B 0000", 1},
    {"x - (1 - 2)", Expect::kInt, "48 0300 00E803 42 0100 01 42 0100 02 2D 0000 2D 0000", 1},
    {"-x", Expect::kInt, "48 0300 00E803 52 0000", 1},
    {"-(5)", Expect::kInt, "42 0100 05 52 0000", 1},
    {"x <= 1 && x >= 0 || x != 2", Expect::kInt,
     "48 0300 00E803 42 0100 01 53 0000 48 0300 00E803 42 0100 00 5A 0000 26 0000 48 0300 00E803 42 0100 02 21 0000 7C 0000", 1},
    {"x & 3 | x ^ 1", Expect::kInt, "48 0300 00E803 42 0100 03 41 0000 48 0300 00E803 42 0100 01 5E 0000 4F 0000", 1},
    {"x == 1", Expect::kInt, "48 0300 00E803 42 0100 01 3D 0000", 1},
    {"x < 1", Expect::kInt, "48 0300 00E803 42 0100 01 3C 0000", 1},
    {"x / 2 % 3", Expect::kInt, "48 0300 00E803 42 0100 02 2F 0000 42 0100 03 25 0000", 1},
    // Variable prefixes, whole variables, numbered variables, indexes.
    {"`x", Expect::kInt, "48 0300 60E803", 1},
    {"#x", Expect::kInt, "48 0300 23E803", 1},
    {"@a", Expect::kInt, "76 0300 00EB03", 1},
    {"$1234", Expect::kInt, "48 0300 00D204", 1},
    {"a[1, x]", Expect::kInt, "56 0300 00EB03 42 0100 01 48 0300 00E803 29 0000", 1},
    {"`a[2]", Expect::kInt, "56 0300 60EB03 42 0100 02 29 0000", 1},
    {"a[t]", Expect::kInt, "56 0300 00EB03 48 0300 00EA03 69 0000 29 0000", 1},
    // An index is integer arithmetic: a real there does not change the type.
    {"a[1.5]", Expect::kInt, "56 0300 00EB03 46 0800 000000000000F83F 29 0000", 1},
    // Text literals: delimiter, escapes of single-byte \, LF and TAB only.
    {"\"ab\"", Expect::kText, "4D 0400 22 6162 22", 3},
    {"\"a\\\"b\"", Expect::kText, "4D 0500 27 612262 27", 3},
    {"\"a\\\\b\\n\\t\"", Expect::kText, "4D 0A00 22 615C5C625C6E5C74 22", 3},
    {"\"日本\"", Expect::kText, "4D 0600 22 93FA967B 22", 3},
    // A trail byte 0x5C (ソ = 83 5C) is not escaped.
    {"\"ソ\"", Expect::kText, "4D 0400 22 835C 22", 3},
    {"\"\\x81\\x40\"", Expect::kText, "4D 0400 22 8140 22", 3},
    // Automatic conversions.
    {"x", Expect::kText, "48 0300 00E803 73 0000", 3},
    {"r", Expect::kText, "48 0300 00E903 73 0000", 4},
    {"t", Expect::kInt, "48 0300 00EA03 69 0000", 1},
    {"t", Expect::kReal, "48 0300 00EA03 69 0000", 2},
    {"\"n=\" + x", Expect::kText, "4D 0400 22 6E3D 22 48 0300 00E803 73 0000 2B 0000", 3},
    {"x + t", Expect::kText, "48 0300 00E803 73 0000 48 0300 00EA03 2B 0000", 3},
    {"t + 1.5", Expect::kText, "48 0300 00EA03 46 0800 000000000000F83F 73 0000 2B 0000", 4},
    {"t == 5", Expect::kInt, "48 0300 00EA03 42 0100 05 73 0000 3D 0000", 1},
    {"t == t", Expect::kInt, "48 0300 00EA03 48 0300 00EA03 3D 0000", 1},
    {"t * 2", Expect::kInt, "48 0300 00EA03 69 0000 42 0100 02 2A 0000", 1},
    {"str(x)", Expect::kText, "48 0300 00E803 73 0000", 3},
    {"num(t) + 1", Expect::kInt, "48 0300 00EA03 69 0000 42 0100 01 2B 0000", 1},
    // Handler-evaluated and target arguments are written as they are.
    {"t", Expect::kAny, "48 0300 00EA03", 3},
    {"r", Expect::kAny, "48 0300 00E903", 2},
    {"t", Expect::kTarget, "48 0300 00EA03", 1},
    {"5", Expect::kReal, "42 0100 05", 2},
};

TEST(ExpressionEncoding, MatchesHandComputedBytes) {
  for (const Case& c : kCases) {
    Encoded e = encode_text(c.source, c.expect);
    EXPECT_EQ(hex_text(e.bytes), hex_text(hex_bytes(c.bytes))) << c.source;
    EXPECT_EQ(e.type, c.type) << c.source;
  }
}

TEST(ExpressionEncoding, DecodePrintEncodeGivesTheSameBytes) {
  auto scope = test_scope();
  auto name = [](std::uint16_t n) {
    return n == 1000 ? std::string("x") : n == 1001 ? "r" : n == 1002 ? "t" : n == 1003 ? "a" : "$" + std::to_string(n);
  };
  for (const Case& c : kCases) {
    Encoded e = encode_text(c.source, c.expect);
    auto tree = decode(e.bytes, scope.type_of);
    ASSERT_TRUE(tree) << c.source;
    auto text = print(*tree, name);
    ASSERT_TRUE(text) << c.source;
    Encoded again = encode_text(*text, c.expect);
    EXPECT_EQ(hex_text(again.bytes), hex_text(e.bytes)) << c.source << " printed as " << *text;
  }
}

TEST(ExpressionEncoding, DecodeRefusesWhatInfixCannotWrite) {
  auto types = [](std::uint16_t) { return ValueType::kInt; };
  const char* bad[] = {
      "",                               // nothing
      "42 0100 01 42 0100 02",          // two values left
      "2B 0000",                        // operator without operands
      "42 0200 0100",                   // B with a two-byte payload
      "2C 0000",                        // separator
      "58 0000",                        // unknown opcode
      "56 0300 00E803 29 0000",         // index access without an index
      "56 0300 00E803 42 0100 01",      // index access never closed
      "48 0300 00E8",                   // truncated token
      "4D 0300 22 61 27",               // literal whose delimiter never closes
  };
  for (const char* b : bad) EXPECT_FALSE(decode(hex_bytes(b), types)) << b;
}

TEST(ExpressionEncoding, ParseErrors) {
  const char* bad[] = {"x +", "(x", "nope", "a[1", "\"open", "99999999999999999999", "$70000", "1 +* 2"};
  for (const char* s : bad) {
    Lexer lx(s);
    EXPECT_THROW(
        {
          parse_expression(lx, test_scope());
          if (!lx.at_end()) throw SyntaxError("left over");
        },
        SyntaxError)
        << s;
  }
}

}  // namespace
}  // namespace kivra::kvasm
