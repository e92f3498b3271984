// Expression tokens written by the encoder, and the load-time reading of
// constant label texts.
#include <gtest/gtest.h>

#include "tools/kbn/expression_encoder.h"
#include "vm/compiled/constant_text.h"

namespace kivra::compiled {
namespace {

using Bytes = std::vector<std::uint8_t>;
using kbn::ExpressionEncoder;

// A token is an opcode byte, a 16-bit little-endian payload length and the payload, so {'W', 2, 0,
// 0x80, 0x00} is 128 in two bytes. The values sit at the edges of the signed ranges: 128 no longer
// fits one byte, because 0x80 there already means -128.
TEST(ExpressionEncoder, IntegersTakeTheSmallestWidth) {
  struct Case {
    std::int64_t value;
    Bytes bytes;
  } cases[] = {
      {0, {'B', 1, 0, 0}},
      {-128, {'B', 1, 0, 0x80}},
      {128, {'W', 2, 0, 0x80, 0x00}},
      {-32769, {'I', 4, 0, 0xFF, 0x7F, 0xFF, 0xFF}},
      {0x80000000LL, {'L', 8, 0, 0, 0, 0, 0x80, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(ExpressionEncoder().integer(c.value).bytes(), c.bytes) << c.value;
}

TEST(ExpressionEncoder, VariablesOperatorsAndReals) {
  ExpressionEncoder e;
  // Each call appends to the same buffer, so the bytes follow call order, with the index between
  // the opening token and ')'. Operators carry a zero length. 1234 is 0x04D2 and 1000 is 0x03E8,
  // both stored low byte first.
  e.open_index(1234, kbn::kPrefixReference).integer(1).op(')').variable(1000).op('+').real(1.0);
  EXPECT_EQ(e.bytes(), (Bytes{'V', 3, 0, 0x60, 0xD2, 0x04, 'B', 1, 0, 1, ')', 0, 0, 'H', 3, 0, 0, 0xE8, 0x03,
                              '+', 0, 0, 'F', 8, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
}

TEST(ExpressionEncoder, TextDelimiterAndEscapes) {
  struct Case {
    std::string text;
    Bytes bytes;
  } cases[] = {
      {"ab", {'M', 4, 0, '"', 'a', 'b', '"'}},
      {"say \"hi\"", {'M', 10, 0, '\'', 's', 'a', 'y', ' ', '"', 'h', 'i', '"', '\''}},
      {"a\\b\nc\t", {'M', 11, 0, '"', 'a', '\\', '\\', 'b', '\\', 'n', 'c', '\\', 't', '"'}},
      // The trail byte 0x5C of a double-byte character is not a backslash.
      {"\x95\x5C", {'M', 4, 0, '"', 0x95, 0x5C, '"'}},
      // A trail byte equal to the preferred delimiter does not rule it out.
      {"\x81\x22", {'M', 4, 0, '"', 0x81, 0x22, '"'}},
      {"", {'M', 2, 0, '"', '"'}},
  };
  // Payload lengths count both delimiters and the added backslashes: the third text has 6
  // characters, 3 of them escaped, so 6 + 3 + 2 = 11.
  for (const auto& c : cases) {
    ExpressionEncoder e;
    ASSERT_TRUE(e.text(c.text));
    EXPECT_EQ(e.bytes(), c.bytes) << c.text;
    EXPECT_EQ(constant_text_value(e.bytes()), c.text);
  }
  // A refused text must add nothing to the encoder. The NUL case passes an explicit length, since
  // a string built from the literal alone would stop at the NUL.
  ExpressionEncoder e;
  EXPECT_FALSE(e.text("lone lead \x81"));
  EXPECT_FALSE(e.text(std::string("nul\0", 4)));
  EXPECT_TRUE(e.bytes().empty());
}

TEST(ExpressionEncoder, TextUsingEveryReadableDelimiterStillEncodes) {
  std::string text = "\"'|`~^#@ and more";
  ExpressionEncoder e;
  ASSERT_TRUE(e.text(text));
  // Only the decoded value is compared, so the test does not pin down which delimiter is used once
  // all of these occur in the text.
  EXPECT_EQ(constant_text_value(e.bytes()), text);
}

TEST(ConstantText, OnlyLiteralsAndConcatenationAreConstant) {
  auto text = [](std::string_view s) { return kbn::text_expression(s); };
  auto join = [](std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  const Bytes plus = {'+', 0, 0}, comma = {',', 0, 0};
  // nullopt stands both for damaged tokens and for well-formed expressions, such as a number, that
  // do not give a constant text.
  struct Case {
    const char* what;
    Bytes expr;
    std::optional<std::string> value;
  } cases[] = {
      {"literal", text("SCENE"), "SCENE"},
      {"concatenation", join({text("SC"), text("ENE"), plus}), "SCENE"},
      {"separator", join({text("A"), comma}), "A"},
      {"bottom entry is the result", join({text("A"), text("B")}), "A"},
      {"variable", ExpressionEncoder().variable(1000).take(), std::nullopt},
      {"number", ExpressionEncoder().integer(5).take(), std::nullopt},
      {"literal plus variable", join({text("A"), ExpressionEncoder().variable(1000).take(), plus}), std::nullopt},
      {"unknown opcode", {'?', 0, 0}, std::nullopt},
      {"token past the end", {'M', 9, 0, '"', 'a'}, std::nullopt},
      {"no closing delimiter", {'M', 2, 0, '"', 'a'}, std::nullopt},
      {"empty", {}, std::nullopt},
      {"plus with one operand", join({text("A"), plus}), std::nullopt},
      // A backslash before the delimiter does not escape it.
      {"backslash before delimiter", {'M', 5, 0, '"', 'a', '\\', '"', 'b'}, "a"},
      {"backslash before other byte", {'M', 5, 0, '"', '\\', 'q', 'z', '"'}, "qz"},
      {"lead byte at the end", {'M', 2, 0, '"', 0x81}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(constant_text_value(c.expr), c.value) << c.what;
}

TEST(ConstantText, ConcatenationReaching4096KeepsTheLeftText) {
  // 3000 + 3000 = 6000 passes 4096, and the result is the whole left operand, neither a shortened
  // join nor nullopt.
  std::string a(3000, 'a'), b(3000, 'b');
  Bytes e = kbn::text_expression(a);
  Bytes eb = kbn::text_expression(b);
  e.insert(e.end(), eb.begin(), eb.end());
  e.insert(e.end(), {'+', 0, 0});
  EXPECT_EQ(constant_text_value(e), a);
}

}  // namespace
}  // namespace kivra::compiled
